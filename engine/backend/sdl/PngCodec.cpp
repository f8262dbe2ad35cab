// PngCodec.cpp - libpng's reading and writing, errors turned into SDL_SetError.
#include "PngCodec.h"

#include <SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {

namespace {

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

// libpng reports faults by longjmp: the message is kept for SDL_GetError().
void onError(png_structp png, png_const_charp message) {
    SDL_SetError("%s", message ? message : "broken PNG");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// libpng's part of reading: no C++ object lives in this frame, so a longjmp skips no destructor
// and clobbers nothing.
SDL_Surface* decode(std::FILE* file, const char* path, int maxSide) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        if (png) png_destroy_read_struct(&png, nullptr, nullptr);
        SDL_SetError("out of memory reading %s", path);
        return nullptr;
    }
    // Set after setjmp and needed after a longjmp: volatile, so their values survive the jump.
    SDL_Surface* volatile surface = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        if (surface) SDL_FreeSurface(surface);
        return nullptr;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    if (w == 0 || h == 0 || w > png_uint_32(maxSide) || h > png_uint_32(maxSide)) {
        SDL_SetError("%s is %u x %u pixels: too large to decode", path, unsigned(w), unsigned(h));
        png_longjmp(png, 1);
    }
    // Whatever is stored, 8-bit RGBA comes out.
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    surface = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) png_longjmp(png, 1);   // SDL said why
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!rows) {
        SDL_SetError("out of memory reading %s", path);
        png_longjmp(png, 1);
    }
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = static_cast<png_bytep>(surface->pixels) + std::size_t(y) * std::size_t(surface->pitch);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    return surface;
}

// libpng's part of writing, as plain as decode().
bool encode(png_bytep* rows, int w, int h, std::string* bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        if (png) png_destroy_write_struct(&png, nullptr);
        SDL_SetError("out of memory writing a PNG");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

SDL_Surface* loadPngSurface(const std::string& path, int maxSide) {
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) {
        SDL_SetError("cannot open %s", path.c_str());
        return nullptr;
    }
    unsigned char signature[8];
    if (std::fread(signature, 1, sizeof signature, file.f) != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        SDL_SetError("%s is not a PNG file", path.c_str());
        return nullptr;
    }
    return decode(file.f, path.c_str(), maxSide);
}

bool encodePng(SDL_Surface* surface, std::string& out) {
    if (!surface) {
        SDL_SetError("no picture to encode");
        return false;
    }
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0),
                                                                SDL_FreeSurface);
    if (!rgba) return false;   // SDL said why
    std::vector<png_bytep> rows(std::size_t(rgba->h));
    for (int y = 0; y < rgba->h; ++y) rows[std::size_t(y)] = static_cast<png_bytep>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch);
    std::string bytes;
    if (!encode(rows.data(), rgba->w, rgba->h, &bytes)) return false;
    out = std::move(bytes);
    return true;
}

}  // namespace engine
