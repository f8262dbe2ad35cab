// ImageCache.cpp - image sizes from PNG headers (and the bound on them) or from page lists, cached
// by file name.
#include "engine/core/ImageCache.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

#include "engine/core/Crc32.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Answers how large an image is and which page file its pixels are on, reading a PNG header at
// most once per cached entry. Names found in a loaded page list take their place from the list;
// the others are looked for in the search paths and get a page of their own. Entries live on the
// heap and move to the retired lists instead of being freed, so Image pointers already handed out
// stay readable after clear or release. Image ids and page ids come from two counters that only go
// up.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The bytes are widened to uint32_t before shifting, because a first byte of 0x80 or more shifted
// by 24 would not fit a signed int.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Accepts plain digits only, so a sign is refused and results are never negative. The limit of
// nine digits keeps v at 999999999 or less, which fits an int, and also lets callers add two
// results without overflow. out is left untouched on failure.
bool parseInt(const std::string& s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    out = v;
    return true;
}

// Keeps empty fields: "a", tab, tab, "b" gives three fields, the middle one empty. Even an empty
// line gives one field, so f[0] can be read without a check.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> f;
    std::size_t a = 0;
    while (true) {
        std::size_t b = line.find('\t', a);
        f.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos) break;
        a = b + 1;
    }
    return f;
}

}  // namespace

void ImageCache::setSearchPaths(std::vector<std::string> dirs) { dirs_ = std::move(dirs); }

std::string ImageCache::resolve(const std::string& file) const {
    if (file.empty()) return "";
    // An absolute path bypasses the search folders. Otherwise the first folder that has the file
    // wins, so the order given to setSearchPaths matters.
    if (file.front() == '/') return isRegularFile(file) ? file : "";
    for (const std::string& d : dirs_) {
        if (d.empty()) continue;
        std::string p = d.back() == '/' ? d + file : d + "/" + file;
        if (isRegularFile(p)) return p;
    }
    return "";
}

