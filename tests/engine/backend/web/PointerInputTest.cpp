// The page's pointers and keys to the stage: the picture's place in the canvas, mouse and fingers,
// what goes down on the backdrop, batching between frames.
#include "tests/engine/core/EngineFixture.h"

#include "engine/backend/web/PointerInput.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// What the running scene's all-at-once listener and keyboard listener saw, one line per event:
// "began 1@384,512 2@0,0", "key 6 down".
class PointerInputTest : public engine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        engine::stage().scenes().runWithScene(scene);
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& ts, Event*) {
                std::string line = phase;
                for (Touch* t : ts) {
                    const Vec2 p = t->getLocationInView();
                    line += " " + std::to_string(t->getId()) + "@" + std::to_string(std::lround(p.x)) + "," +
                            std::to_string(std::lround(p.y));
                }
                seen.push_back(line);
            };
        };
        auto* touches = EventListenerTouchAllAtOnce::create();
        touches->onTouchesBegan = record("began");
        touches->onTouchesMoved = record("moved");
        touches->onTouchesEnded = record("ended");
        touches->onTouchesCancelled = record("cancelled");
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(touches, layer);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](KeyCode k, Event*) { seen.push_back("key " + std::to_string(int(k)) + " down"); };
        keys->onKeyReleased = [this](KeyCode k, Event*) { seen.push_back("key " + std::to_string(int(k)) + " up"); };
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(keys, layer);
        step();
        // A canvas of 1000 x 1000 pixels shows the 768 x 1024 picture as 750 x 1000 at x = 125.
        canvas(1000, 1000);
    }
    void canvas(int w, int h) {
        input.setCanvas(w, h);
        const PixelRect picture = letterbox(w, h, {768, 1024});
        input.setPicture(picture);
        engine::stage().getView()->setFrameSize({float(picture.w), float(picture.h)});
    }
    void frame() {
        input.flush(engine::stage());
        step();
    }
    void mouse(TouchPhase phase, float x, float y) {
        input.pointer(phase, PointerInput::Kind::Mouse, 1, x, y, engine::stage());
    }
    void finger(TouchPhase phase, int id, float x, float y) {
        input.pointer(phase, PointerInput::Kind::Finger, id, x, y, engine::stage());
    }

    PointerInput input;
    std::vector<std::string> seen;
};

TEST_F(PointerInputTest, CanvasPixelsLandOnTheLetterboxedPicture) {
    mouse(TouchPhase::Began, 125 + 375, 500);   // the picture's centre
    frame();
    mouse(TouchPhase::Moved, 125, 0);           // its top-left corner
    frame();
    mouse(TouchPhase::Ended, 125 + 750, 1000);  // its bottom-right corner
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 0@384,512", "moved 0@0,0", "ended 0@768,1024"}));

    // A wide canvas puts the bands at the sides, a tall one above and below.
    seen.clear();
    canvas(600, 1600);   // picture 600 x 800 at y = 400
    finger(TouchPhase::Began, 41, 300, 400 + 400);
    finger(TouchPhase::Ended, 41, 300, 400 + 400);
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1@384,512", "ended 1@384,512"}));
}

TEST_F(PointerInputTest, APointerDownOnTheBackdropIsNoTouchAndADragOffThePictureStaysOnItsEdge) {
    mouse(TouchPhase::Began, 50, 500);   // in the left band
    mouse(TouchPhase::Moved, 500, 500);
    mouse(TouchPhase::Ended, 500, 500);
    frame();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(input.pointersDown(), 0u);

    finger(TouchPhase::Began, 3, 500, 500);
    frame();
    finger(TouchPhase::Moved, 3, -40, 1200);   // far off the canvas, with the pointer captured
    frame();
    finger(TouchPhase::Cancelled, 3, -40, 1200);
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1@384,512", "moved 1@0,1024", "cancelled 1@0,1024"}));
    EXPECT_EQ(input.pointersDown(), 0u);
}

TEST_F(PointerInputTest, FingersAreTouchesOfTheirOwnAndTheMouseIsTouchZero) {
    finger(TouchPhase::Began, 17, 200, 100);
    finger(TouchPhase::Began, 9, 300, 100);
    mouse(TouchPhase::Moved, 300, 300);     // a mouse with no button down: nothing
    frame();
    finger(TouchPhase::Moved, 17, 210, 100);
    finger(TouchPhase::Moved, 9, 310, 100);
    finger(TouchPhase::Moved, 17, 220, 100);   // the same finger twice: a second event
    frame();
    finger(TouchPhase::Ended, 17, 220, 100);
    finger(TouchPhase::Began, 5, 400, 100);    // takes the id that was freed
    mouse(TouchPhase::Began, 500, 100);
    mouse(TouchPhase::Began, 500, 100);        // a second press of a mouse already down: nothing
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "began 1@77,102 2@179,102",
                        "moved 1@87,102 2@189,102",
                        "moved 1@97,102",
                        "ended 1@97,102",
                        "began 1@282,102 0@384,102",
                    }));
    EXPECT_EQ(input.pointersDown(), 3u);
}

TEST_F(PointerInputTest, KeysKeepTheirPlaceAmongTheTouches) {
    finger(TouchPhase::Began, 1, 500, 500);
    input.key(KeyCode::Back, true, engine::stage());
    input.key(KeyCode::Back, false, engine::stage());
    finger(TouchPhase::Ended, 1, 500, 500);
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 1@384,512", "key 6 down", "key 6 up", "ended 1@384,512"}));
}

}  // namespace
