// BrowserLoop.cpp - the game in a page: the browser's frame callback, the canvas's WebGL context
// and the renderer on it, the page's events, the kept folder, Web Audio. The browser's side of
// each is in engine_web.js; it calls back through the engine_web_on_* functions at the end of this
// file, with the loop it was given.
//
// Sections: the JavaScript side | the loop | entry points | callbacks from the page
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backend/web/Browser.h"
#include "FixedSteps.h"
#include "PointerInput.h"
#include "PngFile.h"
#include "WebAudio.h"
#include "WebGl.h"
#include "engine/core/Application.h"
#include "engine/core/Audio.h"
#include "engine/core/Backdrop.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Letterbox.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

// ---- the JavaScript side (engine_web.js)

extern "C" {
void engine_web_listen(void* loop, const char* canvas);
void engine_web_mount(void* loop, const char* dir);
void engine_web_save_if_changed();
void engine_web_after_save(void (*fn)(void*), void* arg);
void engine_web_leave();
int engine_web_canvas_width();
int engine_web_canvas_height();
void engine_web_open_url(const char* url);
int engine_web_audio_init();
int engine_web_audio_load(const char* path);
double engine_web_audio_duration(int sound);
int engine_web_audio_running();
void engine_web_audio_start(int voice, int sound, int loop, double offset, float gain, float rate, float pan);
void engine_web_audio_stop(int voice);
void engine_web_audio_gain(int voice, float gain);
void engine_web_context_event(int lost);
}

namespace engine {

namespace {

class PageAudio : public AudioSink {
public:
    int load(const std::string& path) override { return engine_web_audio_load(path.c_str()); }
    double duration(int sound) const override { return engine_web_audio_duration(sound); }
    bool running() const override { return engine_web_audio_running() != 0; }
    void start(int voice, int sound, bool loop, double offset, float gain, float rate, float pan) override {
        engine_web_audio_start(voice, sound, loop ? 1 : 0, offset, gain, rate, pan);
    }
    void stop(int voice) override { engine_web_audio_stop(voice); }
    void setGain(int voice, float gain) override { engine_web_audio_gain(voice, gain); }
};

double pageSeconds() { return emscripten_get_now() / 1000.0; }

// Only pages on the web: a new tab of its own, which cannot reach back into the game's page.
class NewTabUrlOpener : public UrlOpener {
public:
    void open(const std::string& url) override {
        const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
        const bool relative = !url.empty() && url.find(':') == std::string::npos && url.rfind("//", 0) != 0;
        if (!web && !relative) {
            ENGINE_WARN("not opening \"%s\": only web pages are opened", url.c_str());
            return;
        }
        engine_web_open_url(url.c_str());
    }
};

}  // namespace

// ---- the loop

class BrowserLoop;
BrowserLoop* gLoop = nullptr;   // the page's one loop, for the screen captures

class BrowserLoop {
public:
    BrowserLoop(Application& app, BrowserOptions options) : app_(app), options_(std::move(options)) { gLoop = this; }

    void start() {
        makeContext();
        if (options_.audio && engine_web_audio_init()) {
            auto backend = std::make_unique<WebAudioBackend>(std::make_unique<PageAudio>(), pageSeconds);
            audio_ = backend.get();
            engine::audio().setBackend(std::move(backend));
        }
        if (!engine::platform().urlOpener()) engine::platform().setUrlOpener(makeNewTabUrlOpener());
        engine_web_listen(this, options_.canvas.c_str());
        if (options_.dataDir.empty()) {
            folderLoaded(true);
        } else {
            engine_web_mount(this, options_.dataDir.c_str());
        }
    }

    // The kept folder is in place (or could not be had: then the store lives in memory only).
    void folderLoaded(bool ok) {
        if (!ok) ENGINE_WARN("this browser keeps nothing for the page: the settings last until it is closed");
        Stage& stage = engine::stage();
        if (!options_.dataDir.empty()) engine::store().open(options_.dataDir);
        app_.initGLContextAttrs();
        updateCanvas();
        if (!app_.applicationDidFinishLaunching()) {
            ENGINE_ERROR("the application did not launch");
            return;
        }
        if (!stage.getView()) stage.createView();
        canvasW_ = canvasH_ = -1;   // the view made at launch takes the canvas's size too
        updateCanvas();
        launched_ = true;
        saveIfChanged();
        if (options_.launched) options_.launched();
        emscripten_request_animation_frame_loop(
            [](double time, void* self) -> EM_BOOL { return static_cast<BrowserLoop*>(self)->frame(time / 1000.0); },
            this);
    }

    bool frame(double now) {
        updateCanvas();
        if (!options_.manualSteps) run(hidden_ ? 0 : steps_.advance(now));
        if (!hidden_) draw(engine::stage().drawList());
        if (audio_) audio_->update();
        saveIfChanged();
        if (options_.afterFrame && !options_.afterFrame()) return EM_FALSE;
        return EM_TRUE;
    }

    // The input since the last steps, then `steps` steps of 1/60 s.
    void run(int steps) {
        Stage& stage = engine::stage();
        input_.flush(stage);
        for (int i = 0; i < steps; ++i) stage.step(static_cast<float>(FixedSteps::kStep));
    }

