// The scene skeleton: scale factors, touch reading and traces, the press pulse, keyed timers,
// scene replacement and the banner squeeze.
#include <cmath>

#include <gtest/gtest.h>

#include "core/GameContext.h"
#include "core/Globals.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/core/Sprite.h"
#include "support/DrawnFrame.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

// Small scenes for the skeleton's own behaviour (their class names show in the dump).
class ProbeLayer : public engine::Layer {
public:
    static engine::Scene* createScene() { return createSceneWith<ProbeLayer>(); }
    bool init() override {
        if (!engine::Layer::init()) return false;
        keypad_listener = addBackKeyListener(this);
        // From here on the touch handlers below run for this layer, and they keep what
        // touchPoint() made of the event.
        addTouchListener(this);
        return true;
    }
    void onTouchesBegan(const std::vector<engine::Touch*>& t, engine::Event*) override {
        began.push_back(touchPoint(this, t, first));
    }
    void onTouchesMoved(const std::vector<engine::Touch*>& t, engine::Event*) override {
        // Moves leave a trace in the log but are not recorded in a list.
        traceTouchMoved(touchPoint(this, t, first));
    }
    void onTouchesEnded(const std::vector<engine::Touch*>& t, engine::Event*) override {
        engine::Vec2 p = touchPoint(this, t, first);
        // The same point is recorded and traced, so a test can check the position and its printed
        // form separately.
        ended.push_back(p);
        traceTouchEndedScreen(p);
    }
    void onKeyReleased(engine::KeyCode key, engine::Event*) override { keys.push_back(key); }

    // Handed to touchPoint() by the three touch handlers: false reads the last touch of the event,
    // true the first. A test can flip it between two events.
    bool first = false;
    std::vector<engine::Vec2> began, ended;
    std::vector<engine::KeyCode> keys;
};

// A full-screen picture, so that the frame shows where the scene is drawn.
class OtherLayer : public engine::Layer {
public:
    static engine::Scene* createScene() { return createSceneWith<OtherLayer>(); }
    bool init() override {
        if (!engine::Layer::init()) return false;
        engine::Sprite* bg = engine::Sprite::create("PlayArea_bg.png");
        // The middle of the 768 x 1024 design. With the two scale factors the picture fills the
        // screen, so its lower edge in a drawn frame is the lower edge of the scene.
        bg->setPosition(designPos(384, 512));
        bg->setScale(POSX(), POSY());
        addChild(bg);
        return true;
    }
};

// The two factories treat this failure differently: createLayer() gives null, while
// createSceneWith() still gives a scene, but without children. A caller of the second cannot
// detect the failure by a null check.
class FailingLayer : public engine::Layer {
public:
    bool init() override { return false; }
};

namespace {

// A screen size and the factors expected for it. The design is 768 x 1024 in portrait and 1024 x
// 768 in landscape.
struct ScreenCase {
    engine::Size screen;
    float posx, posy;
};

TEST(Skeleton, ScaleFactorsFollowScreenSize) {
    // 384 x 1024 gives 384/768 = 0.5 and 1024/1024 = 1. 2048 x 1536 is wider than high, so it is
    // measured against the landscape design: 2048/1024 = 2 and 1536/768 = 2.
    const ScreenCase cases[] = {
        {{768, 1024}, 1, 1}, {{1024, 768}, 1, 1}, {{1536, 2048}, 2, 2}, {{384, 1024}, 0.5f, 1}, {{2048, 1536}, 2, 2},
        {{1024, 1024}, 1, 1.0f * 1024 / 768},   // square counts as landscape
    };
    GameContext game;   // the variables of a new process
    for (const auto& c : cases) {
        // The factors are worked out from this value at the time of the call, so changing it is
        // enough and no set-up step follows.
        globals().screenSize = c.screen;
        EXPECT_FLOAT_EQ(POSX(), c.posx) << c.screen.width << "x" << c.screen.height;
        EXPECT_FLOAT_EQ(POSY(), c.posy) << c.screen.width << "x" << c.screen.height;
        // The mean of the two factors: 0.75 for the 384 x 1024 screen, where designPos(10, 20) is
        // (5, 20).
        EXPECT_FLOAT_EQ(designScale(), (c.posx + c.posy) / 2);
        EXPECT_EQ(designPos(10, 20), (engine::Vec2{10 * c.posx, 20 * c.posy}));
    }
}

TEST(Skeleton, FactoryReturnsNullWhenTheBuildFails) {
    GameHarness h;
    EXPECT_EQ(createLayer<FailingLayer>(), nullptr);
    engine::Scene* s = createSceneWith<FailingLayer>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->getChildren().empty());
}

TEST(Skeleton, SceneHasTheLayerAsOnlyChildAndScalesAboutItsTop) {
    GameHarness h;
    auto* layer = h.start<ProbeLayer>();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(h.scene()->getChildren().size(), 1u);
    // The anchor is the middle of the top edge, so a smaller vertical scale pulls the bottom up
    // and leaves the top in place. The banner squeeze depends on this.
    EXPECT_EQ(h.scene()->getAnchorPoint(), (engine::Vec2{0.5f, 1.0f}));
    EXPECT_EQ(h.sceneName(), "ProbeLayer");
}

