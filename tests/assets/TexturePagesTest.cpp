// The texture pages of the built images: every image on one page with its own pixels, a border that
// repeats its edge so filtering never reads a neighbour, a white block for solids, pages no bigger
// than every device offers, the list the engine reads, and the same pages from the same images.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "assets/AssetFiles.h"
#include "engine/core/Context.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using namespace assets_test;

namespace {

const fs::path kOut = VELTROMA_TEST_ASSETS;
// The page images and pages.txt sit in a subfolder of the image folder, so a listing of kOut that
// does not descend leaves them out.
const fs::path kPages = kOut / "pages";

// x and y are the top left of the image's own pixels. The 2-pixel border lies outside x, y, w and
// h, so the space taken on the page runs from x - 2 to x + w + 2, and likewise in height.
struct Placed {
    std::string page;
    int x, y, w, h;
};
// whiteX and whiteY are the top left corner of the white block, which is checked over 4 by 4
// pixels.
struct PageInfo {
    int w, h, whiteX, whiteY;
};
struct PageList {
    std::map<std::string, PageInfo> pages;
    std::map<std::string, Placed> images;
    std::vector<std::string> order;   // page files in list order
    bool complete = false;            // the end line was there
};

// An image belongs to the last page line read before it, so "page a.png 512 256 0 0" followed by
// "image b.png 10 20 30 40" places b.png on a.png at 10, 20. Failures here are EXPECTs because
// gtest's ASSERT macros need a function that returns void; with no file the list comes back empty
// and not complete.
PageList readList() {
    PageList l;
    auto text = readFile(kPages / "pages.txt");
    EXPECT_TRUE(text) << "no page list in " << kPages;
    std::istringstream in(text.value_or(""));
    std::string line, page;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string kind, name;
        f >> kind >> name;
        if (kind == "page") {
            PageInfo p{};
            f >> p.w >> p.h >> p.whiteX >> p.whiteY;
            l.pages[name] = p;
            l.order.push_back(name);
            page = name;
        } else if (kind == "end") {
            // On the end line the second word is a number, not a name. It is compared with the
            // images read so far, so the line has to follow all of them.
            EXPECT_EQ(std::stoul(name), l.images.size()) << "the end line counts the images";
            l.complete = true;
        } else {
            EXPECT_EQ(kind, "image");
            Placed p{page, 0, 0, 0, 0};
            f >> p.x >> p.y >> p.w >> p.h;
            EXPECT_TRUE(l.images.emplace(name, p).second) << name << " listed twice";
        }
    }
    return l;
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Every file is brought to the same 32-bit format, whatever its PNG was stored as, so a page and a
// loose image can be compared pixel by pixel as whole integers. A failed load or conversion gives
// an empty Surface.
Surface load(const fs::path& p) {
    SDL_Surface* s = IMG_Load(p.c_str());
    if (!s) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return Surface(rgba);
}

// Rows are stepped in bytes by pitch, which may be larger than 4 * w, and only then indexed in
// pixels. The surface must be one from load(), and x and y must lie inside it.
uint32_t px(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// Read once and shared by the tests, so a fault in the list is reported in whichever test asks for
// it first.
const PageList& list() {
    static const PageList l = readList();
    return l;
}

}  // namespace

TEST(TexturePages, EveryDrawnImageIsOnOnePageThatFitsEveryDevice) {
    const Manifest m = readManifest(fs::path(VELTROMA_SOURCE_DIR) / "assets" / "manifest.txt");
    const PageList& l = list();
    ASSERT_FALSE(l.pages.empty());
    EXPECT_TRUE(l.complete);
    int images = 0;
    for (const Entry& e : m.entries) {
        if (e.kind != "image" || e.name == "veltroma.png") continue;   // the icon is not drawn by the game
        ++images;
        auto it = l.images.find(e.name);
        if (it == l.images.end()) {
            ADD_FAILURE() << e.name << " is on no page";
            continue;
        }
        EXPECT_EQ(it->second.w, e.width) << e.name;
        EXPECT_EQ(it->second.h, e.height) << e.name;
    }
    // Each manifest image missing from the list has already failed above, so with none missing,
    // equal counts mean no extras.
    EXPECT_EQ(l.images.size(), std::size_t(images)) << "the list names images the manifest does not";
    for (const auto& [file, p] : l.pages) {
        EXPECT_LE(p.w, 2048) << file;
        EXPECT_LE(p.h, 2048) << file;
        auto size = pngSize(readFile(kPages / file).value_or(""));
        ASSERT_TRUE(size) << file << " is not a PNG";
        EXPECT_EQ(size->first, p.w) << file;
        EXPECT_EQ(size->second, p.h) << file;
    }
    // The splash shows one image: its page holds nothing else, so the first frame decodes no more.
    int onSplash = 0;
    // The count includes Default1.png itself, so 1 means it is alone on its page.
    for (const auto& [name, p] : l.images) onSplash += p.page == l.images.at("Default1.png").page;
    EXPECT_EQ(onSplash, 1);
}

TEST(TexturePages, ImagesKeepTheirPixelsInsideABorderOfTheirOwnEdge) {
    const PageList& l = list();
    std::map<std::string, Surface> pages;
    for (const auto& [file, info] : l.pages) {
        pages[file] = load(kPages / file);
        ASSERT_TRUE(pages[file]) << file << ": " << IMG_GetError();
        // The white block solids are drawn from.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(px(pages[file].get(), info.whiteX + x, info.whiteY + y), 0xffffffffu) << file;
    }
    // Images never overlap, border included.
    std::map<std::string, std::vector<const Placed*>> byPage;
    for (const auto& [name, p] : l.images) byPage[p.page].push_back(&p);
    for (const auto& [page, placed] : byPage)
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j) {
                const Placed &a = *placed[i], &b = *placed[j];
                // Two images are apart when their bordered boxes are separate on at least one
                // axis. Borders may touch: with a.x = 2 and a.w = 10 the border of a ends at 14,
                // so b.x may be 16 but not 15.
                const bool apart = a.x + a.w + 2 <= b.x - 2 || b.x + b.w + 2 <= a.x - 2 || a.y + a.h + 2 <= b.y - 2 ||
                                   b.y + b.h + 2 <= a.y - 2;
                EXPECT_TRUE(apart) << page << ": two images and their borders overlap";
            }
    int checked = 0;
    for (const auto& [name, p] : l.images) {
        SCOPED_TRACE(name);
        Surface own = load(kOut / name);
        ASSERT_TRUE(own);
        const SDL_Surface* page = pages[p.page].get();
        // These four bounds keep the reads below, which reach 2 pixels past the image on each
        // side, inside the page.
        ASSERT_GE(p.x, 2);
        ASSERT_GE(p.y, 2);
        ASSERT_LE(p.x + p.w + 2, page->w);
        ASSERT_LE(p.y + p.h + 2, page->h);
        // Inside: the image's own pixels. Border (2 pixels): the nearest edge pixel.
        int wrong = 0;
        for (int y = -2; y < p.h + 2; ++y)
            for (int x = -2; x < p.w + 2; ++x) {
                // For a width of 10, x = -2 and -1 read column 0, and x = 10 and 11 read column 9.
                // Clamping both axes makes each border corner repeat the image's corner pixel.
                const int sx = std::clamp(x, 0, p.w - 1), sy = std::clamp(y, 0, p.h - 1);
                if (px(page, p.x + x, p.y + y) != px(own.get(), sx, sy)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        ++checked;
    }
    // An empty or very short list would pass the loops above without checking much.
    EXPECT_GT(checked, 250);
}

TEST(TexturePages, TheEngineReadsTheListWithTheSizesOfTheImageFiles) {
    engine::Context context(engine::ContextDef{.designSize = {768, 1024}, .title = "pages test"});
    engine::logger().setQuiet(true);
    engine::ImageCache& cache = engine::images();
    cache.setSearchPaths({});   // no loose files: every size must come from the list
    ASSERT_TRUE(cache.loadPages((kPages / "pages.txt").string()));
    for (const auto& [name, p] : list().images) {
        const engine::Image* img = cache.get(name);
        EXPECT_EQ(img->width, p.w) << name;
        EXPECT_EQ(img->height, p.h) << name;
        // The list names each page by its bare file name; the engine has to resolve that against
        // the list's own folder.
        EXPECT_EQ(img->page->path, (kPages / p.page).string()) << name;
    }
    EXPECT_EQ(engine::logger().warningCount(), 0u) << engine::logger().lastWarning();
}

TEST(TexturePages, TheSameImagesGiveTheSamePagesByteForByte) {
    // The process id keeps test runs going on at the same time out of each other's folder, and
    // clearing it first drops leftovers from an earlier process with the same id.
    const fs::path tmp = fs::temp_directory_path() / ("veltroma-pages-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp / "out");
    // Only the PNGs directly in kOut are copied, not the finished pages below it, so the script
    // has to make its own.
    for (const auto& e : fs::directory_iterator(kOut))
        if (e.path().extension() == ".png") fs::copy_file(e.path(), tmp / "out" / e.path().filename());
    const std::string cmd = "python3 " + (fs::path(VELTROMA_SOURCE_DIR) / "assets" / "pages.py").string() + " " +
                            (tmp / "out").string() + " " + (tmp / "work").string() + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // This walk takes in pages.txt as well as the page images, so the placements must repeat too,
    // not just the pixels.
    for (const auto& e : fs::directory_iterator(kPages)) {
        SCOPED_TRACE(e.path().filename().string());
        EXPECT_EQ(readFile(e.path()), readFile(tmp / "out" / "pages" / e.path().filename()));
    }
    fs::remove_all(tmp);
}