    // The page asks for steps (manualSteps).
    void stepAsked(int steps) {
        if (!launched_ || !options_.manualSteps) return;
        run(steps > 0 ? steps : 0);
        if (audio_) audio_->update();
        saveIfChanged();
    }

    void pointer(int phase, bool finger, int id, float x, float y) {
        if (!launched_ || phase < 0 || phase > 3) return;
        input_.pointer(static_cast<TouchPhase>(phase), finger ? PointerInput::Kind::Finger : PointerInput::Kind::Mouse,
                       id, x, y, engine::stage());
    }

    void key(int code, bool pressed) {
        if (!launched_) return;
        const KeyCode k = code == int(KeyCode::Back) ? KeyCode::Back : code == int(KeyCode::B) ? KeyCode::B : KeyCode::Other;
        input_.key(k, pressed, engine::stage());
    }

    // The browser's back gesture: the back key, pressed and released.
    void back() {
        key(int(KeyCode::Back), true);
        key(int(KeyCode::Back), false);
    }

    void visibility(bool shown) {
        if (!launched_ || shown == !hidden_) return;
        hidden_ = !shown;
        if (hidden_) {
            app_.applicationDidEnterBackground();
        } else {
            steps_.restart();   // the time away is no game time
            app_.applicationWillEnterForeground();
        }
        saveIfChanged();
    }

    // ---- drawing

    // The canvas's WebGL 1 context (no depth, no stencil, no multisampling: the renderer needs
    // none), and the renderer on it. Without WebGL the page says so and the game runs undrawn.
    void makeContext() {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.alpha = EM_FALSE;
        attrs.depth = EM_FALSE;
        attrs.stencil = EM_FALSE;
        attrs.antialias = EM_FALSE;
        attrs.premultipliedAlpha = EM_TRUE;
        attrs.preserveDrawingBuffer = options_.keepDrawingBuffer ? EM_TRUE : EM_FALSE;
        attrs.majorVersion = 1;
        attrs.minorVersion = 0;
        attrs.failIfMajorPerformanceCaveat = EM_FALSE;
        context_ = emscripten_webgl_create_context(options_.canvas.c_str(), &attrs);
        if (context_ <= 0 || emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS) {
            ENGINE_ERROR("this browser cannot draw the game: no WebGL on the page's canvas");
            EM_ASM({ if (Module.gameUnsupported) Module.gameUnsupported(); });
            context_ = 0;
            return;
        }
        fillWebGlApi(gl_);
        Gles2Renderer::Options ro;
        ro.partialRedraw = options_.partialRedraw;
        renderer_ = std::make_unique<Gles2Renderer>(gl_, webPageDecoder(), ro);
        // The browser may take the context away (too many on the machine, a GPU reset) and hand it
        // back later: the renderer makes its objects again then. Taking the event (preventDefault)
        // is what asks the browser for it back.
        auto lost = [](int, const void*, void* self) -> EM_BOOL {
            static_cast<BrowserLoop*>(self)->contextLost();
            return EM_TRUE;
        };
        auto restored = [](int, const void*, void* self) -> EM_BOOL {
            static_cast<BrowserLoop*>(self)->contextRestored();
            return EM_TRUE;
        };
        emscripten_set_webglcontextlost_callback(options_.canvas.c_str(), this, EM_FALSE, lost);
        emscripten_set_webglcontextrestored_callback(options_.canvas.c_str(), this, EM_FALSE, restored);
    }

    void contextLost() {
        if (lost_) return;
        lost_ = true;
        if (renderer_) renderer_->contextLost();
        ENGINE_INFO("the page's WebGL context was lost; drawing again once the browser gives it back");
        engine_web_context_event(1);
    }

    void contextRestored() {
        lost_ = false;
        if (context_) emscripten_webgl_make_context_current(context_);
        ENGINE_INFO("the page's WebGL context is back");
        engine_web_context_event(0);
    }

    // Draws `list` on the canvas: the picture in its 3:4 rectangle, the backdrop around it. True
    // when the canvas now holds it.
    bool draw(const DrawList& list) {
        if (!renderer_ || lost_ || picture_.empty()) return false;
        const bool bands = !(picture_.x == 0 && picture_.y == 0 && picture_.w == canvasW_ && picture_.h == canvasH_);
        if (bands) updateBackdrop();
        Gles2Renderer::Output out;
        out.width = canvasW_;
        out.height = canvasH_;
        out.picture = picture_;
        out.around = bands ? &backdrop_ : nullptr;
        // Without preserveDrawingBuffer the browser hands out a cleared buffer after each frame it
        // shows: the frame is kept in the renderer's texture and copied whole.
        out.keepsContents = options_.keepDrawingBuffer;
        const BatchTarget target{picture_.w, picture_.h, pictureShape()};
        return renderer_->render(list, target, out);
    }

