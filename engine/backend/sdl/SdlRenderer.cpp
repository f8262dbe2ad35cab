// SdlRenderer.cpp - DrawList to SDL_RenderGeometry.
//
// Sections: texture cache | preparing quads | grouping and drawing
#include "SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/Desktop.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
unsigned long long decodedBytes = 0;   // main thread only, like every renderer
}  // namespace

unsigned long long decodedImageBytes() { return decodedBytes; }

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Size design)
    : renderer_(renderer), design_(design), seenReleases_(engine::images().releases()) {
    // SDL's software renderer fills triangles pixel by pixel, several times slower than its blits:
    // there, quads that need no more than a blit are drawn as one.
    SDL_RendererInfo info;
    preferCopies_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderer::~SdlRenderer() { dropTextures(); }

// ---- texture cache

void SdlRenderer::dropTextures() {
    for (auto& [id, c] : textures_)
        if (c.texture) SDL_DestroyTexture(c.texture);
    textures_.clear();
}

void SdlRenderer::dropReleasedTextures() {
    const ImageCache& cache = engine::images();
    if (cache.releases() == seenReleases_) return;
    seenReleases_ = cache.releases();
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (cache.holds(it->first)) {
            ++it;
            continue;
        }
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = textures_.erase(it);
    }
}

SDL_Texture* SdlRenderer::texture(const Image* image) {
    if (!image || image->id == 0) return nullptr;
    auto it = textures_.find(image->id);
    // The cache is keyed by id; an id handed out again after ImageCache::clear() for another file
    // must not show the old picture, so the path is checked as well.
    if (it != textures_.end() && it->second.path == image->path) return it->second.texture;
    if (it != textures_.end()) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        textures_.erase(it);
    }
    Cached c;
    c.path = image->path;
    if (!image->path.empty()) {
        SDL_RWops* rw = SDL_RWFromFile(image->path.c_str(), "rb");
        // PNG only: the decoder is chosen here, never by what the file's name or content claims.
        SDL_Surface* surface = rw ? IMG_LoadPNG_RW(rw) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (surface) {
            decodedBytes += static_cast<unsigned long long>(surface->pitch) * static_cast<unsigned long long>(surface->h);
            c.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            c.width = surface->w;
            c.height = surface->h;
            SDL_FreeSurface(surface);
            if (c.texture) {
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
            }
        }
        if (!c.texture)
            ENGINE_WARN("cannot draw image %s (%s): %s", image->file.c_str(), image->path.c_str(), SDL_GetError());
    }
    SDL_Texture* t = c.texture;
    textures_.emplace(image->id, std::move(c));
    return t;
}

// ---- preparing quads

namespace {

struct PixelClip {
    bool on = false;
    SDL_Rect rect{0, 0, 0, 0};
    bool operator==(const PixelClip& o) const {
        return on == o.on && (!on || (rect.x == o.rect.x && rect.y == o.rect.y && rect.w == o.rect.w && rect.h == o.rect.h));
    }
};

struct Quad {
    SDL_Texture* texture = nullptr;
    bool additive = false;
    PixelClip clip;
    SDL_Vertex v[4];
    float x0, y0, x1, y1;   // pixel bounds, padded for filtering
    // Axis aligned with a whole-pixel source: drawable as a plain (possibly flipped) copy.
    bool copyable = false;
    SDL_Rect src{0, 0, 0, 0};
    SDL_FRect dst{0, 0, 0, 0};
    int flip = SDL_FLIP_NONE;
    SDL_Color color{255, 255, 255, 255};

