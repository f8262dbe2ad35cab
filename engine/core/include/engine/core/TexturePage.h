// TexturePage.h - a texture page: one PNG that holds the pixels of one or more images.
//
// Images that are shown together are packed at build time into pages (at most 2048 x 2048, each
// image with a 2-pixel border copied from its edge pixels, so linear filtering at an edge never
// reads a neighbour), so that a renderer draws them from one texture. An image that is not packed
// has a page of its own: its file. Page coordinates are pixels with the origin at the top left.
#pragma once

#include <string>

namespace engine {

struct TexturePage {
    std::string path;     // the PNG with the page's pixels ("" when the image was not found)
    int width = 0;        // the page's size in pixels, as the PNG header or the page list says
    int height = 0;
    unsigned id = 0;      // > 0 and stable for the life of the cache; renderers key textures by it
    // Top left of a 4 x 4 block of opaque white in the page, or -1: solid rectangles are drawn from
    // its middle, so a fade or a coloured box joins the run of the page drawn around it.
    int whiteX = -1;
    int whiteY = -1;
    bool hasWhite() const { return whiteX >= 0 && whiteY >= 0; }
};

}  // namespace engine
