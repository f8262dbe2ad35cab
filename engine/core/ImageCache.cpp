// ImageCache.cpp - image sizes from PNG headers (and the bound on them), cached by file name.
#include "engine/core/ImageCache.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "engine/core/Crc32.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

void ImageCache::setSearchPaths(std::vector<std::string> dirs) { dirs_ = std::move(dirs); }

std::string ImageCache::resolve(const std::string& file) const {
    if (file.empty()) return "";
    if (file.front() == '/') return isRegularFile(file) ? file : "";
    for (const std::string& d : dirs_) {
        if (d.empty()) continue;
        std::string p = d.back() == '/' ? d + file : d + "/" + file;
        if (isRegularFile(p)) return p;
    }
    return "";
}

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
    if (crc32(buf + 12, 17) != be32(buf + 29)) return false;
    uint32_t w = be32(buf + 16), h = be32(buf + 20);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

const Image* ImageCache::get(const std::string& file) {
    auto it = images_.find(file);
    if (it != images_.end()) return it->second.get();
    auto img = std::make_unique<Image>();
    img->file = file;
    img->id = nextId_++;
    img->path = resolve(file);
    if (img->path.empty()) {
        ENGINE_WARN("image \"%s\" not found", file.c_str());
    } else if (!readPngSize(img->path, img->width, img->height)) {
        img->width = img->height = 0;
        ENGINE_WARN("image \"%s\" is not a readable PNG (%s)", file.c_str(), img->path.c_str());
    } else if (img->width > kMaxSide || img->height > kMaxSide) {
        ENGINE_WARN("image \"%s\" is too large to show (%d x %d, at most %d x %d); it is left out (%s)", file.c_str(),
                    img->width, img->height, kMaxSide, kMaxSide, img->path.c_str());
        img->width = img->height = 0;
        img->path.clear();   // so that no backend decodes it
    }
    const Image* out = img.get();
    images_.emplace(file, std::move(img));
    return out;
}

const Image* ImageCache::addVirtual(const std::string& name, int width, int height) {
    auto it = images_.find(name);
    if (it != images_.end()) {
        it->second->width = width > 0 ? width : 0;
        it->second->height = height > 0 ? height : 0;
        return it->second.get();
    }
    auto img = std::make_unique<Image>();
    img->file = name;
    img->id = nextId_++;
    img->width = width > 0 ? width : 0;
    img->height = height > 0 ? height : 0;
    const Image* out = img.get();
    images_.emplace(name, std::move(img));
    return out;
}

void ImageCache::clear() {
    for (auto& [name, img] : images_) retired_.push_back(std::move(img));
    images_.clear();
    ++releases_;
}

void ImageCache::release(const std::string& file) {
    auto it = images_.find(file);
    if (it == images_.end()) return;
    // Kept allocated (a node may still point at it) but emptied: nothing loads it again.
    Image* img = it->second.get();
    img->path.clear();
    img->width = img->height = 0;
    retired_.push_back(std::move(it->second));
    images_.erase(it);
    ++releases_;
}

bool ImageCache::holds(unsigned id) const {
    for (const auto& [name, img] : images_)
        if (img->id == id) return true;
    return false;
}

}  // namespace engine