    bool sameGroup(const Quad& o) const { return texture == o.texture && additive == o.additive && clip == o.clip; }
    bool overlaps(const Quad& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

}  // namespace

// ---- grouping and drawing

void SdlRenderer::draw(const DrawList& list) {
    dropReleasedTextures();
    stats_ = {};
    stats_.commands = static_cast<int>(list.size());
    // The picture fills the renderer's viewport: the whole output, or the rectangle the window
    // shows it in (positions and clip rectangles are relative to the viewport).
    SDL_Rect viewport{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer_, &viewport);
    const int W = viewport.w, H = viewport.h;
    if (W <= 0 || H <= 0) {
        stats_.skipped = stats_.commands;
        return;
    }
    const float sx = W / design_.width, sy = H / design_.height;

    std::vector<Quad> quads;
    quads.reserve(list.size());
    for (const DrawCommand& c : list.commands()) {
        const float sw = c.source.size.width, sh = c.source.size.height;
        if (c.color.a == 0 || sw <= 0 || sh <= 0) {
            ++stats_.skipped;
            continue;
        }
        Quad q;
        float tw = 1, th = 1;
        if (c.image) {
            q.texture = texture(c.image);
            if (!q.texture) {
                ++stats_.skipped;
                continue;
            }
            tw = static_cast<float>(textures_[c.image->id].width);
            th = static_cast<float>(textures_[c.image->id].height);
        }
        q.additive = c.additive;
        if (c.clipped) {
            // Edges rounded to whole pixels the same way on both sides, so neighbouring clip
            // rectangles neither overlap nor leave a gap.
            int left = static_cast<int>(std::lround(c.clip.minX() * sx));
            int right = static_cast<int>(std::lround(c.clip.maxX() * sx));
            int top = static_cast<int>(std::lround((design_.height - c.clip.maxY()) * sy));
            int bottom = static_cast<int>(std::lround((design_.height - c.clip.minY()) * sy));
            left = std::max(left, 0);
            top = std::max(top, 0);
            right = std::min(right, W);
            bottom = std::min(bottom, H);
            if (right <= left || bottom <= top) {
                ++stats_.skipped;
                continue;
            }
            q.clip.on = true;
            q.clip.rect = {left, top, right - left, bottom - top};
        }
        // Quad corners in the command's own space (origin bottom left), counter-clockwise from
        // the bottom left; texture v runs down the image, so it flips.
        const Vec2 local[4] = {{0, 0}, {sw, 0}, {sw, sh}, {0, sh}};
        const SDL_Color col{c.color.r, c.color.g, c.color.b, c.color.a};
        q.x0 = q.y0 = 1e30f;
        q.x1 = q.y1 = -1e30f;
        for (int k = 0; k < 4; ++k) {
            Vec2 d = c.transform.apply(local[k]);
            float px = d.x * sx, py = (design_.height - d.y) * sy;
            q.v[k].position = {px, py};
            q.v[k].color = col;
            q.v[k].tex_coord = {(c.source.origin.x + local[k].x) / tw, 1.0f - (c.source.origin.y + local[k].y) / th};
            q.x0 = std::min(q.x0, px);
            q.x1 = std::max(q.x1, px);
            q.y0 = std::min(q.y0, py);
            q.y1 = std::max(q.y1, py);
        }
        if (!std::isfinite(q.x0) || !std::isfinite(q.x1) || !std::isfinite(q.y0) || !std::isfinite(q.y1)) {
            ++stats_.skipped;
            continue;
        }
        q.color = col;
        const Rect& src = c.source;
        const bool wholeSource = std::floor(src.origin.x) == src.origin.x && std::floor(src.origin.y) == src.origin.y &&
                                 std::floor(src.size.width) == src.size.width &&
                                 std::floor(src.size.height) == src.size.height;
        if (c.transform.b == 0 && c.transform.c == 0 && c.transform.a != 0 && c.transform.d != 0 &&
            (wholeSource || !c.image)) {
            q.copyable = true;
            q.dst = {q.x0, q.y0, q.x1 - q.x0, q.y1 - q.y0};
            q.src = {int(src.origin.x), int(th) - int(src.origin.y + src.size.height), int(src.size.width),
                     int(src.size.height)};
            q.flip = (c.transform.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (c.transform.d < 0 ? SDL_FLIP_VERTICAL : 0);
        }
        if (q.clip.on) {
            q.x0 = std::max(q.x0, float(q.clip.rect.x));
            q.y0 = std::max(q.y0, float(q.clip.rect.y));
            q.x1 = std::min(q.x1, float(q.clip.rect.x + q.clip.rect.w));
            q.y1 = std::min(q.y1, float(q.clip.rect.y + q.clip.rect.h));
        }
        if (q.x1 <= 0 || q.y1 <= 0 || q.x0 >= W || q.y0 >= H || q.x1 <= q.x0 || q.y1 <= q.y0) {
            ++stats_.skipped;   // entirely off the output or clipped away
            continue;
        }
        // One pixel of margin: filtering and edge rules may touch the pixel beside the edge.
        q.x0 -= 1;
        q.y0 -= 1;
        q.x1 += 1;
        q.y1 += 1;
        quads.push_back(q);
    }

    std::vector<char> done(quads.size(), 0);
    std::vector<const Quad*> blockers;
    std::vector<const Quad*> members;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    SDL_Texture* lastTexture = nullptr;
    bool anyCall = false;
    PixelClip currentClip;
    bool clipKnown = false;

    for (std::size_t i = 0; i < quads.size(); ++i) {
        if (done[i]) continue;
        const Quad& head = quads[i];
        members.clear();
        blockers.clear();
        members.push_back(&head);
        done[i] = 1;
        // Pull later members of the same group forward past commands they do not overlap.
        const std::size_t end = std::min(quads.size(), i + 1 + static_cast<std::size_t>(kLookahead));
        for (std::size_t j = i + 1; j < end; ++j) {
            if (done[j]) continue;
            const Quad& q = quads[j];
            bool free = q.sameGroup(head);
            if (free)
                for (const Quad* b : blockers)
                    if (q.overlaps(*b)) {
                        free = false;
                        break;
                    }
            if (free) {
                members.push_back(&q);
                done[j] = 1;
            } else {
                blockers.push_back(&q);
            }
        }

        if (!clipKnown || !(currentClip == head.clip)) {
            SDL_RenderSetClipRect(renderer_, head.clip.on ? &head.clip.rect : nullptr);
            currentClip = head.clip;
            clipKnown = true;
        }
        const SDL_BlendMode mode = head.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        if (head.texture)
            SDL_SetTextureBlendMode(head.texture, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer_, mode);
        if (anyCall && head.texture != lastTexture) ++stats_.textureSwitches;
        anyCall = true;
        lastTexture = head.texture;

        verts.clear();
        indices.clear();
        auto flushGeometry = [&] {
            if (verts.empty()) return;
            SDL_RenderGeometry(renderer_, head.texture, verts.data(), static_cast<int>(verts.size()), indices.data(),
                               static_cast<int>(indices.size()));
            ++stats_.geometryCalls;
            verts.clear();
            indices.clear();
        };
        for (const Quad* q : members) {
            ++stats_.drawn;
            if (preferCopies_ && q->copyable) {
                flushGeometry();
                if (head.texture) {
                    SDL_SetTextureColorMod(head.texture, q->color.r, q->color.g, q->color.b);
                    SDL_SetTextureAlphaMod(head.texture, q->color.a);
                    SDL_RenderCopyExF(renderer_, head.texture, &q->src, &q->dst, 0, nullptr,
                                      static_cast<SDL_RendererFlip>(q->flip));
                } else {
                    SDL_SetRenderDrawColor(renderer_, q->color.r, q->color.g, q->color.b, q->color.a);
                    SDL_RenderFillRectF(renderer_, &q->dst);
                }
                ++stats_.copies;
                continue;
            }
            int base = static_cast<int>(verts.size());
            verts.insert(verts.end(), q->v, q->v + 4);
            const int idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            indices.insert(indices.end(), idx, idx + 6);
        }
        flushGeometry();
        if (head.texture && preferCopies_) {
            SDL_SetTextureColorMod(head.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(head.texture, 255);
        }
    }
    if (clipKnown && currentClip.on) SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

}  // namespace engine
