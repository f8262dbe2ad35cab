// SdlGlContext.h - an OpenGL ES 2 context on an SDL window for the engine's renderer (desktop GL
// 2.1 where no ES context can be made), its functions looked up through SDL, and page decoding
// with SDL_image.
//
// Main thread only, like everything of SDL's video.
#pragma once

#include <string>
#include <vector>

#include "engine/backend/gles2/GlesApi.h"
#include "engine/backend/gles2/Gles2Renderer.h"
#include "engine/core/PixelRect.h"

struct SDL_Window;

namespace engine {

class SdlGlContext {
public:
    enum class Kind { None, Es2, DesktopGl21 };

    SdlGlContext() = default;
    ~SdlGlContext() { destroy(); }
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    // Sets what the window's visual needs (8-bit colour, no depth or stencil); call before the
    // window is made with SDL_WINDOW_OPENGL.
    static void prepareWindowAttributes();

    // Makes a context on `window`: OpenGL ES 2 first, then desktop OpenGL 2.1 (unless `desktopOnly`),
    // makes it current and looks the functions up. False, with the reason in error(), when neither
    // can be made or a function is missing; then nothing is left behind.
    bool create(SDL_Window* window, bool desktopOnly = false);
    void destroy();
    // Throws the context away and makes a new one of the same kind on the same window: to the
    // renderer, the same as a context lost and given back (tests force a loss with it).
    bool recreate();

    bool ok() const { return context_ != nullptr; }
    Kind kind() const { return kind_; }
    const GlesApi& api() const { return api_; }
    // "OpenGL ES 3.2 Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)" (version, renderer).
    const std::string& description() const { return description_; }
    const std::string& error() const { return error_; }
    void swap();
    // How many presents ago the back buffer was drawn (GLX or EGL buffer age): 1 means it holds the
    // last frame presented. 0 when unknown or undefined (the driver does not say, or it was lost).
    int bufferAge() const;
    // The window system copies parts of the back buffer to the screen and leaves the back buffer as
    // it was (GLX_MESA_copy_sub_buffer): a window can be kept in its back buffer and shown a
    // rectangle at a time. The back buffer does not follow a resize until the next swap().
    bool canCopySubBuffer() const { return glxCopySub_ != nullptr; }
    // Shows these rectangles of the back buffer (pixels, origin top left, in a drawable `height`
    // pixels tall).
    void copySubBuffer(const std::vector<PixelRect>& rects, int height);
    // The window's size as the window system has it now (which may still differ from the size SDL
    // reports, both ways, while it changes); false when it cannot be asked.
    bool windowSystemSize(int& w, int& h) const;

    // Vsync on (1) or off (0); false when the driver does not let it be set.
    bool setSwapInterval(int interval);
    // The window's drawable size in pixels.
    void drawableSize(int& w, int& h) const;

private:
    bool tryCreate(Kind kind);
    void findAgeQuery();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    Kind kind_ = Kind::None;
    GlesApi api_;
    std::string description_;
    std::string error_;
    // The window system that made the context (GLX or EGL): its buffer-age query, if it has one.
    void* (*glxDisplay_)() = nullptr;
    unsigned long (*glxDrawable_)() = nullptr;
    void (*glxQuery_)(void*, unsigned long, int, unsigned int*) = nullptr;
    void* (*eglDisplay_)() = nullptr;
    void* (*eglSurface_)(int) = nullptr;
    unsigned (*eglQuery_)(void*, void*, int, int*) = nullptr;
    void (*glxCopySub_)(void*, unsigned long, int, int, int, int) = nullptr;
    int (*xGeometry_)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                      unsigned*) = nullptr;
};

// Decodes pages with SDL_image (PNG only, whatever the file claims); counts the bytes it decodes in
// decodedImageBytes() (Desktop.h).
PageDecoder sdlPageDecoder();

}  // namespace engine
