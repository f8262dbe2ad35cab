// SdlWindowDriver.cpp - the desktop main loop: window, renderer, events, frame pacing.
//
// Sections: clocks and video drivers | window and renderer | drawing | the loop | runDesktop | assets folder
#include <SDL.h>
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
#include "DeferredAudio.h"
#include "FramePacer.h"
#include "PagePrefetch.h"
#include "PngCodec.h"
#include "SdlGlContext.h"
#include "SdlInput.h"
#include "SdlRenderer.h"
#include "WindowPlacement.h"
#include "engine/backend/gles2/Gles2Renderer.h"
#include "engine/core/Application.h"
#include "engine/core/Audio.h"
#include "engine/core/Backdrop.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

namespace engine {

namespace {

DesktopFrame gLastFrame;   // main thread only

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
    // Starts decoding the pages of the images the first frame shows (options_.firstImages).
    void prefetchFirstPages();
    bool createGl();
    bool createSdlRenderer();
    // Draws the frame; false when nothing changed and nothing was presented.
    bool drawFrame(const DrawList& list);
    void updateBackdrop();
    // Opens the audio device the deferred backend stands in for (once).
    void openAudio();
    void shutdown();

    DesktopOptions options_;
    bool sdlVideo_ = false;
    bool audioInstalled_ = false;
    // Installed before the window; the device is opened after the first frame is shown.
    DeferredAudioBackend* deferredAudio_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> draw_;
    // The engine's renderer on the window's GL context (when one could be made).
    SdlGlContext gl_;
    std::unique_ptr<Gles2Renderer> gles_;
    // The first frame's pages, decoded while the window opens; gone after the first frame.
    std::unique_ptr<PagePrefetch> prefetch_;
    DrawList backdrop_;            // the bands around the picture, in window pixels
    PixelRect backdropFor_;        // the picture and window size it was made for
    int backdropW_ = -1, backdropH_ = -1;
    SdlInput input_;
    int winW_ = 0, winH_ = 0, drawW_ = 0, drawH_ = 0;
    // After the drawable changes size, the kept frame is presented again for a few frames: the
    // window system may still have handed out a back buffer of the old size for the first of them.
    int settleFrames_ = 0;
    double settleUntil_ = 0;
    bool settling_ = true;
    // The window system said how old the back buffer is: presents swap and copy only what changed.
    // Without that, and where parts of the back buffer can be shown (software GL), the frame is kept
    // in the back buffer and only the changed rectangles are shown: a swap copies the whole window.
    bool ageSeen_ = false;
    // The window system's size of the window when the last swap was made (the back buffer follows
    // the window only at a swap): the frame is kept in the back buffer only while the window system,
    // SDL and that swap agree on the size.
    int swappedW_ = -1, swappedH_ = -1;
    bool keptInPlace_ = false;   // the last frame was drawn in the back buffer and shown in parts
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
    if (options_.windowX >= 0 && options_.windowY >= 0) {
        x = options_.windowX;
        y = options_.windowY;
    }
    // Made as a plain window first: fullscreen and maximised come once it is shown (see run()), so
    // the window manager knows its plain size to come back to.
    bool wantGl = options_.renderer == DesktopRenderer::Gles2 && !options_.softwareRenderer;
    if (wantGl) SdlGlContext::prepareWindowAttributes();
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    startFullscreen_ = fullscreen;
    startMaximized_ = maximized && !fullscreen;
    window_ = SDL_CreateWindow(engine::stage().title().c_str(), x, y, w, h, flags | (wantGl ? SDL_WINDOW_OPENGL : 0));
    if (!window_ && wantGl) {
        // A video driver without OpenGL: SDL's renderer draws the window instead.
        ENGINE_INFO("no OpenGL window (%s): drawing with SDL's renderer", SDL_GetError());
        wantGl = false;
        window_ = SDL_CreateWindow(engine::stage().title().c_str(), x, y, w, h, flags);
    }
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
    // Before the window is shown: a window manager takes the icon it finds when the window maps.
    setIcon();
    if (!(wantGl && createGl()) && !createSdlRenderer()) return false;
    updateSizes();
    return true;
}

void SdlWindowDriver::prefetchFirstPages() {
    if (options_.firstImages.empty() || options_.renderer != DesktopRenderer::Gles2 || options_.softwareRenderer) return;
    std::vector<TexturePage> pages;
    for (const std::string& name : options_.firstImages) {
        const TexturePage* page = engine::images().get(name)->page;
        if (!page || page->path.empty()) continue;
        const bool seen = std::any_of(pages.begin(), pages.end(), [page](const TexturePage& p) { return p.id == page->id; });
        if (!seen) pages.push_back(*page);
    }
    if (pages.empty()) return;
    prefetch_ = std::make_unique<PagePrefetch>(sdlPageDecoder(), std::move(pages));
}

// The engine's renderer: an ES 2 context on the window (desktop GL 2.1 if need be).
bool SdlWindowDriver::createGl() {
    if (!gl_.create(window_)) {
        ENGINE_INFO("no OpenGL context for the window (%s): drawing with SDL's renderer", gl_.error().c_str());
        return false;
    }
    const bool vsync = options_.vsync && options_.paced && gl_.setSwapInterval(1);
    if (!vsync) gl_.setSwapInterval(0);
    Gles2Renderer::Options ro;
    ro.partialRedraw = options_.partialRedraw;
    gles_ = std::make_unique<Gles2Renderer>(gl_.api(), prefetch_ ? prefetch_->decoder() : sdlPageDecoder(), ro);
    ENGINE_TRACE("renderer gles2 on %s%s", gl_.description().c_str(), vsync ? ", vsync" : "");
    return true;
}

bool SdlWindowDriver::createSdlRenderer() {
    if (!options_.softwareRenderer) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (options_.vsync && options_.paced ? SDL_RENDERER_PRESENTVSYNC : 0);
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
    return true;
}

void SdlWindowDriver::setIcon() {
    if (options_.icon.empty()) return;
    SDL_Surface* icon = loadPngSurface(options_.icon);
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
    const int oldW = drawW_, oldH = drawH_;
    if (gles_)
        gl_.drawableSize(drawW_, drawH_);
    else if (SDL_GetRendererOutputSize(renderer_, &drawW_, &drawH_) != 0)
        SDL_GetWindowSizeInPixels(window_, &drawW_, &drawH_);
    if (drawW_ != oldW || drawH_ != oldH) {
        settleFrames_ = 4;
        settleUntil_ = monotonicSeconds() + 0.3;
    }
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

// The bands around the picture, made again when the window or the picture changes size.
void SdlWindowDriver::updateBackdrop() {
    if (drawW_ == backdropW_ && drawH_ == backdropH_ && picture_ == backdropFor_) return;
    backdropW_ = drawW_;
    backdropH_ = drawH_;
    backdropFor_ = picture_;
    const Image* tile = options_.backdrop.image.empty() ? nullptr : engine::images().get(options_.backdrop.image);
    const float density = winW_ > 0 ? float(drawW_) / float(winW_) : 1.0f;
    buildBackdrop(backdrop_, drawW_, drawH_, picture_, options_.backdrop, tile, density);
}

bool SdlWindowDriver::drawFrame(const DrawList& list) {
    // The game's own frame starts black, as on a phone's screen; around it the backdrop.
    const bool bands = !(picture_.x == 0 && picture_.y == 0 && picture_.w == drawW_ && picture_.h == drawH_);
    if (bands) updateBackdrop();
    const BatchTarget target{picture_.w, picture_.h, pictureShape()};
    if (gles_) {
        Gles2Renderer::Output out;
        out.width = drawW_;
        out.height = drawH_;
        out.picture = picture_;
        out.around = bands ? &backdrop_ : nullptr;
        out.bufferAge = gl_.bufferAge();
        ageSeen_ = ageSeen_ || out.bufferAge > 0;
        // Swapped while the window settles into a new size: only a swap makes the back buffer
        // follow the window.
        int realW = 0, realH = 0;
        const bool inPlace = options_.partialRedraw && !settling_ && !ageSeen_ && gl_.canCopySubBuffer() &&
                             gl_.windowSystemSize(realW, realH) && realW == drawW_ && realH == drawH_ &&
                             realW == swappedW_ && realH == swappedH_;
        out.keepsContents = inPlace;
        // While the window settles every frame is shown whole: drawn straight into the back buffer
        // rather than kept and copied (the first frame so makes no kept frame before it is shown).
        out.keepFrame = !settling_;
        if (keptInPlace_ && !inPlace) {
            // The back buffer last drawn in place still has the old size, and only a swap makes it
            // follow the window: swapped once before this frame is drawn (the old frame shows for
            // that moment, cut to the new size), then the frame is drawn whole and swapped.
            gl_.swap();
            gles_->presentAgain();
        }
        keptInPlace_ = inPlace;
        const bool presented = gles_->render(list, target, out);
        const Gles2Renderer::Stats& st = gles_->lastStats();
        gLastFrame = {true, presented, st.drawCalls, st.textureSwitches, st.quads};
        if (!presented) return false;
        if (inPlace) {
            gl_.copySubBuffer(gles_->lastPresented(), drawH_);
        } else {
            if (gl_.canCopySubBuffer()) gl_.windowSystemSize(swappedW_, swappedH_);
            gl_.swap();
        }
        return true;
    }
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (bands) {
        // The backdrop's design space is the window's pixels.
        draw_->setDesignSize({float(drawW_), float(drawH_)});
        draw_->draw(backdrop_);
    }
    const SDL_Rect area{picture_.x, picture_.y, picture_.w, picture_.h};
    SDL_RenderSetViewport(renderer_, &area);
    if (bands) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        const SDL_Rect whole{0, 0, picture_.w, picture_.h};
        SDL_RenderFillRect(renderer_, &whole);
    }
    draw_->setDesignSize(target.design);
    draw_->draw(list);
    const SdlRenderer::Stats& st = draw_->lastStats();
    gLastFrame = {false, true, st.geometryCalls + st.copies, st.textureSwitches, st.drawn};
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderPresent(renderer_);
    return true;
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
    // Once the display is open: with a second thread running, every getc() of Xlib's locale files
    // read while it opens takes a lock, which costs more than decoding the page.
    prefetchFirstPages();

    Stage& stage = engine::stage();
    if (options_.audio) {
        // Probing the sound server and cards would hold the window back: the game's first calls
        // are kept and the device is opened once the first frame is on screen.
        auto deferred = std::make_unique<DeferredAudioBackend>();
        deferredAudio_ = deferred.get();
        engine::audio().setBackend(std::move(deferred));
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
    if (!gles_) prefetch_.reset();   // SDL's renderer decodes its own images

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
        const bool vsync = gles_ ? options_.vsync && SDL_GL_GetSwapInterval() != 0
                                 : SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
        presentWaits = vsync && display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
                       mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
    }
    ENGINE_TRACE("frames paced by %s", presentWaits ? "vsync" : "sleeping");
    FramePacer pacer;
    VsyncWatch vsync;
    // A window that is never drawn (started in the background) still gets its sound after a moment.
    const double firstFrameDue = monotonicSeconds() + 0.5;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    bool quit = false;
    while (!quit) {
        bool presented = false;
        SDL_Event e;
        // In the background nothing moves: wait for events instead of spinning.
        const bool background = input_.inBackground();
        bool have = background ? SDL_WaitEventTimeout(&e, 100) != 0 : SDL_PollEvent(&e) != 0;
        while (have) {
            // Uncovered: what the window showed is gone; the kept frame is shown again.
            if (gles_ && e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) gles_->presentAgain();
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
            settling_ = settleFrames_ > 0 || frameStart < settleUntil_;
            if (gles_ && settling_) {
                gles_->presentAgain();
                settleFrames_ = std::max(0, settleFrames_ - 1);
            }
            // A frame in which nothing changed is neither drawn nor presented.
            presented = drawFrame(stage.drawList());
            if (presented && presentWaits && !vsync.presented(monotonicSeconds(), interval)) {
                presentWaits = false;
                ENGINE_TRACE("presenting does not wait for the display: frames paced by sleeping");
            }
        }
        if (options_.afterFrame && !options_.afterFrame()) break;
        if (deferredAudio_ && (presented || monotonicSeconds() > firstFrameDue)) openAudio();
        if (presented) prefetch_.reset();   // what the first frame did not take is not kept

        // Without a present that waits for the display, the loop sleeps to its next frame.
        if (options_.paced && !(presentWaits && presented) && !input_.inBackground())
            sleepUntil(pacer.nextWake(monotonicSeconds(), interval));
    }
    if (!engine::store().flush() && !engine::store().dataDir().empty())
        ENGINE_WARN("the store could not be written at exit");
    savePlacement();   // after the store, whose flush makes the data folder
    return 0;
}

void SdlWindowDriver::openAudio() {
    // Only while it is still the engine's backend (someone may have installed another).
    if (&engine::audio().backend() == deferredAudio_) deferredAudio_->open(makeSdlAudio());
    deferredAudio_ = nullptr;
}

void SdlWindowDriver::shutdown() {
    Stage& stage = engine::stage();
    stage.setViewFactory(nullptr);
    draw_.reset();
    prefetch_.reset();
    gles_.reset();   // its GL objects go while its context is current
    gl_.destroy();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (audioInstalled_) engine::audio().setBackend(std::make_unique<NullAudioBackend>());
    audioInstalled_ = false;
    deferredAudio_ = nullptr;
    if (sdlVideo_) SDL_Quit();
    sdlVideo_ = false;
}

}  // namespace

// ---- runDesktop

DesktopFrame lastDesktopFrame() { return gLastFrame; }

int runDesktop(Application& app, const DesktopOptions& options) {
    SdlWindowDriver driver(options);
    return driver.run(app);
}

}  // namespace engine