TEST(Skeleton, TouchReadsTheLastPointOrTheFirstWhenAsked) {
    GameHarness h;
    auto* layer = h.start<ProbeLayer>();
    h.touches(engine::TouchPhase::Began, {{10, 20}, {30, 40}, {500, 600}});
    // Lifts the three fingers, so that the second Began further down is a new set of touches.
    h.touches(engine::TouchPhase::Ended, {{10, 20}, {30, 40}, {500, 600}});
    // Three fingers in one event are a single call of the handler, which picks one point out of
    // them.
    ASSERT_EQ(layer->began.size(), 1u);
    EXPECT_NEAR(layer->began[0].x, 500, 0.01);
    EXPECT_NEAR(layer->began[0].y, 600, 0.01);
    layer->first = true;
    h.touches(engine::TouchPhase::Began, {{10, 20}, {30, 40}, {500, 600}});
    ASSERT_EQ(layer->began.size(), 2u);
    EXPECT_NEAR(layer->began[1].x, 10, 0.01);
    EXPECT_NEAR(layer->began[1].y, 20, 0.01);
}

TEST(Skeleton, TouchTracesUseTheGamesFormats) {
    GameHarness h;
    h.start<ProbeLayer>();
    h.down(100, 200);
    // Both values are rounded and padded to at least three places: 7.4 becomes "  7" and 1000.6
    // becomes "1001".
    h.move(7.4f, 1000.6f);
    h.up(123, 45);
    // Two lines for three touches, because the start of a touch is not traced.
    EXPECT_EQ(h.traces(), (std::vector<std::string>{"x=  7,y=1001", "Vec2(POSX*123,POSY* 45)"}));
    // Drops the two lines above, so that the next check sees one trace. The play area's format
    // puts the factor after the number instead of before it.
    engine::logger().clear();
    traceTouchEndedPlayArea({5, 678});
    EXPECT_EQ(h.traces(), (std::vector<std::string>{"Vec2(  5*POSX, 678*POSY)"}));
}

TEST(Skeleton, TouchPointIsInTheLayersSpaceUnderTheBannerSqueeze) {
    GameHarness h;
    auto* layer = h.start<ProbeLayer>();
    // A screen height y is now at 1024 - (1024 - y) / 0.5 in the layer: 1024 stays 1024 and 512
    // becomes 0. A point taken straight from the screen would give 512 for the second touch.
    h.scene()->setScaleY(0.5f);   // top half of the screen shows the whole layer
    h.down(384, 1024);
    h.down(384, 512);
    ASSERT_EQ(layer->began.size(), 2u);
    EXPECT_NEAR(layer->began[0].y, 1024, 0.01);
    EXPECT_NEAR(layer->began[1].y, 0, 0.01);
}

TEST(Skeleton, BackKeyReachesTheHandlerOnRelease) {
    GameHarness h;
    auto* layer = h.start<ProbeLayer>();
    h.backKey();
    EXPECT_EQ(layer->keys, (std::vector<engine::KeyCode>{engine::KeyCode::Back}));
    EXPECT_TRUE(isBackKey(engine::KeyCode::Back));
    EXPECT_FALSE(isBackKey(engine::KeyCode::Other));
    // The number itself is fixed here, so a new key placed before Back in the enum would fail this
    // line.
    EXPECT_EQ(static_cast<int>(engine::KeyCode::Back), 6);
}

