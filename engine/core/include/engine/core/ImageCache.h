// ImageCache.h - images by file name. The size is read from the PNG header without decoding, so
// headless runs know every hit box; pixels are decoded by a backend only when it draws.
// A missing, broken or too large image logs one warning and yields a 0 x 0 image; nothing crashes.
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
    // Forgets one image that will not be shown again (a picture shown once): the cache entry goes,
    // and backends drop what they made of it. A pointer still held stays valid but shows nothing.
    void release(const std::string& file);
    // Changes whenever images are released or cleared: backends holding textures by image id
    // compare it with what they saw last and drop the textures of ids no longer held.
    unsigned releases() const { return releases_; }
    // The cache holds an image with this id (ids are never handed out twice).
    bool holds(unsigned id) const;

    // Reads width and height from a PNG file's IHDR chunk. False for anything that is not a PNG.
    static bool readPngSize(const std::string& path, int& width, int& height);

    // The largest width or height of an image that get() accepts. A larger one is refused from its
    // header, before anything decodes it (a small file can hold a picture of gigabytes), with one
    // warning; it is then an image that is not there.
    static constexpr int kMaxSide = 4096;

private:
    std::vector<std::string> dirs_;
    std::unordered_map<std::string, std::unique_ptr<Image>> images_;
    // Images that clear() dropped stay allocated, so a pointer a node still holds never dangles.
    std::vector<std::unique_ptr<Image>> retired_;
    unsigned nextId_ = 1;
    unsigned releases_ = 0;
};

}  // namespace engine
