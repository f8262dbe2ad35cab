// SdlRenderer.cpp - the draw list's batches to SDL_RenderGeometry.
//
// Sections: texture cache | drawing
#include "SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "PngCodec.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"

namespace engine {

// Pages decoded ahead of the first frame are counted from their own thread.
std::atomic<unsigned long long>& decodedImageBytesCounter() {
    static std::atomic<unsigned long long> bytes{0};
    return bytes;
}

unsigned long long decodedImageBytes() { return decodedImageBytesCounter(); }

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
        if (cache.holdsPage(it->first)) {
            ++it;
            continue;
        }
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = textures_.erase(it);
    }
}

SDL_Texture* SdlRenderer::texture(const TexturePage* page) {
    if (!page || page->id == 0) return nullptr;
    auto it = textures_.find(page->id);
    // The cache is keyed by id; an id handed out again after ImageCache::clear() for another file
    // must not show the old picture, so the path is checked as well.
    if (it != textures_.end() && it->second.path == page->path) return it->second.texture;
    if (it != textures_.end()) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        textures_.erase(it);
    }
    Cached c;
    c.path = page->path;
    if (!page->path.empty()) {
        // PNG only: the decoder is chosen here, never by what the file's name or content claims.
        SDL_Surface* surface = loadPngSurface(page->path);
        if (surface) {
            decodedImageBytesCounter() += static_cast<unsigned long long>(surface->pitch) * static_cast<unsigned long long>(surface->h);
            // Texture coordinates are made for the page's listed size; another size is not this page.
            if (surface->w == page->width && surface->h == page->height)
                c.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            else
                SDL_SetError("the file is %d x %d, not %d x %d", surface->w, surface->h, page->width, page->height);
            c.width = surface->w;
            c.height = surface->h;
            SDL_FreeSurface(surface);
            if (c.texture) {
                SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
            }
        }
        if (!c.texture) ENGINE_WARN("cannot draw the page \"%s\": %s", page->path.c_str(), SDL_GetError());
    }
    SDL_Texture* t = c.texture;
    textures_.emplace(page->id, std::move(c));
    return t;
}

// ---- drawing

namespace {

// A quad that needs no more than a blit: its edges follow the output's axes (own x along pixel x,
// own y along pixel y) and its source is whole page pixels. Then `src`, `dst` and `flip` say how.
bool asCopy(const BatchVertex* v, const TexturePage* page, SDL_Rect& src, SDL_FRect& dst, int& flip) {
    // Corners: 0 own (0, 0), 1 (w, 0), 2 (w, h), 3 (0, h).
    if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[3].x || v[1].x != v[2].x) return false;
    if (v[0].x == v[1].x || v[0].y == v[3].y) return false;
    const float x0 = std::min(v[0].x, v[1].x), x1 = std::max(v[0].x, v[1].x);
    const float y0 = std::min(v[0].y, v[3].y), y1 = std::max(v[0].y, v[3].y);
    dst = {x0, y0, x1 - x0, y1 - y0};
    flip = (v[1].x < v[0].x ? SDL_FLIP_HORIZONTAL : 0) | (v[3].y > v[0].y ? SDL_FLIP_VERTICAL : 0);
    if (!page) {
        src = {0, 0, 0, 0};
        return true;
    }
    const float fx0 = std::min(v[0].u, v[1].u) * page->width, fx1 = std::max(v[0].u, v[1].u) * page->width;
    const float fy0 = std::min(v[0].v, v[3].v) * page->height, fy1 = std::max(v[0].v, v[3].v) * page->height;
    const float rx0 = std::round(fx0), rx1 = std::round(fx1), ry0 = std::round(fy0), ry1 = std::round(fy1);
    constexpr float kEps = 1e-3f;
    if (std::fabs(fx0 - rx0) > kEps || std::fabs(fx1 - rx1) > kEps || std::fabs(fy0 - ry0) > kEps ||
        std::fabs(fy1 - ry1) > kEps)
        return false;
    src = {int(rx0), int(ry0), int(rx1 - rx0), int(ry1 - ry0)};
    return true;
}

