// Batcher.cpp - draw commands to vertices and runs.
//
// Sections: clips | one command's quad | runs
#include "engine/core/Batcher.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ImageCache.h"
#include "engine/core/TexturePage.h"

namespace engine {

// ---- clips

PixelRect clipToPixels(const Rect& clip, const BatchTarget& t) {
    const float sx = t.width / t.design.width, sy = t.height / t.design.height;
    int left = static_cast<int>(std::lround(clip.minX() * sx));
    int right = static_cast<int>(std::lround(clip.maxX() * sx));
    int top = static_cast<int>(std::lround((t.design.height - clip.maxY()) * sy));
    int bottom = static_cast<int>(std::lround((t.design.height - clip.minY()) * sy));
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, t.width);
    bottom = std::min(bottom, t.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// ---- one command's quad

namespace {

bool drawable(const DrawCommand& c) {
    if (c.color.a == 0 || !(c.source.size.width > 0) || !(c.source.size.height > 0)) return false;
    if (!c.image) return true;
    return c.image->valid() && c.image->page && c.image->page->width > 0 && c.image->page->height > 0;
}

// The part of the image a command draws: its source less the image's transparent edges, in the
// source's own space (origin at the source's bottom left). Empty when nothing of it is left.
Rect drawnPart(const DrawCommand& c, bool trim) {
    const Rect& s = c.source;
    if (!trim || !c.image || (!c.image->trimLeft && !c.image->trimRight && !c.image->trimTop && !c.image->trimBottom))
        return Rect(0, 0, s.size.width, s.size.height);
    const Image& img = *c.image;
    const float x0 = std::max(s.minX(), float(img.trimLeft)), x1 = std::min(s.maxX(), float(img.width - img.trimRight));
    const float y0 = std::max(s.minY(), float(img.trimBottom)), y1 = std::min(s.maxY(), float(img.height - img.trimTop));
    if (!(x1 > x0) || !(y1 > y0)) return Rect();
    return Rect(x0 - s.minX(), y0 - s.minY(), x1 - x0, y1 - y0);
}

// The quad's corners in output pixels and their bounds; false when they are not finite numbers.
struct Quad {
    Rect part;   // the part of the source drawn (see drawnPart)
    float x[4], y[4];
    float x0, y0, x1, y1;
};

bool place(const DrawCommand& c, const BatchTarget& t, Quad& q, bool trim = true) {
    const float sx = t.width / t.design.width, sy = t.height / t.design.height;
    q.part = drawnPart(c, trim);
    if (!(q.part.size.width > 0) || !(q.part.size.height > 0)) return false;
    const float l = q.part.minX(), r = q.part.maxX(), b = q.part.minY(), tp = q.part.maxY();
    const Vec2 local[4] = {{l, b}, {r, b}, {r, tp}, {l, tp}};
    q.x0 = q.y0 = INFINITY;
    q.x1 = q.y1 = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        const Vec2 d = c.transform.apply(local[k]);
        q.x[k] = d.x * sx;
        q.y[k] = (t.design.height - d.y) * sy;
        q.x0 = std::min(q.x0, q.x[k]);
        q.x1 = std::max(q.x1, q.x[k]);
        q.y0 = std::min(q.y0, q.y[k]);
        q.y1 = std::max(q.y1, q.y[k]);
    }
    return std::isfinite(q.x0) && std::isfinite(q.x1) && std::isfinite(q.y0) && std::isfinite(q.y1);
}

// Pixels the quad may touch, clipped; empty when it touches none.
PixelRect boxOf(const Quad& q, const DrawCommand& c, const BatchTarget& t) {
    // Far outside the output: nothing (and no overflow converting to int below).
    if (q.x1 <= -1 || q.y1 <= -1 || q.x0 >= t.width + 1 || q.y0 >= t.height + 1) return {};
    const int x0 = std::max(0, static_cast<int>(std::floor(q.x0)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(q.y0)) - 1);
    const int x1 = std::min(t.width, static_cast<int>(std::ceil(q.x1)) + 1);
    const int y1 = std::min(t.height, static_cast<int>(std::ceil(q.y1)) + 1);
    if (x1 <= x0 || y1 <= y0) return {};
    PixelRect box{x0, y0, x1 - x0, y1 - y0};
    if (c.clipped) box = box.intersection(clipToPixels(c.clip, t));
    return box;
}

}  // namespace

PixelRect commandBox(const DrawCommand& c, const BatchTarget& t) {
    Quad q;
    if (!drawable(c) || !place(c, t, q)) return {};
    // A quad with no area between pixel centres may still be empty; the renderers skip the same.
    if (q.x1 <= 0 || q.y1 <= 0 || q.x0 >= t.width || q.y0 >= t.height) return {};
    return boxOf(q, c, t);
}

// ---- runs

namespace {

// How far ahead a solid rectangle looks for a page to take its white from.
constexpr std::size_t kSolidLookahead = 32;

const TexturePage* pageForSolid(const DrawCommand* commands, std::size_t i, std::size_t count,
                                const std::vector<BatchRun>& runs) {
    if (!runs.empty() && runs.back().page && runs.back().page->hasWhite()) return runs.back().page;
    const std::size_t end = std::min(count, i + 1 + kSolidLookahead);
    for (std::size_t j = i + 1; j < end; ++j) {
        const DrawCommand& n = commands[j];
        if (!n.image || !drawable(n)) continue;
        return n.image->page->hasWhite() ? n.image->page : nullptr;
    }
    return nullptr;
}

}  // namespace

void buildBatches(const DrawCommand* commands, std::size_t count, const BatchTarget& t, Batches& out,
                  const PixelRect* cull, bool trim) {
    out.clear();
    out.commands = static_cast<int>(count);
    if (t.width <= 0 || t.height <= 0 || !(t.design.width > 0) || !(t.design.height > 0)) {
        out.skipped = out.commands;
        return;
    }
    out.vertices.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const DrawCommand& c = commands[i];
        Quad q;
        if (!drawable(c) || !place(c, t, q, trim) || q.x1 <= 0 || q.y1 <= 0 || q.x0 >= t.width || q.y0 >= t.height) {
            ++out.skipped;
            continue;
        }
        PixelRect clip;
        if (c.clipped) {
            clip = clipToPixels(c.clip, t);
            if (clip.empty() || q.x1 <= clip.x || q.x0 >= clip.right() || q.y1 <= clip.y || q.y0 >= clip.bottom()) {
                ++out.skipped;   // clipped away
                continue;
            }
        }
        if (cull && !boxOf(q, c, t).intersects(*cull)) continue;

        const TexturePage* page = nullptr;
        float u[4], v[4];
        if (c.image) {
            const Image& img = *c.image;
            page = img.page;
            const float pw = static_cast<float>(page->width), ph = static_cast<float>(page->height);
            const float l = q.part.minX(), r = q.part.maxX(), b = q.part.minY(), tp = q.part.maxY();
            const float lx[4] = {l, r, r, l}, ly[4] = {b, b, tp, tp};
            for (int k = 0; k < 4; ++k) {
                // Source rectangles count from the image's bottom left; pages from their top left.
                u[k] = (img.pageX + c.source.origin.x + lx[k]) / pw;
                v[k] = (img.pageY + img.height - (c.source.origin.y + ly[k])) / ph;
            }
        } else {
            page = pageForSolid(commands, i, count, out.runs);
            float wu = 0.5f, wv = 0.5f;
            if (page) {
                wu = (page->whiteX + 2.0f) / page->width;
                wv = (page->whiteY + 2.0f) / page->height;
            }
            std::fill(u, u + 4, wu);
            std::fill(v, v + 4, wv);
        }
        const BlendMode blend = c.additive ? BlendMode::Additive : BlendMode::Normal;
        const uint32_t quad = static_cast<uint32_t>(out.vertices.size() / 4);
        BatchRun* run = out.runs.empty() ? nullptr : &out.runs.back();
        if (!run || run->page != page || run->blend != blend || run->clipped != c.clipped ||
            (c.clipped && !(run->clip == clip))) {
            run = &out.runs.emplace_back();
            run->page = page;
            run->blend = blend;
            run->clipped = c.clipped;
            run->clip = c.clipped ? clip : PixelRect{};
            run->firstQuad = quad;
        }
        ++run->quadCount;
        for (int k = 0; k < 4; ++k)
            out.vertices.push_back({q.x[k], q.y[k], c.color.r, c.color.g, c.color.b, c.color.a, u[k], v[k]});
    }
}

}  // namespace engine
