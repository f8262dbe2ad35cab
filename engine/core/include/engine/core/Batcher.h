// Batcher.h - a frame's draw list as vertex data and runs, the form every renderer submits.
//
// buildBatches is a pure function: the same commands and target give the same vertices and runs.
// Painter's order is kept: commands are never moved past one another. Consecutive commands that
// draw from the same texture page with the same blending and clip share a run (one draw call),
// across image boundaries, since the images of a page are one texture. A solid rectangle (a
// command without an image) is drawn from the white block of a neighbouring page, so it joins that
// page's run; only where no page around it has one does it get a run without a page.
//
// Positions are output pixels (origin top left, y down): design space (origin bottom left, y up)
// stretched over the output, pixel = (x * W / design width, (design height - y) * H / design height).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/DrawList.h"
#include "engine/core/Geometry.h"
#include "engine/core/PixelRect.h"

namespace engine {

struct TexturePage;

enum class BlendMode : uint8_t { Normal, Additive };

// Laid out like SDL_Vertex, so SDL's renderer takes the buffer as it is.
struct BatchVertex {
    float x, y;             // output pixels, origin top left
    uint8_t r, g, b, a;     // tint and opacity, straight (not premultiplied)
    float u, v;             // page texture coordinates, 0..1 from the page's top left
};

// Quads [firstQuad, firstQuad + quadCount) drawn with one texture, blend and clip.
struct BatchRun {
    const TexturePage* page = nullptr;   // nullptr: solid colour, drawn from a plain white texture
    BlendMode blend = BlendMode::Normal;
    bool clipped = false;
    PixelRect clip;                      // when clipped: only these pixels are drawn
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
};

struct BatchTarget {
    int width = 768;      // output pixels
    int height = 1024;
    Size design{768, 1024};
    bool operator==(const BatchTarget&) const = default;
};

struct Batches {
    // Four a quad, in the order the command's own space gives: (0, 0), (w, 0), (w, h), (0, h),
    // where w x h is the source rectangle (less the image's transparent edges); drawn as the
    // triangles 0-1-2 and 0-2-3.
    std::vector<BatchVertex> vertices;
    std::vector<BatchRun> runs;
    int commands = 0;   // commands looked at
    int skipped = 0;    // of those, the ones that draw nothing (invisible, empty, off the output)
    std::size_t quadCount() const { return vertices.size() / 4; }
    void clear() {
        vertices.clear();
        runs.clear();
        commands = skipped = 0;
    }
};

// Replaces `out` with the batches of commands[0, count). With `cull`, commands whose box (see
// commandBox) does not meet that rectangle are left out too (they are not counted as skipped).
// An image's transparent edges (Image::trimLeft...) are left out of its quad unless `trim` is off:
// the same picture with fewer pixels to fill.
void buildBatches(const DrawCommand* commands, std::size_t count, const BatchTarget& target, Batches& out,
                  const PixelRect* cull = nullptr, bool trim = true);
inline void buildBatches(const DrawList& list, const BatchTarget& target, Batches& out) {
    buildBatches(list.commands().data(), list.size(), target, out);
}

// The output pixels a command may change: the box of its (trimmed) quad, one pixel wider on every side
// (filtering and edge rules reach the pixel beside an edge), cut to its clip and to the output.
// Empty when the command draws nothing.
PixelRect commandBox(const DrawCommand& c, const BatchTarget& target);

// A clip rectangle (design space) in whole output pixels, rounded the same way on every edge, so
// neighbouring clips neither overlap nor leave a gap; cut to the output.
PixelRect clipToPixels(const Rect& clip, const BatchTarget& target);

}  // namespace engine
