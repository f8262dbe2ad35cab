// ImageCache.h - images by file name. The size is read from the PNG header without decoding, so
// headless runs know every hit box; pixels are decoded by a backend only when it draws.
// A missing or broken image logs one warning and yields a 0 x 0 image; nothing crashes.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Context.h"

namespace engine {

struct Image {
    std::string file;   // the name the game used, e.g. "Next_1.png"
    std::string path;   // resolved path on disk ("" when not found)
    int width = 0;
    int height = 0;
    unsigned id = 0;    // stable per cache, > 0; backends key their textures by it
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

    std::size_t count() const { return images_.size(); }
    void clear();

    // Reads width and height from a PNG file's IHDR chunk. False for anything that is not a PNG.
    static bool readPngSize(const std::string& path, int& width, int& height);

private:
    std::vector<std::string> dirs_;
    std::unordered_map<std::string, std::unique_ptr<Image>> images_;
    // Images that clear() dropped stay allocated, so a pointer a node still holds never dangles.
    std::vector<std::unique_ptr<Image>> retired_;
    unsigned nextId_ = 1;
};

}  // namespace engine
