// Letterbox.h - where a picture of fixed shape goes in a window of any shape.
//
// The game's view keeps its design shape: a window of another shape shows it as the largest
// rectangle of that shape that fits, centred, with a backdrop in the bands left over. Pure
// functions on whole pixels, shared by every backend that draws into a window (and by the code that
// maps pointer positions back into the picture), so all of them put the picture in the same place.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/core/PixelRect.h"

namespace engine {

// The largest rectangle of `shape`'s aspect ratio inside a window of `width` x `height` pixels,
// centred (an odd pixel left over goes to the right or bottom band). With `stretch` the whole
// window. Empty for an empty window or shape.
inline PixelRect letterbox(int width, int height, Size shape, bool stretch = false) {
    if (width <= 0 || height <= 0) return {};
    if (stretch) return {0, 0, width, height};
    if (!(shape.width > 0) || !(shape.height > 0)) return {};
    const double aspect = double(shape.width) / double(shape.height);
    int w = width, h = height;
    if (double(width) > double(height) * aspect) {
        w = static_cast<int>(std::lround(height * aspect));   // wider than the picture: bands left and right
    } else {
        h = static_cast<int>(std::lround(width / aspect));    // taller: bands above and below
    }
    w = std::clamp(w, 1, width);
    h = std::clamp(h, 1, height);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// A point of the window (pixels) inside `box`, relative to the box's top-left corner; points
// outside are moved to the nearest edge (a finger dragged off the picture stays on its border).
inline Vec2 clampIntoBox(const PixelRect& box, float px, float py) {
    const float x = std::clamp(px, float(box.x), float(box.x + box.w));
    const float y = std::clamp(py, float(box.y), float(box.y + box.h));
    return {x - box.x, y - box.y};
}

}  // namespace engine
