// PngCodec.cpp - PNG files into surfaces (PngRowReader) and surfaces into PNG bytes (libpng).
#include "PngCodec.h"

#include "PngRowReader.h"

#include <SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

namespace {

// libpng reports faults while writing by longjmp: the message is kept for SDL_GetError().
void onError(png_structp png, png_const_charp message) {
    // The text goes through "%s" because a libpng message could itself hold a percent sign, which
    // SDL would read as a format.
    SDL_SetError("%s", message ? message : "broken PNG");
    // Jumps back to the setjmp in encode(), which frees the write structs; libpng does not allow
    // an error handler to return.
    png_longjmp(png, 1);
}

// Warnings are dropped and the encoding goes on; only onError() makes encode() fail.
void onWarning(png_structp, png_const_charp) {}

// libpng calls this for each piece of output, in file order; the io pointer is the string that
// encode() gave to png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Bytes in a string need no flush, but a null callback would make libpng use its stdio flush on a
// pointer that is not a FILE.
void noFlush(png_structp) {}

// libpng's part of writing: no C++ object lives in this frame, so a longjmp skips no destructor
// and clobbers nothing.
bool encode(png_bytep* rows, int w, int h, std::string* bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures: info is also null when png could not be made, so only an
    // existing png is destroyed.
    if (!info) {
        if (png) png_destroy_write_struct(&png, nullptr);
        SDL_SetError("out of memory writing a PNG");
        return false;
    }
    // A fault in any libpng call below lands here a second time with a non-zero value. The string
    // may then hold half a PNG, so the caller must drop it.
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
    PngRowReader reader;
    if (!reader.open(path, maxSide)) {
        SDL_SetError("%s: %s", path.c_str(), reader.error().c_str());
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, reader.width(), reader.height(), 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;   // SDL said why
    // read() writes rows of width * 4 bytes with no gap, so the pitch must match exactly: 256 for
    // a picture 64 wide. A larger pitch would shear the picture.
    if (surface->pitch != reader.width() * 4 || !reader.read(static_cast<uint8_t*>(surface->pixels), reader.height())) {
        // The reader has no error text when the pitch test failed, since read() was then not
        // called.
        SDL_SetError("%s: %s", path.c_str(), reader.error().empty() ? "rows not packed" : reader.error().c_str());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

bool encodePng(SDL_Surface* surface, std::string& out) {
    if (!surface) {
        SDL_SetError("no picture to encode");
        return false;
    }
    // The conversion makes a new surface, so the caller's stays untouched. Its owner lives here,
    // outside encode(), where a longjmp cannot skip the release.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0),
                                                                SDL_FreeSurface);
    if (!rgba) return false;   // SDL said why
    std::vector<png_bytep> rows(std::size_t(rgba->h));
    // Rows are found by pitch, not by width * 4, so padding at the end of a row is stepped over.
    for (int y = 0; y < rgba->h; ++y) rows[std::size_t(y)] = static_cast<png_bytep>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch);
    std::string bytes;
    if (!encode(rows.data(), rgba->w, rgba->h, &bytes)) return false;
    // The caller's string is replaced only after a complete encoding; on failure it keeps what it
    // held.
    out = std::move(bytes);
    return true;
}

}  // namespace engine
