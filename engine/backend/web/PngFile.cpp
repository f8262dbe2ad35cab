// PngFile.cpp - stb_image for reading PNG alone, stb_image_write for writing it.
#include "PngFile.h"

#include <cstring>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/core/FileRead.h"
#include "engine/core/FileWrite.h"

namespace engine {

namespace {

// Yields false every time, so a caller can record the reason and leave in one return statement;
// `why` may be null.
bool fail(std::string* why, const char* what) {
    if (why) *why = what;
    return false;
}

}  // namespace

bool decodePng(const std::string& bytes, RgbaPixels& out, std::string* why) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return fail(why, "not a PNG file");
    // The second bound keeps the cast to int below valid, since stb takes the length as an int; it
    // matters only if kPngMaxFileBytes is raised past it.
    if (bytes.size() > kPngMaxFileBytes || bytes.size() > 0x7fffffffu) return fail(why, "too large a file");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // Reads just the header, so the side check comes before any pixel memory is allocated: at most
    // 4096 x 4096 x 4 bytes, 64 MiB.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return fail(why, "a damaged PNG file");
    if (w <= 0 || h <= 0 || w > kPngMaxSide || h > kPngMaxSide) return fail(why, "too large a picture");
    // The final 4 makes stb return RGBA whatever the file holds; `channels` still reports the
    // file's own count, so the copy below multiplies by 4 instead.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) return fail(why, "a damaged PNG file");
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

bool readPng(const std::string& path, RgbaPixels& out, std::string* why) {
    std::string bytes, reason;
    if (readSmallFile(path, kPngMaxFileBytes, bytes, reason) != ReadResult::Good) {
        if (why) *why = reason;
        return false;
    }
    return decodePng(bytes, out, why);
}

std::string encodePng(const RgbaPixels& p) {
    std::string png;
    // The encoder trusts the dimensions and would read past a short buffer: 2 x 3 pixels need
    // exactly 24 bytes.
    if (p.width <= 0 || p.height <= 0 ||
        p.rgba.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        return png;
    // Captures nothing, so it converts to the plain function pointer stb wants; the string arrives
    // through `context`.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, p.width, p.height, 4, p.rgba.data(), p.width * 4)) png.clear();
    return png;
}

bool writePng(const std::string& path, const RgbaPixels& pixels, std::string* why) {
    const std::string png = encodePng(pixels);
    // Stops before the write, so a failed encode leaves a file already at `path` alone.
    if (png.empty()) return fail(why, "the picture cannot be encoded");
    return writeWholeFile(path, png, why);
}

}  // namespace engine
