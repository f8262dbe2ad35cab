// SDL events to stage input: the mouse and fingers as touches in design coordinates (high-DPI and
// stretched windows), several fingers in one event, keys, and window events to driver actions.
#include <SDL.h>

#include "SdlFixture.h"
#include "engine/backend/sdl/SdlInput.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// One entry per listener call: seen.size() counts events, while touches.size() counts the fingers
// that came together in one of them.
struct Seen {
    TouchPhase phase;
    std::vector<std::pair<int, Vec2>> touches;   // id, GL location
};

// Feeds hand-made SDL events straight to SdlInput, with no SDL window or event queue, and records
// what the listeners of a running scene receive. A test calls window() first, then send() for the
// events and frame() to let the stage deliver them, and then reads seen or keysSeen.
class InputTest : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        // window() sets the frame size on this view, so it has to exist before a test body runs.
        engine::stage().createView();
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        auto* touches = EventListenerTouchAllAtOnce::create();
        // Builds one handler per phase. The inner lambda holds phase by value, because it is
        // called long after record has returned.
        auto record = [this](TouchPhase phase) {
            return [this, phase](const std::vector<Touch*>& ts, Event*) {
                Seen s{phase, {}};
                // Ids and locations are copied out during the call, so the checks do not depend on
                // the Touch objects afterwards.
                for (Touch* t : ts) s.touches.emplace_back(t->getId(), t->getLocation());
                seen.push_back(s);
            };
        };
        touches->onTouchesBegan = record(TouchPhase::Began);
        touches->onTouchesMoved = record(TouchPhase::Moved);
        touches->onTouchesEnded = record(TouchPhase::Ended);
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(touches, layer);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode k, Event*) { keysSeen.emplace_back(k, true); };
        keys->onKeyReleased = [this](KeyCode k, Event*) { keysSeen.emplace_back(k, false); };
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(keys, layer);
        engine::stage().scenes().runWithScene(scene);
    }
    // A window of w x h coordinates whose drawable has dw x dh pixels.
    void window(int w, int h, int dw, int dh) {
        // The two sizes serve two steps: the input turns window coordinates into pixels, and the
        // view relates its pixels to the 768 x 1024 design. Both must describe the same drawable,
        // or touches land off target.
        input.setSizes(w, h, dw, dh);
        engine::stage().getView()->setFrameSize({float(dw), float(dh)});
    }
    SdlInput::Action send(const SDL_Event& e) { return input.handle(e, engine::stage()); }
    void frame() {
        // Flushed before the step, so that the touches sent since the last frame belong to this
        // one and fingers that moved together can share an event.
        input.flush(engine::stage());
        engine::stage().step(1.0f / 60);
    }
    // SDL_Event is a union, so the type decides which member is filled. The button argument has no
    // effect on a motion event.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = button;
            e.button.which = which;
        }
        return e;
    }
    // Finger positions are fractions of the window from 0 to 1, with y downwards, unlike the
    // mouse's window coordinates.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // A repeat other than 0 marks a key-down that comes from the key being held.
    static SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode code = SDL_SCANCODE_UNKNOWN, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        return e;
    }
    static void expectAt(Vec2 got, Vec2 want) {
        EXPECT_NEAR(got.x, want.x, 0.01) << "x";
        EXPECT_NEAR(got.y, want.y, 0.01) << "y";
    }

    // Made anew for each test along with the fixture, so no button, finger or background state
    // carries over.
    SdlInput input;
    std::vector<Seen> seen;
    std::vector<std::pair<KeyCode, bool>> keysSeen;
};

}  // namespace

TEST_F(InputTest, MouseIsTouchZeroInDesignCoordinatesOnAHighDpiWindow) {
    window(576, 768, 1152, 1536);   // two pixels per coordinate
    send(mouse(SDL_MOUSEMOTION, 10, 10));   // no button: no touch
    send(mouse(SDL_MOUSEBUTTONDOWN, 288, 192));
    send(mouse(SDL_MOUSEMOTION, 144, 576));
    send(mouse(SDL_MOUSEBUTTONUP, 144, 576));
    // A whole press, drag and release within one frame still arrives as three separate events, in
    // order.
    frame();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    EXPECT_EQ(seen[1].phase, TouchPhase::Moved);
    EXPECT_EQ(seen[2].phase, TouchPhase::Ended);
    for (auto& s : seen) {
        ASSERT_EQ(s.touches.size(), 1u);
        EXPECT_EQ(s.touches[0].first, 0);
    }
    // (288, 192) is pixel (576, 384) of 1152 x 1536: half across and a quarter down. Design y runs
    // upwards, so that is (384, 1024 - 256). The release at a quarter across and three quarters
    // down gives (192, 256).
    expectAt(seen[0].touches[0].second, {384, 768});
    expectAt(seen[2].touches[0].second, {192, 256});
}

