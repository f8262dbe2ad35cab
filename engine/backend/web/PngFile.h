// PngFile.h - PNG files to pixels and back, for the browser build (no SDL_image there): read with
// stb_image, written with stb_image_write (Debian's libstb-dev, header-only).
//
// Only PNG is ever read, whatever a file's name or bytes claim to be, and a picture larger than
// kMaxSide on a side is refused from its header, before anything is decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct RgbaPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;   // straight (not premultiplied) RGBA, rows from the top
};

// The largest side read (the image cache's own bound).
inline constexpr int kPngMaxSide = 4096;
// PNG files are read whole; larger ones are refused.
inline constexpr std::size_t kPngMaxFileBytes = 64u << 20;

// Reads the PNG file at `path`; false (and `out` untouched) when it is missing, not a PNG, damaged or
// too large, with the reason in `why`.
bool readPng(const std::string& path, RgbaPixels& out, std::string* why = nullptr);
// The same from bytes in memory.
bool decodePng(const std::string& bytes, RgbaPixels& out, std::string* why = nullptr);

// `pixels` as PNG bytes (an empty string when they cannot be encoded).
std::string encodePng(const RgbaPixels& pixels);
// Writes them to `path` (whole or not at all, as engine::writeWholeFile writes).
bool writePng(const std::string& path, const RgbaPixels& pixels, std::string* why = nullptr);

}  // namespace engine
