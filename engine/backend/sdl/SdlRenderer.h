// SdlRenderer.h - draws an engine DrawList onto any SDL_Renderer (a window or a software surface).
//
// It submits the batches of the draw list (engine/core/Batcher.h): one SDL_RenderGeometry per run
// of quads that share a texture page, blend and clip, in drawing order. Design space is stretched
// over the renderer's viewport (the whole output unless one is set), x and y independently. On SDL's software renderer, quads that
// stay axis aligned with a whole-pixel source are blitted instead, which gives the same picture
// faster.
//
// Page textures are made lazily from TexturePage::path with IMG_LoadPNG_RW (PNG only) and cached by
// TexturePage::id; a page that cannot be loaded is skipped with one warning. The texture of a page
// the cache lets go (an image of its own released, ImageCache::release) is dropped at the next
// draw. One SdlRenderer per SDL_Renderer; it must be destroyed before its SDL_Renderer. This is the fallback of the desktop
// (--renderer sdl, or no GL context) and the software frame of screenshots and pixel tests.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Batcher.h"
#include "engine/core/DrawList.h"
#include "engine/core/Geometry.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct TexturePage;

class SdlRenderer {
public:
    // Draws the design space `design` (the stage's) over the renderer's output.
    SdlRenderer(SDL_Renderer* renderer, Size design);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Draws the list over the current output (it does not clear and does not present).
    void draw(const DrawList& list);
    // The design space stretched over the output from now on.
    void setDesignSize(Size design) { design_ = design; }

    // The texture of a page, loaded on first use; nullptr when it cannot be loaded.
    SDL_Texture* texture(const TexturePage* page);
    // Forgets every texture (they are destroyed).
    void dropTextures();
    // Textures made and kept (one per page drawn, or tried, since the last drop).
    std::size_t textureCount() const { return textures_.size(); }

    // Axis-aligned quads with a whole-pixel source rectangle drawn as SDL_RenderCopyExF /
    // SDL_RenderFillRectF instead of geometry: the same picture, much faster on SDL's software
    // renderer (on by default there, off elsewhere, where one geometry call per group is cheaper).
    void setPreferCopies(bool on) { preferCopies_ = on; }
    bool prefersCopies() const { return preferCopies_; }

    struct Stats {
        int commands = 0;          // commands in the list
        int drawn = 0;             // quads handed to SDL
        int skipped = 0;           // invisible, empty, clipped away or without a loadable page
        int geometryCalls = 0;     // SDL_RenderGeometry calls
        int copies = 0;            // quads drawn as plain copies or fills
        int textureSwitches = 0;   // times the texture changed between calls
    };
    // What the last draw() did.
    const Stats& lastStats() const { return stats_; }

    // Design space to output pixels for an output of w x h.
    static Vec2 toPixels(Vec2 design, Size designSize, int w, int h) {
        return {design.x * w / designSize.width, (designSize.height - design.y) * h / designSize.height};
    }

private:
    struct Cached {
        std::string path;
        SDL_Texture* texture = nullptr;   // nullptr: the load failed (not retried for this path)
        int width = 0, height = 0;
    };

    // Drops the textures of pages the cache no longer holds (released, cleared).
    void dropReleasedTextures();

    SDL_Renderer* renderer_;
    Size design_;
    std::unordered_map<unsigned, Cached> textures_;   // by TexturePage::id
    unsigned seenReleases_ = 0;   // ImageCache::releases() when the textures were last checked
    Batches batches_;
    std::vector<int> indices_;
    Stats stats_;
    bool preferCopies_ = false;
};

}  // namespace engine
