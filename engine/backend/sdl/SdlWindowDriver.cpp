// SdlWindowDriver.cpp - the desktop main loop: window, renderer, events, frame pacing.
//
// Sections: clocks and video drivers | window and renderer | drawing | the loop | runDesktop | assets folder
#include <SDL.h>
#include <SDL_image.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/Desktop.h"
#include "FramePacer.h"
#include "SdlInput.h"
#include "SdlRenderer.h"
#include "WindowPlacement.h"
#include "engine/core/Application.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

namespace engine {

namespace {

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Sleeps until `when` on the monotonic clock (absolute, so an early wake-up cannot add drift).
void sleepUntil(double when) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(when);
    ts.tv_nsec = static_cast<long>((when - double(ts.tv_sec)) * 1e9);
    if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

bool sameName(const char* a, const char* b) { return SDL_strcasecmp(a, b) == 0; }

// The video drivers SDL may try when the user chose none: only those that show a window. The
// offscreen and dummy drivers would run the game where nobody sees it; a desktop session's
// display variable set means the screen belongs to it, so drivers that take over the whole screen
// are left out as well.
std::string visibleVideoDrivers() {
    const bool desktop = (SDL_getenv("DISPLAY") && *SDL_getenv("DISPLAY")) ||
                         (SDL_getenv("WAYLAND_DISPLAY") && *SDL_getenv("WAYLAND_DISPLAY"));
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || sameName(name, "offscreen") || sameName(name, "dummy") || sameName(name, "evdev")) continue;
        if (desktop && (sameName(name, "KMSDRM") || sameName(name, "directfb"))) continue;
        if (!list.empty()) list += ",";
        list += name;
    }
    return list;
}

std::string envForMessage(const char* name) {
    const char* v = SDL_getenv(name);
    return std::string(name) + (v && *v ? std::string("=") + v : std::string(" unset"));
}

class SdlWindowDriver {
public:
    explicit SdlWindowDriver(const DesktopOptions& o) : options_(o) {}
    ~SdlWindowDriver() { shutdown(); }
    int run(Application& app);

private:
    bool startVideo();
    bool createWindow();
    void setIcon();
    Size pictureShape() const;
    std::vector<PixelRect> usableAreas() const;
    WindowBorders borders() const;
    void fitFirstWindow();
    void trackPlacement(double now);
    void savePlacement();
    void updateSizes();
    void toggleFullscreen();
    void drawFrame(const DrawList& list);
    void drawBackdrop();
    void shutdown();

    DesktopOptions options_;
    bool sdlVideo_ = false;
    bool audioInstalled_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* backdrop_ = nullptr;
    int backdropW_ = 0, backdropH_ = 0;
    std::unique_ptr<SdlRenderer> draw_;
    SdlInput input_;
    int winW_ = 0, winH_ = 0, drawW_ = 0, drawH_ = 0;
    PixelRect picture_;
    // The window's placement as last seen while it was a plain window (what is remembered).
    WindowPlacement placement_;
    bool havePlacement_ = false;
    double lastStateChange_ = 0;   // when fullscreen or maximised last changed
    Uint32 lastFlags_ = 0;
    bool firstWindow_ = false;     // sized to the screen: refitted once the frame is known
    PixelRect firstSize_;
    bool startFullscreen_ = false, startMaximized_ = false;
    int fitFrames_ = 0;
};

// ---- window and renderer

bool SdlWindowDriver::startVideo() {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    std::string tried = chosen && *chosen ? std::string(chosen) : visibleVideoDrivers();
    // Over an empty SDL_VIDEODRIVER too, which SDL would read as "any driver, offscreen included".
    if (!(chosen && *chosen)) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, tried.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ENGINE_ERROR("cannot open a window: no display can be reached (%s, %s; video drivers tried: %s): %s. "
                     "SDL_VIDEODRIVER chooses another driver.",
                     envForMessage("DISPLAY").c_str(), envForMessage("WAYLAND_DISPLAY").c_str(),
                     tried.empty() ? "none" : tried.c_str(), SDL_GetError());
        return false;
    }
    sdlVideo_ = true;
    ENGINE_TRACE("video driver %s", SDL_GetCurrentVideoDriver());
    return true;
}

Size SdlWindowDriver::pictureShape() const {
    if (View* view = engine::stage().getView()) return view->getDesignResolutionSize();
    return engine::stage().getDesignSize();
}

