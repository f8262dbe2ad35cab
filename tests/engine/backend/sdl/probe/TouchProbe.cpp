// TouchProbe - the desktop main loop around a scene that prints what reaches it, for the window
// tests under Xvfb. One line per event on stdout:
//   "size W H"                  the view's frame size (the picture's rectangle in drawable pixels),
//                               at the first frame and on change
//   "place X Y"                 where the window's inside is on the screen, as SDL has heard from the
//                               window manager, at the first frame and on change
//   "touch began|moved|ended ID X Y"   each touch of an all-at-once event, in design coordinates
//   "key pressed|released CODE"        key codes as the engine numbers them
//   "background" / "foreground"        the application hooks
// It ends by itself after 18,000 frames (five minutes or more), in case nobody closes it.
//
// Options (for the window's shape, memory and icon):
//   --size W H          the first window's size (default 576 x 768; 0 0: sized to the screen)
//   --placement FILE    remember the window in FILE
//   --picture FILE      show the PNG FILE stretched over the design space
//   --backdrop FILE     tile the PNG FILE around the picture (colour 40, 60, 200 under it; no shadow)
//   --icon FILE         the window's icon
//   --stretch           no letterbox

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/backend/sdl/Desktop.h"
#include "engine/core/Application.h"
#include "engine/core/Context.h"
#include "engine/core/Layer.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"

using namespace engine;

namespace {

// The desktop loop's one window (SDL numbers windows from 1; the loop keeps its handle to itself).
SDL_Window* theWindow() {
    for (Uint32 id = 1; id < 16; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

const char* phaseName(TouchPhase p) {
    switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

class ProbeApp : public Application {
public:
    std::string picture;

    bool applicationDidFinishLaunching() override {
        Stage& stage = engine::stage();
        if (!stage.getView()) stage.createView();
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        if (!picture.empty()) {
            Sprite* s = Sprite::create(picture);
            const Size size = s->getContentSize();
            s->setAnchorPoint({0, 0});
            if (size.width > 0 && size.height > 0) s->setScale(768 / size.width, 1024 / size.height);
            layer->addChild(s);
        }
        auto* touches = EventListenerTouchAllAtOnce::create();
        auto print = [](TouchPhase phase) {
            return [phase](const std::vector<Touch*>& ts, Event*) {
                for (Touch* t : ts)
                    std::printf("touch %s %d %.2f %.2f\n", phaseName(phase), t->getId(), t->getLocation().x,
                                t->getLocation().y);
            };
        };
        touches->onTouchesBegan = print(TouchPhase::Began);
        touches->onTouchesMoved = print(TouchPhase::Moved);
        touches->onTouchesEnded = print(TouchPhase::Ended);
        stage.dispatcher().addEventListenerWithSceneGraphPriority(touches, layer);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [](KeyCode k, Event*) { std::printf("key pressed %d\n", int(k)); };
        keys->onKeyReleased = [](KeyCode k, Event*) { std::printf("key released %d\n", int(k)); };
        stage.dispatcher().addEventListenerWithSceneGraphPriority(keys, layer);
        stage.scenes().runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { std::printf("background\n"); }
    void applicationWillEnterForeground() override { std::printf("foreground\n"); }
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Context context({.designSize = {768, 1024}, .title = "Veltroma"});   // the window the tests look for
    ProbeApp app;
    DesktopOptions options;
    options.audio = false;
    options.windowWidth = 576;
    options.windowHeight = 768;
    options.backdrop.colour = {40, 60, 200, 255};
    options.backdrop.shadow.a = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--size") {
            options.windowWidth = std::atoi(next().c_str());
            options.windowHeight = std::atoi(next().c_str());
        } else if (a == "--placement") {
            options.placementFile = next();
        } else if (a == "--picture") {
            app.picture = next();
        } else if (a == "--backdrop") {
            options.backdrop.image = next();
        } else if (a == "--icon") {
            options.icon = next();
        } else if (a == "--stretch") {
            options.stretch = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    Size last;
    int frames = 0, lastX = -1, lastY = -1;
    options.afterFrame = [&] {
        Size now = engine::stage().getView()->getFrameSize();
        if (!(now == last)) std::printf("size %.0f %.0f\n", now.width, now.height);
        last = now;
        int x = 0, y = 0;
        if (SDL_Window* w = theWindow()) SDL_GetWindowPosition(w, &x, &y);
        if (x != lastX || y != lastY) std::printf("place %d %d\n", x, y);
        lastX = x, lastY = y;
        return ++frames < 300 * 60;
    };
    int rc = runDesktop(app, options);
    std::printf("exit %d\n", rc);
    return rc;
}