TEST_F(InputTest, StretchedWindowMapsXAndYIndependently) {
    window(900, 600, 900, 600);
    send(mouse(SDL_MOUSEBUTTONDOWN, 450, 150));
    send(mouse(SDL_MOUSEBUTTONUP, 900, 600));
    frame();
    ASSERT_EQ(seen.size(), 2u);
    // 450 of 900 is half of 768, and 150 of 600 is a quarter down from 1024. One common scale for
    // both axes could not give both results. The far corner (900, 600) maps to the design's edge,
    // (768, 0).
    expectAt(seen[0].touches[0].second, {384, 768});
    expectAt(seen[1].touches[0].second, {768, 0});
}

TEST_F(InputTest, LetterboxedPictureTakesTouchesOnlyOnItselfAndKeepsDragsOnItsEdge) {
    // A 900 x 600 window on a high-DPI screen (1800 x 1200 pixels) shows the 3:4 picture in the
    // 900 x 1200 pixels from x = 450: the bands left and right are the backdrop.
    window(900, 600, 1800, 1200);
    // Given in drawable pixels, not window coordinates. The frame size set next replaces the full
    // 1800 x 1200 that window() gave the view, so these two lines must follow that call.
    input.setPicture({450, 0, 900, 1200});
    engine::stage().getView()->setFrameSize({900, 1200});
    // On the backdrop: no touch at all, neither the press nor what follows it.
    send(mouse(SDL_MOUSEBUTTONDOWN, 100, 300));
    // This point is pixel (900, 600), well inside the picture, but the press at pixel x = 200 was
    // on the left band, so the drag belongs to no touch.
    send(mouse(SDL_MOUSEMOTION, 450, 300));
    send(mouse(SDL_MOUSEBUTTONUP, 450, 300));
    // 0.95 of 1800 is pixel x = 1710, beyond the picture's right edge at 450 + 900 = 1350.
    send(finger(SDL_FINGERDOWN, 7, 0.95f, 0.5f));
    send(finger(SDL_FINGERUP, 7, 0.95f, 0.5f));
    frame();
    EXPECT_TRUE(seen.empty());
    // A refused press must not count as held either, or later motion would be taken for a drag.
    EXPECT_FALSE(input.mouseDown());
    EXPECT_EQ(input.fingersDown(), 0u);

    // On the picture: design points through its own rectangle; a drag out of it stays on its edge.
    send(mouse(SDL_MOUSEBUTTONDOWN, 337, 150));     // pixel (674, 300): a quarter across, a quarter down
    send(mouse(SDL_MOUSEMOTION, 10, 700));           // far off to the lower left
    send(mouse(SDL_MOUSEBUTTONUP, 890, 5));          // the upper right band
    send(finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f));
    frame();
    ASSERT_EQ(seen.size(), 4u);
    // Pixel 674 is 224 into the picture, and 224 / 900 x 768 = 191.15. Pixel y 300 of 1200 is a
    // quarter down, hence 768.
    expectAt(seen[0].touches[0].second, {191.15f, 768});
    // The drag went to pixel (20, 1400) and is held at the picture's lower left corner, (450,
    // 1200).
    expectAt(seen[1].touches[0].second, {0, 0});
    // The release at pixel (1780, 10) has its x held at 1350, the right edge, while y lies within
    // the picture and is kept: 10 of 1200 pixels below the top.
    expectAt(seen[2].touches[0].second, {768, 1024 - 10 * 1024 / 1200.0f});
    // Id 0 is the mouse's, so fingers count from 1. Finger 7, refused on the backdrop, has used up
    // no id.
    EXPECT_EQ(seen[3].touches[0].first, 1);
    expectAt(seen[3].touches[0].second, {384, 512});
}

