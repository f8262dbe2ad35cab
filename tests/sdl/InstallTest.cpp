// cmake --install: the executable, the built assets under share/veltroma, the menu entry and the
// icon land where a Linux desktop expects them, and the installed game finds its assets beside
// itself (or through VELTROMA_ASSETS).
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "SdlFixture.h"

namespace fs = std::filesystem;

#if defined(VELTROMA_EXECUTABLE) && defined(VELTROMA_CMAKE)

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Distinct colours in a PNG (a few sampled rows): an empty frame has one.
int colours(const fs::path& png) {
    SDL_Surface* s = IMG_Load(png.c_str());
    if (!s) return -1;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    std::vector<uint32_t> seen;
    for (int y = 0; y < rgba->h; y += rgba->h / 8 + 1)
        for (int x = 0; x < rgba->w; x += 7) {
            uint32_t v = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch)[x];
            if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
        }
    SDL_FreeSurface(rgba);
    return static_cast<int>(seen.size());
}

class InstallTest : public sdltest::SdlTest {};

}  // namespace

TEST_F(InstallTest, InstalledGameHasItsAssetsMenuEntryAndIcon) {
    const fs::path prefix = dir / "prefix";
    auto out = sdltest::run({VELTROMA_CMAKE, "--install", VELTROMA_BINARY_DIR, "--prefix", prefix.string()}, {}, 120);
    ASSERT_TRUE(out) << "cmake --install failed";

    EXPECT_TRUE(fs::exists(prefix / "bin" / "veltroma"));
    const fs::path assets = prefix / "share" / "veltroma";
    ASSERT_TRUE(fs::is_directory(assets));
    std::size_t built = 0, installed = 0;
    for (auto& e : fs::directory_iterator(VELTROMA_TEST_ASSETS)) built += e.is_regular_file();
    for (auto& e : fs::directory_iterator(assets)) installed += e.is_regular_file();
    EXPECT_EQ(installed, built) << "every built asset is installed";
    EXPECT_GT(installed, 0u);
    // The parents' page the game's links open, with its picture.
    EXPECT_TRUE(fs::is_regular_file(assets / "parents.html"));
    EXPECT_TRUE(fs::is_regular_file(assets / "parents-icon.svg"));

    const std::string entry = slurp(prefix / "share" / "applications" / "veltroma.desktop");
    for (const char* line : {"[Desktop Entry]", "\nType=Application\n", "\nName=Veltroma\n", "\nExec=veltroma\n",
                             "\nIcon=veltroma\n", "\nCategories=Game;"})
        EXPECT_NE(entry.find(line), std::string::npos) << "the menu entry lacks " << line;
    EXPECT_TRUE(fs::exists(prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "veltroma.svg"));
    if (sdltest::onPath("rsvg-convert")) {
        const fs::path png = prefix / "share" / "icons" / "hicolor" / "256x256" / "apps" / "veltroma.png";
        int w = 0, h = 0;
        ASSERT_TRUE(engine::ImageCache::readPngSize(png.string(), w, h));
        EXPECT_EQ(w, 256);
        EXPECT_EQ(h, 256);
    }

    // The installed game, moved away from the build tree's environment, draws real pictures: it
    // found <prefix>/share/veltroma beside its executable.
    const fs::path shots = dir / "shots";
    auto listed = sdltest::run({(prefix / "bin" / "veltroma").string(), "--headless", "--demo", "--out", shots.string()},
                               {"VELTROMA_ASSETS=", "DISPLAY=", "WAYLAND_DISPLAY="}, 120);
    ASSERT_TRUE(listed) << "the installed game's demo failed";
    fs::path first;
    for (auto& e : fs::directory_iterator(shots))
        if (e.path().extension() == ".png" && (first.empty() || e.path() < first)) first = e.path();
    ASSERT_FALSE(first.empty()) << *listed;
    EXPECT_GT(colours(first), 20) << first << " looks empty: the assets were not found";
}

#endif
