// SdlWindowDriver.cpp - the desktop main loop: window, renderer, events, frame pacing.
//
// Sections: window and renderer | the loop | runDesktop | assets folder
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/backend/sdl/Desktop.h"
#include "engine/backend/sdl/SdlInput.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/core/Application.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

namespace engine {

namespace {

class SdlWindowDriver {
public:
    explicit SdlWindowDriver(const DesktopOptions& o) : options_(o) {}
    ~SdlWindowDriver() { shutdown(); }
    int run(Application& app);

private:
    bool createWindow();
    void updateSizes();
    void toggleFullscreen();
    bool decideSleepPacing();
    void shutdown();

    DesktopOptions options_;
    bool sdlVideo_ = false;
    bool audioInstalled_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> draw_;
    SdlInput input_;
    int drawW_ = 0, drawH_ = 0;
};

// ---- window and renderer

bool SdlWindowDriver::createWindow() {
    int w = std::max(1, options_.windowWidth), h = std::max(1, options_.windowHeight);
    // A window taller than the screen's usable area is shrunk, keeping its shape.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && h > usable.h) {
        w = std::max(1, w * usable.h / h);
        h = usable.h;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        ENGINE_ERROR("cannot open a window: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 96, 96);
    if (!options_.softwareRenderer) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        renderer_ = SDL_CreateRenderer(window_, -1, rflags);
        if (!renderer_) ENGINE_TRACE("no accelerated renderer (%s); drawing in software", SDL_GetError());
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        ENGINE_ERROR("cannot draw into the window: %s", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) ENGINE_TRACE("renderer %s, flags 0x%x", info.name, info.flags);
    draw_ = std::make_unique<SdlRenderer>(renderer_);
    updateSizes();
    return true;
}

void SdlWindowDriver::updateSizes() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer_, &drawW_, &drawH_) != 0) SDL_GetWindowSizeInPixels(window_, &drawW_, &drawH_);
    input_.setSizes(ww, wh, drawW_, drawH_);
    if (View* view = Stage::shared().getView()) view->setFrameSize({float(drawW_), float(drawH_)});
}

void SdlWindowDriver::toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        ENGINE_WARN("cannot switch fullscreen: %s", SDL_GetError());
}

// With vsync at about 60 Hz presenting paces the loop by itself; otherwise the loop sleeps.
bool SdlWindowDriver::decideSleepPacing() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_PRESENTVSYNC)) return true;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return true;
    return !(mode.refresh_rate >= 59 && mode.refresh_rate <= 61);
}

// ---- the loop

int SdlWindowDriver::run(Application& app) {
    // SDL turns its render batching off when a driver is picked by hand; keep it on.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The mouse is the mouse: no made-up touches from it (touches do make mouse events; those are
    // dropped by SdlInput).
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ENGINE_ERROR("cannot start SDL video: %s", SDL_GetError());
        return 1;
    }
    sdlVideo_ = true;

    Stage& stage = Stage::shared();
    if (options_.audio) {
        AudioEngine::shared().setBackend(makeSdlAudio());
        audioInstalled_ = true;
    }
    if (!Platform::shared().frameCapturer()) Platform::shared().setFrameCapturer(makeSoftwareCapturer());

    app.initGLContextAttrs();
    // The view's colour, depth and stencil sizes for renderers that use OpenGL. No alpha channel:
    // with one the window's visual may be see-through under a compositor.
    const GLContextAttrs attrs = View::getGLContextAttrs();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
    if (!createWindow()) return 1;

    stage.setViewFactory([this](const std::string& title) {
        SDL_SetWindowTitle(window_, title.c_str());
        auto view = std::make_unique<View>(title);
        view->setFrameSize({float(drawW_), float(drawH_)});
        return view;
    });
    if (!app.applicationDidFinishLaunching()) {
        ENGINE_ERROR("the application did not launch");
        return 1;
    }
    if (!stage.getView()) stage.setView(std::make_unique<View>(options_.title));
    SDL_ShowWindow(window_);
    updateSizes();

    const bool sleepPacing = decideSleepPacing();
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    double deadline = 0;   // seconds, on the performance counter's clock
    bool quit = false;
    while (!quit) {
        SDL_Event e;
        // In the background nothing moves: wait for events instead of spinning.
        bool have = input_.inBackground() ? SDL_WaitEventTimeout(&e, 100) != 0 : SDL_PollEvent(&e) != 0;
        while (have) {
            switch (input_.handle(e, stage)) {
            case SdlInput::Action::Quit: quit = true; break;
            // Once per change (SdlInput drops repeats).
            case SdlInput::Action::Background: app.applicationDidEnterBackground(); break;
            case SdlInput::Action::Foreground: app.applicationWillEnterForeground(); break;
            case SdlInput::Action::ToggleFullscreen: toggleFullscreen(); break;
            case SdlInput::Action::Resized: updateSizes(); break;
            case SdlInput::Action::None: break;
            }
            have = SDL_PollEvent(&e) != 0;
        }
        input_.flush(stage);
        if (quit) break;
        updateSizes();

        const Uint64 now = SDL_GetPerformanceCounter();
        double dt = double(now - last) / double(freq);
        last = now;
        dt = std::clamp(dt, 0.0, 0.1);
        stage.step(static_cast<float>(dt));

        if (!input_.inBackground()) {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            draw_->draw(stage.drawList());
            SDL_RenderPresent(renderer_);
        }
        if (options_.afterFrame && !options_.afterFrame()) break;

        if (sleepPacing && !input_.inBackground()) {
            double interval = stage.getAnimationInterval();
            if (!(interval > 0 && interval < 1)) interval = 1.0 / 60.0;
            const double t = double(SDL_GetPerformanceCounter()) / double(freq);
            if (deadline == 0 || t > deadline + interval) deadline = t;   // fell behind: start again
            deadline += interval;
            const double wait = deadline - t;
            if (wait > 0.0005) SDL_Delay(static_cast<Uint32>(wait * 1000));
        }
    }
    if (!Store::shared().flush() && !Store::shared().dataDir().empty())
        ENGINE_WARN("the store could not be written at exit");
    return 0;
}

void SdlWindowDriver::shutdown() {
    Stage& stage = Stage::shared();
    stage.setViewFactory(nullptr);
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (audioInstalled_) AudioEngine::shared().setBackend(std::make_unique<NullAudioBackend>());
    audioInstalled_ = false;
    if (sdlVideo_) SDL_Quit();
    sdlVideo_ = false;
}

}  // namespace

// ---- runDesktop

int runDesktop(Application& app, const DesktopOptions& options) {
    SdlWindowDriver driver(options);
    return driver.run(app);
}

}  // namespace engine