std::vector<PixelRect> SdlWindowDriver::usableAreas() const {
    std::vector<PixelRect> areas;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) areas.push_back({r.x, r.y, r.w, r.h});
    }
    return areas;
}

WindowBorders SdlWindowDriver::borders() const {
    WindowBorders b;
    if (window_ && SDL_GetWindowBordersSize(window_, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {};
    return b;
}

bool SdlWindowDriver::createWindow() {
    const std::vector<PixelRect> screens = usableAreas();
    const Size shape = pictureShape();
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 0, h = 0;
    bool fullscreen = options_.fullscreen, maximized = false;
    WindowPlacement remembered;
    if (!options_.placementFile.empty() && loadWindowPlacement(options_.placementFile, remembered)) {
        const PixelRect r = placeOnScreens(remembered, screens);
        x = r.x, y = r.y, w = r.w, h = r.h;
        fullscreen = fullscreen || remembered.fullscreen;
        maximized = remembered.maximized;
        placement_ = remembered;
        placement_.window = r;
        havePlacement_ = true;
        ENGINE_TRACE("window as it was left: %d x %d at %d, %d%s%s", w, h, x, y, fullscreen ? ", fullscreen" : "",
                     maximized ? ", maximised" : "");
    } else if (options_.windowWidth > 0 && options_.windowHeight > 0) {
        w = options_.windowWidth, h = options_.windowHeight;
        // A window taller than the screen's usable area is shrunk, keeping its shape.
        if (!screens.empty() && h > screens[0].h) {
            w = std::max(1, w * screens[0].h / h);
            h = screens[0].h;
        }
    } else {
        const PixelRect usable =
            screens.empty() ? PixelRect{0, 0, static_cast<int>(shape.width), static_cast<int>(shape.height)} : screens[0];
        const PixelRect r = firstWindowRect(usable, {}, shape);
        x = r.x, y = r.y, w = r.w, h = r.h;
        firstWindow_ = true;
        firstSize_ = r;
    }
    // Made as a plain window first: fullscreen and maximised come once it is shown (see run()), so
    // the window manager knows its plain size to come back to.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    startFullscreen_ = fullscreen;
    startMaximized_ = maximized && !fullscreen;
    window_ = SDL_CreateWindow(engine::stage().title().c_str(), x, y, w, h, flags);
    if (!window_) {
        ENGINE_ERROR("cannot open a window: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 96, 96);
    if (!havePlacement_) {
        // Until the player moves it, the window is remembered where it was made.
        int px = 0, py = 0;
        SDL_GetWindowPosition(window_, &px, &py);
        placement_.window = {px, py, w, h};
        havePlacement_ = true;
    }
    lastFlags_ = 0;
    setIcon();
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
    draw_ = std::make_unique<SdlRenderer>(renderer_, engine::stage().getDesignSize());
    if (!options_.backdrop.image.empty()) {
        if (SDL_Surface* tile = IMG_Load(options_.backdrop.image.c_str())) {
            backdrop_ = SDL_CreateTextureFromSurface(renderer_, tile);
            backdropW_ = tile->w;
            backdropH_ = tile->h;
            SDL_FreeSurface(tile);
        }
        if (!backdrop_) ENGINE_WARN("cannot load the backdrop %s: %s", options_.backdrop.image.c_str(), SDL_GetError());
    }
    updateSizes();
    return true;
}

void SdlWindowDriver::setIcon() {
    if (options_.icon.empty()) return;
    SDL_Surface* icon = IMG_Load(options_.icon.c_str());
    if (!icon) {
        ENGINE_WARN("cannot load the window icon %s: %s", options_.icon.c_str(), SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

// A first window was made before the window manager said how large its frame is: once it has, the
// window is made the largest that fits with its title bar, centred (once, in the first seconds).
void SdlWindowDriver::fitFirstWindow() {
    if (!firstWindow_) return;
    if (++fitFrames_ > 180 || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) {
        firstWindow_ = false;
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w != firstSize_.w || h != firstSize_.h) {
        firstWindow_ = false;   // resized by the player (or the window manager): theirs to keep
        return;
    }
    const WindowBorders b = borders();
    if (b.top <= 0) return;
    firstWindow_ = false;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    const PixelRect r = firstWindowRect({usable.x, usable.y, usable.w, usable.h}, b, pictureShape());
    if (w != r.w || h != r.h) SDL_SetWindowSize(window_, r.w, r.h);
    SDL_SetWindowPosition(window_, r.x, r.y);
    ENGINE_TRACE("first window fitted to the screen with its frame: %d x %d at %d, %d", r.w, r.h, r.x, r.y);
}

// Remembers the plain window's size and place. Right after fullscreen or maximise changes, the
// size SDL reports may still be the old one, so those moments are skipped.
void SdlWindowDriver::trackPlacement(double now) {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    const Uint32 state = flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED);
    if (state != lastFlags_) {
        lastFlags_ = state;
        lastStateChange_ = now;
    }
    if (state || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) || now - lastStateChange_ < 0.5) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return;
    const WindowBorders b = borders();
    placement_.window = {x - b.left, y - b.top, w, h};
    placement_.borders = b;
}

void SdlWindowDriver::savePlacement() {
    if (options_.placementFile.empty() || !window_ || !havePlacement_) return;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    placement_.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    placement_.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    saveWindowPlacement(options_.placementFile, placement_);
}

void SdlWindowDriver::updateSizes() {
    SDL_GetWindowSize(window_, &winW_, &winH_);
    if (SDL_GetRendererOutputSize(renderer_, &drawW_, &drawH_) != 0) SDL_GetWindowSizeInPixels(window_, &drawW_, &drawH_);
    picture_ = letterbox(drawW_, drawH_, pictureShape(), options_.stretch);
    input_.setSizes(winW_, winH_, drawW_, drawH_);
    input_.setPicture(picture_);
    if (View* view = engine::stage().getView()) view->setFrameSize({float(picture_.w), float(picture_.h)});
}

void SdlWindowDriver::toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        ENGINE_WARN("cannot switch fullscreen: %s", SDL_GetError());
}

// ---- drawing

// The bands around the picture: the backdrop's colour, its pattern tiled from the window's centre
// (so both bands mirror each other), and a soft shadow that lifts the picture off it.
void SdlWindowDriver::drawBackdrop() {
    const Backdrop& b = options_.backdrop;
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, b.colour.r, b.colour.g, b.colour.b, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect bands[4] = {
        {0, 0, picture_.x, drawH_},                                                    // left
        {picture_.x + picture_.w, 0, drawW_ - picture_.x - picture_.w, drawH_},        // right
        {picture_.x, 0, picture_.w, picture_.y},                                       // top
        {picture_.x, picture_.y + picture_.h, picture_.w, drawH_ - picture_.y - picture_.h},   // bottom
    };
    if (backdrop_) {
        // The tile keeps its size in screen coordinates on high-DPI windows.
        const float density = winW_ > 0 ? float(drawW_) / float(winW_) : 1.0f;
        const int tw = std::max(1, int(std::lround(backdropW_ * density)));
        const int th = std::max(1, int(std::lround(backdropH_ * density)));
        const int ox = drawW_ / 2 - tw / 2, oy = drawH_ / 2 - th / 2;
        for (const SDL_Rect& band : bands) {
            if (band.w <= 0 || band.h <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &band);
            const int x0 = ox - ((ox - band.x) / tw + 1) * tw, y0 = oy - ((oy - band.y) / th + 1) * th;
            for (int ty = y0; ty < band.y + band.h; ty += th)
                for (int tx = x0; tx < band.x + band.w; tx += tw) {
                    if (tx + tw <= band.x || ty + th <= band.y) continue;
                    const SDL_Rect dst{tx, ty, tw, th};
                    SDL_RenderCopy(renderer_, backdrop_, nullptr, &dst);
                }
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    if (b.shadow.a > 0) {
        // Rings that fade outwards, a little lower than the picture (light from the top).
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        const float density = winW_ > 0 ? float(drawW_) / float(winW_) : 1.0f;
        const int rings = std::max(2, int(std::lround(10 * density)));
        const int drop = int(std::lround(3 * density));
        for (int i = rings; i >= 1; --i) {
            const int alpha = b.shadow.a * (rings + 1 - i) / (rings + 1) / 3;
            SDL_SetRenderDrawColor(renderer_, b.shadow.r, b.shadow.g, b.shadow.b, Uint8(std::clamp(alpha, 0, 255)));
            const SDL_Rect ring{picture_.x - i, picture_.y - i + drop, picture_.w + 2 * i, picture_.h + 2 * i};
            const SDL_Rect strips[4] = {{ring.x, ring.y, ring.w, i},
                                        {ring.x, ring.y + ring.h - i, ring.w, i},
                                        {ring.x, ring.y + i, i, ring.h - 2 * i},
                                        {ring.x + ring.w - i, ring.y + i, i, ring.h - 2 * i}};
            SDL_RenderFillRects(renderer_, strips, 4);
        }
    }
}

void SdlWindowDriver::drawFrame(const DrawList& list) {
    // The game's own frame starts black, as on a phone's screen; then the picture in its rectangle.
    const bool bands = !(picture_.x == 0 && picture_.y == 0 && picture_.w == drawW_ && picture_.h == drawH_);
    if (bands) {
        drawBackdrop();
    } else {
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    const SDL_Rect area{picture_.x, picture_.y, picture_.w, picture_.h};
    SDL_RenderSetViewport(renderer_, &area);
    if (bands) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        const SDL_Rect whole{0, 0, picture_.w, picture_.h};
        SDL_RenderFillRect(renderer_, &whole);
    }
    draw_->draw(list);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderPresent(renderer_);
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
    if (!startVideo()) return 1;

    Stage& stage = engine::stage();
    if (options_.audio) {
        engine::audio().setBackend(makeSdlAudio());
        audioInstalled_ = true;
    }
    if (!engine::platform().frameCapturer()) engine::platform().setFrameCapturer(makeSoftwareCapturer());

    app.initGLContextAttrs();
    // The view's colour, depth and stencil sizes for renderers that use OpenGL. No alpha channel:
    // with one the window's visual may be see-through under a compositor.
    const GLContextAttrs attrs = stage.getGLContextAttrs();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
    if (!createWindow()) return 1;

    stage.setViewFactory([this, &stage](const std::string& title) {
        SDL_SetWindowTitle(window_, title.c_str());
        auto view = std::make_unique<View>(title, stage.getDesignSize());
        view->setFrameSize({float(picture_.w), float(picture_.h)});
        return view;
    });
    if (!app.applicationDidFinishLaunching()) {
        ENGINE_ERROR("the application did not launch");
        return 1;
    }
    if (!stage.getView()) stage.createView();
    SDL_ShowWindow(window_);
    if (startFullscreen_ && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        ENGINE_WARN("cannot start fullscreen: %s", SDL_GetError());
    if (startMaximized_) SDL_MaximizeWindow(window_);
    updateSizes();

    // Presenting paces the loop only with vsync at about the stage's rate, and only while the
    // presents are seen to wait; otherwise the loop sleeps to its deadlines.
    bool presentWaits = false;
    {
        SDL_RendererInfo info;
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(window_);
        presentWaits = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
                       display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 59 &&
                       mode.refresh_rate <= 61;
    }
    ENGINE_TRACE("frames paced by %s", presentWaits ? "vsync" : "sleeping");
    FramePacer pacer;
    VsyncWatch vsync;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    bool quit = false;
    while (!quit) {
        SDL_Event e;
        // In the background nothing moves: wait for events instead of spinning.
        const bool background = input_.inBackground();
        bool have = background ? SDL_WaitEventTimeout(&e, 100) != 0 : SDL_PollEvent(&e) != 0;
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
        const double frameStart = monotonicSeconds();
        fitFirstWindow();
        trackPlacement(frameStart);

        const Uint64 now = SDL_GetPerformanceCounter();
        double dt = double(now - last) / double(freq);
        last = now;
        dt = std::clamp(dt, 0.0, 0.1);
        stage.step(static_cast<float>(dt));

        double interval = stage.getAnimationInterval();
        if (!(interval > 0 && interval < 1)) interval = 1.0 / 60.0;
        if (input_.inBackground()) {
            pacer.restart();
        } else {
            drawFrame(stage.drawList());
            if (presentWaits && !vsync.presented(monotonicSeconds(), interval)) {
                presentWaits = false;
                ENGINE_TRACE("presenting does not wait for the display: frames paced by sleeping");
            }
        }
        if (options_.afterFrame && !options_.afterFrame()) break;

        if (!presentWaits && !input_.inBackground()) sleepUntil(pacer.nextWake(monotonicSeconds(), interval));
    }
    if (!engine::store().flush() && !engine::store().dataDir().empty())
        ENGINE_WARN("the store could not be written at exit");
    savePlacement();   // after the store, whose flush makes the data folder
    return 0;
}

void SdlWindowDriver::shutdown() {
    Stage& stage = engine::stage();
    stage.setViewFactory(nullptr);
    draw_.reset();
    if (backdrop_) SDL_DestroyTexture(backdrop_);
    backdrop_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (audioInstalled_) engine::audio().setBackend(std::make_unique<NullAudioBackend>());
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
