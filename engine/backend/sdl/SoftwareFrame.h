// SoftwareFrame.h - an offscreen frame drawn by SDL's software renderer: no display, no SDL_Init.
// Used for headless screenshots, for the screen capture, and by the pixel tests.
#pragma once

#include <memory>
#include <string>

#include "SdlRenderer.h"
#include "engine/core/Geometry.h"
#include "engine/core/Platform.h"

struct SDL_Surface;

namespace engine {

class DrawList;

class SoftwareFrame {
public:
    // A frame of the stage's design size, or of width x height pixels (32-bit, opaque black until
    // drawn). Either shows the whole design space.
    SoftwareFrame();
    SoftwareFrame(int width, int height);
    ~SoftwareFrame();
    SoftwareFrame(const SoftwareFrame&) = delete;
    SoftwareFrame& operator=(const SoftwareFrame&) = delete;

    // False when the surface or the renderer could not be made (then nothing else does anything).
    bool ok() const { return renderer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Clears to opaque black and draws the list stretched over the whole frame.
    void render(const DrawList& list);
    // The colour of one pixel (origin top left); transparent black outside the frame.
    Color4B pixel(int x, int y) const;
    // Writes the frame as PNG. False, with a warning, when it cannot be written.
    bool savePng(const std::string& path) const;

    SDL_Surface* surface() const { return surface_; }
    SdlRenderer* renderer() const { return draw_.get(); }

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    struct SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> draw_;
};

// The engine's frame capturer on the desktop: renders the captured frame's draw list in software
// at the design size and writes it as PNG. The frame (and its textures) is kept between captures.
class SdlFrameCapturer : public FrameCapturer {
public:
    bool capture(const DrawList& list, const std::string& path) override;

private:
    std::unique_ptr<SoftwareFrame> frame_;
};

}  // namespace engine
