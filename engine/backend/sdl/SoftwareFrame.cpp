// SoftwareFrame.cpp - offscreen software frames, PNG output and the desktop frame capturer.
#include "SoftwareFrame.h"

#include <SDL.h>

#include <string>

#include "PngCodec.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/core/DrawList.h"
#include "engine/core/FileWrite.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"

namespace engine {

// Turns a DrawList into pixels in memory and, on request, into a PNG, with no window involved.
// Construction builds a surface, a software renderer on it and an SdlRenderer on that, and stops
// at the first step that fails. Rendering runs the list through that chain into the surface, and
// the pixel and PNG calls read the surface back, so they show the last render. The capturer keeps
// one frame for repeated captures, while renderToPng builds one per call.
SoftwareFrame::SoftwareFrame()
    : SoftwareFrame(static_cast<int>(engine::stage().getDesignSize().width),
                    static_cast<int>(engine::stage().getDesignSize().height)) {}

SoftwareFrame::SoftwareFrame(int width, int height) : width_(width), height_(height) {
    // The renderer keeps SDL's command batching even though it is picked by hand.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        ENGINE_WARN("cannot make a %d x %d frame: %s", width, height, SDL_GetError());
        return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        ENGINE_WARN("cannot make a software renderer: %s", SDL_GetError());
        return;
    }
    draw_ = std::make_unique<SdlRenderer>(renderer_, engine::stage().getDesignSize());
    // A new surface is all zero, which in ARGB8888 is transparent black, so this fill is what
    // makes an undrawn frame opaque.
    SDL_FillRect(surface_, nullptr, SDL_MapRGBA(surface_->format, 0, 0, 0, 255));
}

SoftwareFrame::~SoftwareFrame() {
    // Goes first because SdlRenderer works on renderer_, which in turn draws into surface_. Left
    // to the member's own destructor, draw_ would outlive both.
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SoftwareFrame::render(const DrawList& list) {
    if (!ok()) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    draw_->draw(list);
    // The software renderer writes into the surface once its command queue is run.
    SDL_RenderFlush(renderer_);
}

Color4B SoftwareFrame::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // The pitch counts bytes and may include padding, so rows are stepped in bytes and only x in
    // 32-bit pixels: with a pitch of 400, pixel (3, 2) starts at byte 812.
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    uint32_t value = reinterpret_cast<const uint32_t*>(row)[x];
    Color4B c;
    SDL_GetRGBA(value, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

bool SoftwareFrame::savePng(const std::string& path) const {
    if (!surface_) return false;
    // Made in memory, so that the file itself is written with every write checked.
    std::string png;
    if (!encodePng(surface_, png) || png.empty()) {
        ENGINE_WARN("cannot make the picture for %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    std::string why;
    if (!writeWholeFile(path, png, &why)) {
        ENGINE_WARN("cannot write %s: %s", path.c_str(), why.c_str());
        return false;
    }
    return true;
}

bool SdlFrameCapturer::capture(const DrawList& list, const std::string& path) {
    // A frame that could not be set up is kept too, so later captures fail at once without another
    // try.
    if (!frame_) frame_ = std::make_unique<SoftwareFrame>();
    if (!frame_->ok()) return false;
    frame_->render(list);
    return frame_->savePng(path);
}

std::unique_ptr<FrameCapturer> makeSoftwareCapturer() { return std::make_unique<SdlFrameCapturer>(); }

bool renderToPng(const DrawList& list, const std::string& path) {
    SoftwareFrame frame;
    if (!frame.ok()) return false;
    frame.render(list);
    return frame.savePng(path);
}

}  // namespace engine
