// SdlRenderer.h - draws an engine DrawList onto any SDL_Renderer (a window or a software surface).
//
// Design space (D_w x D_h, origin bottom left) is stretched over the renderer's viewport (the whole
// output unless one is set), x and y independently: pixel = (x * W / D_w, (D_h - y) * H / D_h). Every command becomes one quad of
// four SDL_Vertex through its own affine transform, so a rotated sprite inside a squeezed scene is
// drawn as the parallelogram it is (on SDL's software renderer, quads that stay axis aligned are
// blitted instead, which gives the same picture faster). Commands are grouped into as few SDL_RenderGeometry calls as
// possible: consecutive commands with the same texture, clip and blend share one call, and a later
// command may join an earlier group when it overlaps none of the commands it is moved past (so the
// picture is the one drawing order gives, with fewer texture switches).
//
// Textures are made lazily from Image::path with IMG_LoadPNG_RW (PNG only) and cached by Image::id;
// an image that cannot be loaded is skipped with one warning. The texture of an image the cache lets
// go (ImageCache::release) is dropped at the next draw. One SdlRenderer per SDL_Renderer; it must be
// destroyed before its SDL_Renderer.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/DrawList.h"
#include "engine/core/Geometry.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct Image;

class SdlRenderer {
public:
    // `design` is the design resolution stretched over the output.
    // Draws the design space `design` (the stage's) over the renderer's output.
    SdlRenderer(SDL_Renderer* renderer, Size design);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Draws the list over the current output (it does not clear and does not present).
    void draw(const DrawList& list);

    // The texture for an image, loaded on first use; nullptr when it cannot be loaded.
    SDL_Texture* texture(const Image* image);
    // Forgets every texture (they are destroyed).
    void dropTextures();
    // Textures made and kept (one per image drawn, or tried, since the last drop).
    std::size_t textureCount() const { return textures_.size(); }

    // Axis-aligned quads with a whole-pixel source rectangle drawn as SDL_RenderCopyExF /
    // SDL_RenderFillRectF instead of geometry: the same picture, much faster on SDL's software
    // renderer (on by default there, off elsewhere, where one geometry call per group is cheaper).
    void setPreferCopies(bool on) { preferCopies_ = on; }
    bool prefersCopies() const { return preferCopies_; }

    struct Stats {
        int commands = 0;          // commands in the list
        int drawn = 0;             // quads handed to SDL
        int skipped = 0;           // invisible, empty, clipped away or without a loadable image
        int geometryCalls = 0;     // SDL_RenderGeometry calls
        int copies = 0;            // quads drawn as plain copies or fills
        int textureSwitches = 0;   // times the texture changed between groups
    };
    // What the last draw() did.
    const Stats& lastStats() const { return stats_; }

    // Design space to output pixels for an output of w x h.
    static Vec2 toPixels(Vec2 design, Size designSize, int w, int h) {
        return {design.x * w / designSize.width, (designSize.height - design.y) * h / designSize.height};
    }

    // Commands looked at ahead of a group for members that may join it.
    static constexpr int kLookahead = 64;

private:
    struct Cached {
        std::string path;
        SDL_Texture* texture = nullptr;   // nullptr: the load failed (not retried for this path)
        int width = 0, height = 0;
    };

    SDL_Renderer* renderer_;
    Size design_;
    // Drops the textures of images the cache no longer holds (released, cleared).
    void dropReleasedTextures();

    std::unordered_map<unsigned, Cached> textures_;
    unsigned seenReleases_ = 0;   // ImageCache::releases() when the textures were last checked
    Stats stats_;
    bool preferCopies_ = false;
};

}  // namespace engine