TEST_F(InputTest, OnlyTheRealLeftButtonTouches) {
    window(768, 1024, 768, 1024);
    send(mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_RIGHT));
    send(mouse(SDL_MOUSEBUTTONUP, 100, 100, SDL_BUTTON_RIGHT));
    // What SDL makes up from a finger: the finger itself is the touch.
    send(mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    // Counting these would report one finger twice, as touch 0 and under its own id.
    send(mouse(SDL_MOUSEBUTTONUP, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    frame();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(input.mouseDown());
}

TEST_F(InputTest, FingersTogetherAreOneEventWithSeveralTouches) {
    window(576, 768, 1152, 1536);
    send(finger(SDL_FINGERDOWN, 501, 0.25f, 0.25f));
    send(finger(SDL_FINGERDOWN, 502, 0.75f, 0.5f));
    frame();
    // Two different fingers move in a row and can share one event. An event holds a finger once,
    // so the third motion, of 501 again, needs an event of its own.
    send(finger(SDL_FINGERMOTION, 501, 0.5f, 0.5f));
    send(finger(SDL_FINGERMOTION, 502, 0.5f, 0.75f));
    send(finger(SDL_FINGERMOTION, 501, 0.5f, 1.0f));   // the same finger again: a second event
    frame();
    send(finger(SDL_FINGERUP, 501, 0.5f, 1.0f));
    frame();
    send(finger(SDL_FINGERDOWN, 503, 0.0f, 0.0f));   // gets the lowest free id again
    frame();

    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    // ASSERT on the sizes, because the lines after it index into the list.
    ASSERT_EQ(seen[0].touches.size(), 2u);
    EXPECT_EQ(seen[0].touches[0].first, 1);
    EXPECT_EQ(seen[0].touches[1].first, 2);
    // A quarter across and down gives (192, 768); three quarters across and half down gives (576,
    // 512).
    expectAt(seen[0].touches[0].second, {192, 768});
    expectAt(seen[0].touches[1].second, {576, 512});
    EXPECT_EQ(seen[1].phase, TouchPhase::Moved);
    EXPECT_EQ(seen[1].touches.size(), 2u);
    EXPECT_EQ(seen[2].phase, TouchPhase::Moved);
    ASSERT_EQ(seen[2].touches.size(), 1u);
    expectAt(seen[2].touches[0].second, {384, 0});
    EXPECT_EQ(seen[3].phase, TouchPhase::Ended);
    // Finger 502 is still down but has not changed, so the end event carries 501 alone.
    ASSERT_EQ(seen[3].touches.size(), 1u);
    EXPECT_EQ(seen[3].touches[0].first, 1);
    EXPECT_EQ(seen[4].phase, TouchPhase::Began);
    // Lifting 501 freed id 1 while 502 keeps id 2, so 503 becomes 1. SDL's own finger ids do not
    // reach the listeners.
    EXPECT_EQ(seen[4].touches[0].first, 1);
    // 502 and 503 are still held.
    EXPECT_EQ(input.fingersDown(), 2u);
}

TEST_F(InputTest, KeysBecomeTheBackKeyBOrOtherAndF11IsTheDriversOwn) {
    struct {
        SDL_Keycode sym;
        SDL_Scancode code;
        KeyCode want;
    } cases[] = {
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KeyCode::Back},
        {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, KeyCode::Back},
        {SDLK_b, SDL_SCANCODE_B, KeyCode::B},
        {SDLK_x, SDL_SCANCODE_X, KeyCode::Other},
    };
    for (auto& c : cases) {
        // Emptied for each key, so that the size check below counts this key's events: three are
        // sent and two arrive, the repeat being dropped.
        keysSeen.clear();
        EXPECT_EQ(send(key(SDL_KEYDOWN, c.sym, c.code)), SdlInput::Action::None);
        send(key(SDL_KEYDOWN, c.sym, c.code, 1));   // auto-repeat: dropped
        send(key(SDL_KEYUP, c.sym, c.code));
        frame();
        ASSERT_EQ(keysSeen.size(), 2u) << int(c.want);
        EXPECT_EQ(keysSeen[0], std::make_pair(c.want, true));
        EXPECT_EQ(keysSeen[1], std::make_pair(c.want, false));
    }
    keysSeen.clear();
    // The action is the return value of handle(), known at once without a frame. The key-up gives
    // none, so one press toggles once.
    EXPECT_EQ(send(key(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11)), SdlInput::Action::ToggleFullscreen);
    EXPECT_EQ(send(key(SDL_KEYUP, SDLK_F11, SDL_SCANCODE_F11)), SdlInput::Action::None);
    frame();
    // Neither half of F11 reaches the stage, not even as KeyCode::Other.
    EXPECT_TRUE(keysSeen.empty());
}

TEST_F(InputTest, WindowAndAppEventsBecomeDriverActions) {
    auto windowEvent = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    auto plain = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    // The rows form one sequence through the same SdlInput, so their order matters. Minimising has
    // already gone to the background, hence None for the app event after it; once restored, the
    // same app event gives Background again.
    struct {
        SDL_Event event;
        SdlInput::Action want;
    } cases[] = {
        // In order: each background and foreground hook once per change.
        {windowEvent(SDL_WINDOWEVENT_MINIMIZED), SdlInput::Action::Background},
        {plain(SDL_APP_WILLENTERBACKGROUND), SdlInput::Action::None},
        {windowEvent(SDL_WINDOWEVENT_RESTORED), SdlInput::Action::Foreground},
        {windowEvent(SDL_WINDOWEVENT_RESTORED), SdlInput::Action::None},
        {windowEvent(SDL_WINDOWEVENT_MAXIMIZED), SdlInput::Action::None},
        {plain(SDL_APP_WILLENTERBACKGROUND), SdlInput::Action::Background},
        {plain(SDL_APP_DIDENTERFOREGROUND), SdlInput::Action::Foreground},
        {plain(SDL_APP_DIDENTERFOREGROUND), SdlInput::Action::None},
        {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), SdlInput::Action::Resized},
        {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), SdlInput::Action::None},
        {plain(SDL_QUIT), SdlInput::Action::Quit},
    };
    int i = 0;
    // The returned action is what counts here, so no frame is run and nothing is asked of the
    // stage's listeners.
    for (auto& c : cases) EXPECT_EQ(send(c.event), c.want) << "event " << i++;
}
