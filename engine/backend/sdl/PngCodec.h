// PngCodec.h - PNG files to SDL surfaces and surfaces to PNG bytes, with libpng (the window icon,
// SDL's renderer's pages, the software frame's pictures).
//
// The desktop reads and writes PNG only, so it links libpng itself rather than an image library
// that brings every other format's codec (and their libraries) into the process before its window.
#pragma once

#include <string>

struct SDL_Surface;

namespace engine {

// Decodes the PNG at `path` into a new RGBA32 surface (8 bits a channel, straight alpha; palette,
// grey and 16-bit images converted, as PngRowReader reads them), or null with the reason in
// SDL_GetError(). Only PNG: the decoder never goes by what the file's name claims. Sides above
// `maxSide` are refused from the header, before any pixel is decoded.
SDL_Surface* loadPngSurface(const std::string& path, int maxSide = 4096);

// Encodes `surface` (any format SDL can convert) as an 8-bit RGBA PNG into `png`; false, with the
// reason in SDL_GetError(), when it cannot.
bool encodePng(SDL_Surface* surface, std::string& png);

}  // namespace engine
