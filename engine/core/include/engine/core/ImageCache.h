// ImageCache.h - images by file name. The size is read from the PNG header without decoding, so
// headless runs know every hit box; pixels are decoded by a backend only when it draws.
// A missing, broken or too large image logs one warning and yields a 0 x 0 image; nothing crashes.
//
// With a page list loaded (loadPages), the images it names are drawn from their texture pages and
// their sizes come from the list; a page is only opened (its PNG header checked) when one of its
// images is first asked for. Images the list does not name are looked up as files as before.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/TexturePage.h"

namespace engine {

struct Image {
    std::string file;   // the name the game used, e.g. "Next_1.png"
    std::string path;   // resolved path on disk ("" when not found)
    int width = 0;
    int height = 0;
    unsigned id = 0;    // stable per cache, > 0
    // Where the pixels are: the page and the image's top left in it (page pixels, y down). Never
    // null for an image from get(); a loose file is a page of its own at (0, 0). Backends key their
    // textures by the page.
    const TexturePage* page = nullptr;
    int pageX = 0;
    int pageY = 0;
    // Columns and rows at the image's edges that are transparent (with a transparent pixel beside
    // the cut): renderers leave them out of the quads they draw. From the page list; 0 otherwise.
    int trimLeft = 0, trimTop = 0, trimRight = 0, trimBottom = 0;
    bool valid() const { return width > 0 && height > 0; }
};

class ImageCache {
public:

    // Folders searched in order for a file name ("" entries are skipped).
    void setSearchPaths(std::vector<std::string> dirs);
    const std::vector<std::string>& searchPaths() const { return dirs_; }
    // Resolves a file name against the search paths; "" when not found.
    std::string resolve(const std::string& file) const;

    // Never null. The same pointer for the same name for the life of the cache.
    const Image* get(const std::string& file);
    // Registers an image that has no file (the backends' screen captures, generated textures).
    const Image* addVirtual(const std::string& name, int width, int height);

    // Reads a page list (written by the asset build, see docs/renderer.md): its images are drawn
    // from their pages from now on. Page files are relative to the list's folder. False, with one
    // warning, when the list is missing, malformed or cut short; then no page of it is used.
    bool loadPages(const std::string& listPath);
    // The page list of an assets folder, where the asset build writes it.
    static constexpr const char* kPageList = "pages/pages.txt";
    // Loads <dir>/kPageList when there is one (true); false, silently, when the folder has none.
    bool loadPagesIn(const std::string& dir);
    // Pages known from page lists (not the pages of loose files).
    std::size_t pageCount() const { return pages_.size(); }

    std::size_t count() const { return images_.size(); }
    // Forgets every image and page list. Images and pages handed out stay allocated.
    void clear();
    // Forgets one image that will not be shown again (a picture shown once): the cache entry goes,
    // and backends drop what they made of it. A pointer still held stays valid but shows nothing.
    void release(const std::string& file);
    // Changes whenever images are released or cleared: backends holding textures by image id
    // compare it with what they saw last and drop the textures of ids no longer held.
    unsigned releases() const { return releases_; }
    // The cache holds an image with this id (ids are never handed out twice).
    bool holds(unsigned id) const;
    // The cache holds a page with this id: a listed one, or a held image's own (page ids are never
    // handed out twice either). Backends drop the textures of pages it no longer holds.
    bool holdsPage(unsigned id) const;

    // Reads width and height from a PNG file's IHDR chunk. False for anything that is not a PNG.
    static bool readPngSize(const std::string& path, int& width, int& height);

    // The largest width or height of an image that get() accepts. A larger one is refused from its
    // header, before anything decodes it (a small file can hold a picture of gigabytes), with one
    // warning; it is then an image that is not there.
    static constexpr int kMaxSide = 4096;

private:
    // An image and, for a loose file or a virtual image, the page that is its own.
    struct Entry {
        Image image;
        TexturePage ownPage;
    };
    // A page from a list: its state is known once its PNG header has been read.
    struct ListedPage {
        TexturePage page;
        enum class State { Unchecked, Ok, Broken } state = State::Unchecked;
    };
    struct Placement {
        ListedPage* page;
        int x, y, width, height;
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Entry& newEntry(const std::string& file);
    bool pageUsable(ListedPage& p);

    std::vector<std::string> dirs_;
    std::unordered_map<std::string, std::unique_ptr<Entry>> images_;
    std::vector<std::unique_ptr<ListedPage>> pages_;
    std::unordered_map<std::string, Placement> placements_;
    // Images and pages that clear() dropped stay allocated, so a pointer a node or a draw command
    // still holds never dangles.
    std::vector<std::unique_ptr<Entry>> retired_;
    std::vector<std::unique_ptr<ListedPage>> retiredPages_;
    unsigned nextId_ = 1;
    unsigned nextPageId_ = 1;
    unsigned releases_ = 0;
};

}  // namespace engine