    // The frame of `list` as the canvas shows it (the picture's own pixels), written to `path`.
    bool capture(const DrawList& list, const std::string& path) {
        if (!renderer_ || lost_ || picture_.empty()) return false;
        draw(list);
        RgbaPixels px;
        if (!renderer_->readPixels(px.rgba, px.width, px.height)) return false;
        std::string why;
        if (!writePng(path, px, &why)) {
            ENGINE_WARN("cannot write the screen capture %s: %s", path.c_str(), why.c_str());
            return false;
        }
        return true;
    }

    Gles2Renderer* renderer() { return renderer_.get(); }

private:
    Size pictureShape() const {
        const Stage& stage = engine::stage();
        return stage.getView() ? stage.getView()->getDesignResolutionSize() : stage.getDesignSize();
    }

    // The bands around the picture, made again when the canvas or the picture changes size.
    void updateBackdrop() {
        if (canvasW_ == backdropW_ && canvasH_ == backdropH_ && picture_ == backdropFor_) return;
        backdropW_ = canvasW_;
        backdropH_ = canvasH_;
        backdropFor_ = picture_;
        const Backdrop& b = options_.backdrop;
        const Image* tile = b.image.empty() ? nullptr : engine::images().get(b.image);
        const float density = static_cast<float>(emscripten_get_device_pixel_ratio());
        buildBackdrop(backdrop_, canvasW_, canvasH_, picture_, b, tile, density > 0 ? density : 1.0f);
    }

    void updateCanvas() {
        const int w = engine_web_canvas_width(), h = engine_web_canvas_height();
        if (w == canvasW_ && h == canvasH_) return;
        canvasW_ = w;
        canvasH_ = h;
        Stage& stage = engine::stage();
        picture_ = letterbox(w, h, pictureShape());
        input_.setCanvas(w, h);
        input_.setPicture(picture_);
        if (View* view = stage.getView()) view->setFrameSize({float(picture_.w), float(picture_.h)});
    }

    // Anything of the kept folder written since the last look (a flush of the store, a file the
    // game keeps beside it): into IndexedDB with it.
    void saveIfChanged() {
        if (!options_.dataDir.empty()) engine_web_save_if_changed();
    }

    Application& app_;
    BrowserOptions options_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    GlesApi gl_;
    std::unique_ptr<Gles2Renderer> renderer_;
    bool lost_ = false;
    DrawList backdrop_;
    int backdropW_ = -1, backdropH_ = -1;
    PixelRect backdropFor_;
    WebAudioBackend* audio_ = nullptr;   // owned by the audio engine
    PointerInput input_;
    FixedSteps steps_;
    PixelRect picture_;
    int canvasW_ = -1, canvasH_ = -1;
    bool launched_ = false;
    bool hidden_ = false;
};

// ---- entry points

void runBrowser(Application& app, const BrowserOptions& options) {
    // It lives as long as the page: the browser calls it until the page is closed.
    auto* loop = new BrowserLoop(app, options);
    loop->start();
}

void afterBrowserSave(std::function<void()> then) {
    auto* fn = new std::function<void()>(std::move(then));
    engine_web_after_save(
        [](void* arg) {
            std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(arg));
            if (*f) (*f)();
        },
        fn);
}

void leavePage() { engine_web_leave(); }

std::unique_ptr<UrlOpener> makeNewTabUrlOpener() { return std::make_unique<NewTabUrlOpener>(); }

namespace {

// The frame as the canvas shows it, read back from the renderer.
class CanvasCapturer : public FrameCapturer {
public:
    bool capture(const DrawList& list, const std::string& path) override {
        return gLoop && gLoop->capture(list, path);
    }
};

}  // namespace

std::unique_ptr<FrameCapturer> makeCanvasCapturer() { return std::make_unique<CanvasCapturer>(); }

std::unique_ptr<AudioBackend> makeWebAudio() {
    if (!engine_web_audio_init()) return std::make_unique<NullAudioBackend>();
    return std::make_unique<WebAudioBackend>(std::make_unique<PageAudio>(), pageSeconds);
}

}  // namespace engine

// ---- callbacks from the page (engine_web.js), with the loop engine_web_listen was given

extern "C" {

EMSCRIPTEN_KEEPALIVE void engine_web_on_folder(void* loop, int ok) {
    static_cast<engine::BrowserLoop*>(loop)->folderLoaded(ok != 0);
}

EMSCRIPTEN_KEEPALIVE void engine_web_on_pointer(void* loop, int phase, int finger, int id, float x, float y) {
    static_cast<engine::BrowserLoop*>(loop)->pointer(phase, finger != 0, id, x, y);
}

EMSCRIPTEN_KEEPALIVE void engine_web_on_key(void* loop, int code, int pressed) {
    static_cast<engine::BrowserLoop*>(loop)->key(code, pressed != 0);
}

EMSCRIPTEN_KEEPALIVE void engine_web_on_back(void* loop) { static_cast<engine::BrowserLoop*>(loop)->back(); }

EMSCRIPTEN_KEEPALIVE void engine_web_on_step(void* loop, int steps) {
    static_cast<engine::BrowserLoop*>(loop)->stepAsked(steps);
}

EMSCRIPTEN_KEEPALIVE void engine_web_on_visibility(void* loop, int shown) {
    static_cast<engine::BrowserLoop*>(loop)->visibility(shown != 0);
}

}  // extern "C"