// Every vertex samples the same texel: a solid fill (a page's white block or no page).
bool isFill(const BatchVertex* v) {
    return v[0].u == v[1].u && v[0].u == v[2].u && v[0].u == v[3].u && v[0].v == v[1].v && v[0].v == v[2].v &&
           v[0].v == v[3].v;
}

}  // namespace

void SdlRenderer::draw(const DrawList& list) {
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
    dropReleasedTextures();
    buildBatches(list, BatchTarget{W, H, design_}, batches_);
    stats_.skipped = batches_.skipped;
    const std::size_t quads = batches_.quadCount();
    if (indices_.size() < quads * 6) {
        indices_.resize(quads * 6);
        for (std::size_t q = 0; q < quads; ++q) {
            const int b = static_cast<int>(q * 4);
            const int idx[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(idx, idx + 6, indices_.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
    }
    const BatchVertex* verts = batches_.vertices.data();
    SDL_Texture* lastTexture = nullptr;
    bool anyCall = false, clipOn = false;
    PixelRect clip;
    for (const BatchRun& run : batches_.runs) {
        SDL_Texture* tex = run.page ? texture(run.page) : nullptr;
        if (run.page && !tex) {
            stats_.skipped += static_cast<int>(run.quadCount);
            continue;
        }
        if (run.clipped != clipOn || (run.clipped && !(run.clip == clip))) {
            const SDL_Rect r{run.clip.x, run.clip.y, run.clip.w, run.clip.h};
            SDL_RenderSetClipRect(renderer_, run.clipped ? &r : nullptr);
            clipOn = run.clipped;
            clip = run.clip;
        }
        const SDL_BlendMode mode = run.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        if (tex) SDL_SetTextureBlendMode(tex, mode);
        SDL_SetRenderDrawBlendMode(renderer_, mode);
        if (anyCall && tex != lastTexture) ++stats_.textureSwitches;
        anyCall = true;
        lastTexture = tex;

        // Geometry for runs of quads, blits (with the software renderer) for the quads that allow one.
        uint32_t pending = run.firstQuad, pendingCount = 0;
        auto flush = [&] {
            if (pendingCount == 0) return;
            const BatchVertex* v = verts + std::size_t(pending) * 4;
            SDL_RenderGeometryRaw(renderer_, tex, &v->x, sizeof(BatchVertex), reinterpret_cast<const SDL_Color*>(&v->r),
                                  sizeof(BatchVertex), &v->u, sizeof(BatchVertex), static_cast<int>(pendingCount * 4),
                                  indices_.data(), static_cast<int>(pendingCount * 6), sizeof(int));
            ++stats_.geometryCalls;
            pendingCount = 0;
        };
        for (uint32_t q = run.firstQuad; q < run.firstQuad + run.quadCount; ++q) {
            ++stats_.drawn;
            const BatchVertex* v = verts + std::size_t(q) * 4;
            SDL_Rect src;
            SDL_FRect dst;
            int flip = 0;
            const bool fill = !tex || isFill(v);
            if (preferCopies_ && (fill ? asCopy(v, nullptr, src, dst, flip) : asCopy(v, run.page, src, dst, flip))) {
                flush();
                if (fill) {
                    SDL_SetRenderDrawColor(renderer_, v->r, v->g, v->b, v->a);
                    SDL_RenderFillRectF(renderer_, &dst);
                } else {
                    SDL_SetTextureColorMod(tex, v->r, v->g, v->b);
                    SDL_SetTextureAlphaMod(tex, v->a);
                    SDL_RenderCopyExF(renderer_, tex, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
                    SDL_SetTextureColorMod(tex, 255, 255, 255);
                    SDL_SetTextureAlphaMod(tex, 255);
                }
                ++stats_.copies;
                pending = q + 1;
                continue;
            }
            if (pendingCount == 0) pending = q;
            ++pendingCount;
        }
        flush();
    }
    if (clipOn) SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

}  // namespace engine
