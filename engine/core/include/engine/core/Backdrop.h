// Backdrop.h - what fills a window around the picture when the window has another shape than the
// game: a colour, a pattern tiled from the window's centre (so both bands mirror each other) and a
// soft shadow that lifts the picture off it. Made as a draw list in window pixels (its design space
// is the window: x right, y up, one unit a pixel), so every renderer draws it the same way.
#pragma once

#include <string>

#include "engine/core/DrawList.h"
#include "engine/core/Geometry.h"
#include "engine/core/PixelRect.h"

namespace engine {

struct Image;

struct Backdrop {
    Color4B colour{96, 96, 96, 255};   // the band's colour (and what shows before the pattern loads)
    std::string image;                 // a PNG tiled over the bands, centred on the window; "" none
    Color4B shadow{0, 0, 0, 40};       // a soft shadow under the picture's edges (alpha 0: none)
};

// Replaces `out` with the backdrop of a window of w x h pixels showing the picture in `picture`
// (pixels, origin top left). `tile` (may be null or empty) is the pattern's image; `density` the
// window's pixels per screen coordinate, so the pattern and the shadow keep their size on high-DPI
// screens. Nothing is drawn over the picture's own rectangle but the shadow's inner edge.
void buildBackdrop(DrawList& out, int w, int h, const PixelRect& picture, const Backdrop& b, const Image* tile,
                   float density);

}  // namespace engine