TEST(Skeleton, PressPulseGoesToNinetyPercentAndBack) {
    GameHarness h;
    auto* layer = h.start<ProbeLayer>();
    auto* node = engine::Node::create();
    layer->addChild(node);
    node->setScale(designScale());
    node->runAction(pressPulse());
    // At 0.2 seconds the node is at its smallest with the action still running; another 0.2
    // seconds bring it back to its full scale and end the action.
    h.wait(0.2);
    EXPECT_NEAR(node->getScaleX(), 0.9f, 1e-4);
    EXPECT_NEAR(node->getScaleY(), 0.9f, 1e-4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    h.wait(0.2);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST(Skeleton, PendingKeyIsNotScheduledTwice) {
    GameHarness h;
    auto* layer = h.start<ProbeLayer>();
    int calls = 0;
    layer->scheduleOnce([&] { ++calls; }, 1.0f, "home_Effect");
    h.wait(0.5);
    // The first timer is still waiting under this key, so the call is ignored. Had it replaced the
    // first, calls would be 0 after one second; had both run, it would end at 101.
    layer->scheduleOnce([&] { calls += 100; }, 1.0f, "home_Effect");
    h.wait(0.5);
    EXPECT_EQ(calls, 1);
    // Long enough for the second timer to have fired if it had been taken on in any way.
    h.wait(2.0);
    EXPECT_EQ(calls, 1);
}

TEST(Skeleton, LaterReplacementInTheSameFrameWins) {
    GameHarness h;
    h.start<ProbeLayer>();
    scenario::replaceScene(OtherLayer::createScene(), 0.7f);
    scenario::replaceScene(ProbeLayer::createScene(), 1.0f);
    // Neither replacement takes effect before the next frame, which is why the second can still
    // override the first.
    h.frames(1);
    ASSERT_TRUE(h.inFade());
    EXPECT_EQ(h.sceneName(), "ProbeLayer");
    // The duration is checked too: the later request brings its own fade of 1.0, and nothing of
    // the 0.7 is left.
    EXPECT_EQ(h.dump()["transition"], (nlohmann::json{{"to", "ProbeLayer"}, {"duration", 1.0}}));
}

TEST(Skeleton, ReplacementWithoutFadeIsImmediate) {
    GameHarness h;
    h.start<ProbeLayer>();
    // A negative duration asks for no fade.
    scenario::replaceScene(OtherLayer::createScene(), -1);
    h.frames(1);
    EXPECT_FALSE(h.inFade());
    EXPECT_EQ(h.sceneName(), "OtherLayer");
}

// ---- the banner squeeze

struct SqueezeCase {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* what;
    std::optional<float> stored;   // "AdScaleRatio" at the replacement (nullopt: key absent)
    // The vertical scale the incoming scene must have, after missing and unusable ratios have been
    // replaced.
    float expected;
};

class BannerSqueeze : public ::testing::TestWithParam<SqueezeCase> {};

// The incoming scene is drawn squeezed from the moment it shows (the second half of the fade)
// to the end: its picture ends where the band begins, and nothing jumps when the fade is over.
TEST_P(BannerSqueeze, FadedInSceneTakesTheStoredRatio) {
    const SqueezeCase& c = GetParam();
    GameHarness h;
    DrawnFrame frame;
    ASSERT_TRUE(frame.ok());
    h.start<ProbeLayer>();
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 1.0f);   // the first scene is never rescaled
    if (c.stored)
        h.store().setFloat(store_keys::kAdScaleRatio, *c.stored);
    else
        h.store().clearInMemory();
    replaceScene(OtherLayer::createScene(), 1.0f);
    // The last pixel row of the picture: the scene's bottom edge at 1024 * (1 - ratio).
    const int bottom = static_cast<int>(std::lround(1024 * c.expected)) - 1;
    h.wait(0.55);   // the incoming scene shows from the middle of the fade on
    ASSERT_TRUE(h.inFade());
    // Ends with the fade; the limit of 30 frames keeps the loop finite if the fade does not end.
    for (int i = 0; i < 30 && h.inFade(); ++i) {
        frame.render();
        // Rows count from 0 at the top. For 0.914, 1024 * 0.914 = 935.936 rounds to 936 rows, the
        // last of which is 935; an unsqueezed picture ends at row 1023.
        EXPECT_NEAR(frame.pictureBottom(), bottom, 1) << "frame " << i << " of the fade's second half";
        h.frames(1);
    }
    h.frames(1);
    ASSERT_FALSE(h.inFade());
    ASSERT_EQ(h.sceneName(), "OtherLayer");
    frame.render();
    EXPECT_NEAR(frame.pictureBottom(), bottom, 1);
    EXPECT_FLOAT_EQ(h.scene()->getScaleX(), 1.0f);
    // The top edge stays at the top of the screen; the free band is at the bottom.
    engine::Rect box = scenario::worldBox(h.layer());
    // Here y grows upwards, unlike the pixel rows above. With 0.914 the box runs from 88.064 to
    // 1024, and the lowest 88 units are left free.
    EXPECT_NEAR(box.maxY(), 1024, 0.01);
    EXPECT_NEAR(box.minY(), 1024 - 1024 * c.expected, 0.01);
    EXPECT_NEAR(box.size.width, 768, 0.01);
    const auto tree = h.dump()["tree"];
    // The second number of a box in the dump is its lower edge, so the dump must show the squeeze
    // as well.
    EXPECT_NEAR(tree["children"][0]["box"][1].get<double>(), 1024 - 1024 * c.expected, 0.01);
}

// A ratio above 1 is held at 1, since the scene would otherwise reach past the bottom of the
// screen.
INSTANTIATE_TEST_SUITE_P(Ratios, BannerSqueeze,
                         ::testing::Values(SqueezeCase{"banner", 0.914f, 0.914f}, SqueezeCase{"full", 1.0f, 1.0f},
                                           SqueezeCase{"above_one", 1.2f, 1.0f},
                                           // A lost or broken value would flatten the scene away.
                                           SqueezeCase{"absent", std::nullopt, 1.0f},
                                           SqueezeCase{"zero", 0.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(BannerSqueezeRule, ImmediateReplacementIsSqueezedToo) {
    GameHarness h;
    h.start<ProbeLayer>();
    // Stored after the first scene has started, because the ratio is read when a scene is
    // replaced.
    h.store().setFloat(store_keys::kAdScaleRatio, 0.914f);
    scenario::replaceScene(OtherLayer::createScene(), -1);
    h.frames(1);
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 0.914f);
}

}  // namespace
