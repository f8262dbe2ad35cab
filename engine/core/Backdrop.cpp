// Backdrop.cpp - the bands around the picture as draw commands.
#include "engine/core/Backdrop.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ImageCache.h"

namespace engine {

namespace {

// Owners of the backdrop's commands (only compared, never followed).
char gColour, gTiles, gShadow;

}  // namespace

// Rebuilds the list from scratch in painting order: the plain colour over the whole window, the
// tile pattern in the bands around the picture p, then the shadow on top. Sizes and p are in
// window pixels. A window without area leaves the list empty, and a missing or invalid tile leaves
// out just the pattern.
void buildBackdrop(DrawList& out, int w, int h, const PixelRect& p, const Backdrop& b, const Image* tile,
                   float density) {
    out.clear();
    if (w <= 0 || h <= 0) return;
    // A rectangle in window pixels (origin top left) as the command's design space (origin bottom left).
    auto place = [h](const PixelRect& r) { return AffineTransform::translation(float(r.x), float(h - r.bottom())); };
    auto solid = [&](const PixelRect& r, Color4B c, const void* owner) {
        if (r.empty() || c.a == 0) return;
        DrawCommand cmd;
        cmd.transform = place(r);
        cmd.source = Rect(0, 0, float(r.w), float(r.h));
        cmd.color = c;
        const std::size_t first = out.size();
        out.add(cmd);
        out.setOwner(first, owner);
        out.commands().back().part = static_cast<uint32_t>(first);
    };
    // Alpha is forced to 255, so the window is fully covered whatever alpha the colour carries.
    solid({0, 0, w, h}, {b.colour.r, b.colour.g, b.colour.b, 255}, &gColour);
    // The side bands take the full height and the other two only the picture's width, so no corner
    // is covered twice. A picture 800 wide at x = 100 in a 1000 x 600 window, with full height,
    // leaves {0, 0, 100, 600} and {900, 0, 100, 600}.
    const PixelRect bands[4] = {
        {0, 0, p.x, h},                                 // left
        {p.x + p.w, 0, w - p.x - p.w, h},               // right
        {p.x, 0, p.w, p.y},                             // top
        {p.x, p.y + p.h, p.w, h - p.y - p.h},           // bottom
    };
    if (tile && tile->valid()) {
        // The tile keeps its size in screen coordinates on high-DPI windows.
        const int tw = std::max(1, int(std::lround(tile->width * density)));
        // At least 1 pixel, since both sizes are divisors and loop steps below.
        const int th = std::max(1, int(std::lround(tile->height * density)));
        // One grid for all bands, centred on the window, so the pattern lines up across the
        // picture.
        const int ox = w / 2 - tw / 2, oy = h / 2 - th / 2;
        for (const PixelRect& band : bands) {
            if (band.empty()) continue;
            // Steps whole tiles back from the centre to a start at or before the band's edge. With
            // w = 1000 and tw = 64, ox is 468: a band at 0 starts at -44, one at 900 at 788.
            const int x0 = ox - ((ox - band.x) / tw + 1) * tw, y0 = oy - ((oy - band.y) / th + 1) * th;
            for (int ty = y0; ty < band.bottom(); ty += th)
                for (int tx = x0; tx < band.right(); tx += tw) {
                    // Division truncates towards zero, so the start can lie a tile too early: 788
                    // + 64 = 852 ends before 900 and is skipped.
                    if (tx + tw <= band.x || ty + th <= band.y) continue;
                    DrawCommand cmd;
                    cmd.image = tile;
                    cmd.transform = place({tx, ty, tw, th}) *
                                    AffineTransform{float(tw) / tile->width, 0, 0, float(th) / tile->height, 0, 0};
                    cmd.source = Rect(0, 0, float(tile->width), float(tile->height));
                    cmd.clipped = true;
                    // Tiles overhang the band's edges and would paint over the picture without the
                    // clip. Its y counts from the bottom, hence h - bottom.
                    cmd.clip = Rect(float(band.x), float(h - band.bottom()), float(band.w), float(band.h));
                    const std::size_t first = out.size();
                    out.add(cmd);
                    out.setOwner(first, &gTiles);
                    out.commands().back().part = static_cast<uint32_t>(first);
                }
        }
    }
    if (b.shadow.a > 0) {
        // Rings that fade outwards, a little lower than the picture (light from the top).
        const int rings = std::max(2, int(std::lround(10 * density)));
        const int drop = int(std::lround(3 * density));
        for (int i = rings; i >= 1; --i) {
            // Integer steps: with 10 rings and a shadow alpha of 110, the outermost gets 110 * 1 /
            // 11 / 3 = 3 and the innermost 33.
            const int alpha = std::clamp(b.shadow.a * (rings + 1 - i) / (rings + 1) / 3, 0, 255);
            const Color4B c{b.shadow.r, b.shadow.g, b.shadow.b, uint8_t(alpha)};
            // Ring i reaches i pixels outwards from the picture's edge, shifted down by drop. The
            // rings overlap, so the shadow is densest next to the picture.
            const PixelRect ring{p.x - i, p.y - i + drop, p.w + 2 * i, p.h + 2 * i};
            solid({ring.x, ring.y, ring.w, i}, c, &gShadow);
            solid({ring.x, ring.y + ring.h - i, ring.w, i}, c, &gShadow);
            // The sides leave out the i rows at both ends that the strips above and below cover; a
            // translucent colour drawn twice would darken the corners.
            solid({ring.x, ring.y + i, i, ring.h - 2 * i}, c, &gShadow);
            solid({ring.x + ring.w - i, ring.y + i, i, ring.h - 2 * i}, c, &gShadow);
        }
    }
}

}  // namespace engine