// Reads just the first 33 bytes and writes width and height only when every check has passed, so a
// failed call leaves the caller's values as they were.
bool ImageCache::readPngSize(const std::string& path, int& width, int& height) {
    // Signature (8) + IHDR chunk: length (4), type (4), data (13), CRC (4).
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char buf[33];
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::size_t got = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    if (got != sizeof buf) return false;
    for (int i = 0; i < 8; ++i)
        if (buf[i] != kSig[i]) return false;
    if (be32(buf + 8) != 13) return false;
    if (buf[12] != 'I' || buf[13] != 'H' || buf[14] != 'D' || buf[15] != 'R') return false;
    // The CRC covers the chunk type and data, 4 + 13 = 17 bytes from offset 12. The stored value
    // follows at 8 + 4 + 4 + 13 = 29.
    if (crc32(buf + 12, 17) != be32(buf + 29)) return false;
    uint32_t w = be32(buf + 16), h = be32(buf + 20);
    // Anything above 0x7fffffff would turn negative in the casts to int below.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The name must not be in images_ yet: emplace would keep the old entry and destroy the new one,
// leaving the returned reference dangling. image.page points into the same Entry, which works
// because the map owns entries by pointer and never moves them.
ImageCache::Entry& ImageCache::newEntry(const std::string& file) {
    auto e = std::make_unique<Entry>();
    e->image.file = file;
    e->image.id = nextId_++;
    e->ownPage.id = nextPageId_++;
    e->image.page = &e->ownPage;
    Entry& out = *e;
    images_.emplace(file, std::move(e));
    return out;
}

bool ImageCache::pageUsable(ListedPage& p) {
    if (p.state == ListedPage::State::Unchecked) {
        int w = 0, h = 0;
        // The file must have exactly the size the list gives; placements were checked against that
        // size, so on another page they could point outside it. The answer is kept in state, so
        // the file is read once however many images share it.
        const bool ok = readPngSize(p.page.path, w, h) && w == p.page.width && h == p.page.height;
        p.state = ok ? ListedPage::State::Ok : ListedPage::State::Broken;
    }
    return p.state == ListedPage::State::Ok;
}

// A failed lookup is cached too, so its warning appears once and later calls return the same
// entry. The result is never null; a caller detects failure from the image's contents.
const Image* ImageCache::get(const std::string& file) {
    auto it = images_.find(file);
    if (it != images_.end()) return &it->second->image;
    auto placed = placements_.find(file);
    if (placed != placements_.end()) {
        Entry& e = newEntry(file);
        Image& img = e.image;
        const Placement& pl = placed->second;
        // Replaces the own page that newEntry set up, and does so even when the page turns out to
        // be broken.
        img.page = &pl.page->page;
        img.path = pl.page->page.path;
        if (pageUsable(*pl.page)) {
            img.width = pl.width;
            img.height = pl.height;
            img.pageX = pl.x;
            img.pageY = pl.y;
            img.trimLeft = pl.left;
            img.trimTop = pl.top;
            img.trimRight = pl.right;
            img.trimBottom = pl.bottom;
        } else {
            ENGINE_WARN("image \"%s\" is on a page that is missing or not a readable PNG (%s)", file.c_str(),
                        pl.page->page.path.c_str());
        }
        return &img;
    }
    Entry& e = newEntry(file);
    Image& img = e.image;
    img.path = resolve(file);
    if (img.path.empty()) {
        ENGINE_WARN("image \"%s\" not found", file.c_str());
    } else if (!readPngSize(img.path, img.width, img.height)) {
        img.width = img.height = 0;
        ENGINE_WARN("image \"%s\" is not a readable PNG (%s)", file.c_str(), img.path.c_str());
    } else if (img.width > kMaxSide || img.height > kMaxSide) {
        ENGINE_WARN("image \"%s\" is too large to show (%d x %d, at most %d x %d); it is left out (%s)", file.c_str(),
                    img.width, img.height, kMaxSide, kMaxSide, img.path.c_str());
        img.width = img.height = 0;
        img.path.clear();   // so that no backend decodes it
    }
    // Copied after the checks above, so an image left out as too large also has a page with no
    // path and no size.
    e.ownPage.path = img.path;
    e.ownPage.width = img.width;
    e.ownPage.height = img.height;
    return &img;
}

// For a name already cached, only the sizes change; the entry and its ids stay, so pointers held
// by callers see the new size. Negative sizes become 0.
const Image* ImageCache::addVirtual(const std::string& name, int width, int height) {
    auto it = images_.find(name);
    Entry& e = it != images_.end() ? *it->second : newEntry(name);
    e.image.width = e.ownPage.width = width > 0 ? width : 0;
    e.image.height = e.ownPage.height = height > 0 ? height : 0;
    return &e.image;
}

// Everything is parsed into local containers and moved to the members after the end line has been
// accepted. A list that fails halfway therefore changes nothing, and lookups go on as before.
bool ImageCache::loadPages(const std::string& listPath) {
    std::ifstream in(listPath, std::ios::binary);
    if (!in) {
        ENGINE_WARN("page list \"%s\" cannot be read; images are read one file each", listPath.c_str());
        return false;
    }
    const std::size_t slash = listPath.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : listPath.substr(0, slash + 1);
    std::vector<std::unique_ptr<ListedPage>> pages;
    std::unordered_map<std::string, Placement> placements;
    std::string line;
    int n = 0;
    bool ended = false;
    auto fail = [&](const char* why) {
        ENGINE_WARN("page list \"%s\", line %d: %s; images are read one file each", listPath.c_str(), n, why);
        return false;
    };
    while (std::getline(in, line)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        // Blank lines and # lines were skipped above, so those may still follow the end line.
        if (ended) return fail("lines after the end");
        const std::vector<std::string> f = splitTabs(line);
        if (f[0] == "end") {
            int count = -1;
            // Guards against lost lines: with 12 images read, only "end" with 12 passes. Pages are
            // not counted.
            if (f.size() != 2 || !parseInt(f[1], count) || count != static_cast<int>(placements.size()))
                return fail("the end does not count the images listed");
            ended = true;
        } else if (f[0] == "page") {
            int w, h, wx, wy;
            if (f.size() != 6 || f[1].empty() || !parseInt(f[2], w) || !parseInt(f[3], h) || w <= 0 || h <= 0 ||
                w > kMaxSide || h > kMaxSide)
                return fail("a page needs a file, a size and its white block");
            // A dash in both fields means the page has no white block, kept as -1. Otherwise the 4
            // x 4 block must fit: on a page 64 wide, wx may be at most 60.
            if (f[4] == "-" && f[5] == "-") {
                wx = wy = -1;
            } else if (!parseInt(f[4], wx) || !parseInt(f[5], wy) || wx + 4 > w || wy + 4 > h) {
                return fail("the white block lies outside the page");
            }
            // Any ".." in the name is refused, even inside a longer word such as "a..b.png".
            if (f[1].front() == '/' || f[1].find("..") != std::string::npos)
                return fail("page files are named relative to the list");
            auto p = std::make_unique<ListedPage>();
            p->page.path = dir + f[1];
            p->page.width = w;
            p->page.height = h;
            p->page.whiteX = wx;
            p->page.whiteY = wy;
            pages.push_back(std::move(p));
        } else if (f[0] == "image") {
            int x, y, w, h;
            if (pages.empty()) return fail("an image before any page");
            if ((f.size() != 6 && f.size() != 10) || f[1].empty() || !parseInt(f[2], x) || !parseInt(f[3], y) ||
                !parseInt(f[4], w) || !parseInt(f[5], h) || w <= 0 || h <= 0)
                return fail("an image needs a name, a place and a size");
            // An image belongs to the nearest page line above it, so the order of lines in the
            // list matters.
            ListedPage* p = pages.back().get();
            if (x + w > p->page.width || y + h > p->page.height) return fail("the image lies outside its page");
            Placement pl{p, x, y, w, h};
            // At least one column and one row must remain: with w = 10, edges of 4 and 5 leave one
            // column, while 4 and 6 are refused.
            if (f.size() == 10 && (!parseInt(f[6], pl.left) || !parseInt(f[7], pl.top) || !parseInt(f[8], pl.right) ||
                                   !parseInt(f[9], pl.bottom) || pl.left + pl.right >= w || pl.top + pl.bottom >= h))
                return fail("an image's transparent edges leave nothing of it");
            if (!placements.emplace(f[1], pl).second) return fail("an image listed twice");
        } else {
            return fail("unknown line");
        }
    }
    if (!ended) {
        ++n;
        return fail("the list is cut short (no end line)");
    }
    for (auto& p : pages) p->page.id = nextPageId_++;
    // A later list overrides an earlier one for the same name, but an image already in images_
    // keeps its old place. The page pointers inside pl stay valid, since moving a unique_ptr does
    // not move the page it owns.
    for (auto& [name, pl] : placements) placements_[name] = pl;
    for (auto& p : pages) pages_.push_back(std::move(p));
    return true;
}

// A folder without a list is a normal case and returns false with no warning; a list that exists
// but cannot be used is reported by loadPages.
bool ImageCache::loadPagesIn(const std::string& dir) {
    if (dir.empty()) return false;
    const std::string list = dir.back() == '/' ? dir + kPageList : dir + "/" + kPageList;
    return isRegularFile(list) && loadPages(list);
}

// placements_ has to go together with pages_, because its entries point at those pages. Unlike
// release, this leaves the retired images their paths and sizes.
void ImageCache::clear() {
    for (auto& [name, e] : images_) retired_.push_back(std::move(e));
    for (auto& p : pages_) retiredPages_.push_back(std::move(p));
    images_.clear();
    pages_.clear();
    placements_.clear();
    ++releases_;
}

// The next get for this name builds a new entry with a new id, so holds answers false for the old
// one.
void ImageCache::release(const std::string& file) {
    auto it = images_.find(file);
    if (it == images_.end()) return;
    // Kept allocated (a node may still point at it) but emptied: nothing loads it again. A page of
    // its own goes with it; a listed page stays for its other images.
    Entry* e = it->second.get();
    e->image.path.clear();
    e->image.width = e->image.height = 0;
    if (e->image.page == &e->ownPage) e->ownPage.path.clear();
    retired_.push_back(std::move(it->second));
    images_.erase(it);
    ++releases_;
}

bool ImageCache::holds(unsigned id) const {
    for (const auto& [name, e] : images_)
        if (e->image.id == id) return true;
    return false;
}

bool ImageCache::holdsPage(unsigned id) const {
    for (const auto& p : pages_)
        if (p->page.id == id) return true;
    // Own pages draw their ids from the same counter as listed pages, so an id matches one page at
    // most.
    for (const auto& [name, e] : images_)
        if (e->ownPage.id == id) return true;
    return false;
}

}  // namespace engine
