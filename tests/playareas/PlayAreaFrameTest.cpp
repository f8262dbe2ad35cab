// The frame the salon steps share: the Next button's reveal and tap rule, the touch lock, the back
// key against the settings panel's, and the departures of a step without a back key of its own.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "playareas/PlayAreaFrame.h"
#include "playareas/StepDriver.h"
#include "screens/Level_Screen.h"
#include "playareas/SettingPanel.h"

using engine::Vec2;

namespace {

class Step1Frame : public ::testing::Test {
protected:
    void SetUp() override {
        l = h.start<PlayArea_1>();
        ASSERT_NE(l, nullptr);
        d.l = l;
    }
    Vec2 nextAt() const { return scenario::centreOf(l->next_button); }
    // Plays the three tools and waits until Next shows.
    void untilNextShows() {
        d.playAllTools();
        h.wait(0.6);
        ASSERT_TRUE(l->next_button->isVisible());
    }

    GameHarness h;
    PlayArea_1* l = nullptr;
    Step1Driver d{h, nullptr};
};

TEST_F(Step1Frame, NextBeforeItsRevealIsJustAnotherTouch) {
    h.tap(nextAt().x, nextAt().y);
    EXPECT_EQ(h.effectsStarted("tap button.mp3"), 0);
    EXPECT_TRUE(l->touch_listener->isEnabled());
    EXPECT_FALSE(l->isScheduled("home_Effect"));
    // Even with the button forced visible: the rule is the running reveal, not the look.
    l->next_button->setVisible(true);
    h.tap(nextAt().x, nextAt().y);
    EXPECT_FALSE(l->isScheduled("home_Effect"));
    h.wait(3);
    EXPECT_EQ(h.sceneName(), "PlayArea_1");
}

TEST_F(Step1Frame, NextAfterItsRevealLocksTouchesForGoodAndLeadsToStepTwo) {
    untilNextShows();
    const int taps = h.effectsStarted("tap button.mp3");
    h.down(nextAt().x, nextAt().y);
    EXPECT_EQ(h.effectsStarted("tap button.mp3"), taps + 1);
    EXPECT_FALSE(l->touch_listener->isEnabled());
    EXPECT_FALSE(l->isScheduled("enableTouch"));
    EXPECT_TRUE(l->isScheduled("home_Effect"));
    // The press: one action (the pulse was stopped), up to 1.1 s and back in 0.6 s.
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1);
    h.wait(0.28);
    EXPECT_NEAR(l->next_button->getScale(), 1.1f, 0.02f);
    h.wait(0.35);
    EXPECT_FLOAT_EQ(l->next_button->getScale(), 1.0f);
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 0);
    // Touches stay off: a tap on Next again does nothing more.
    h.tap(nextAt().x, nextAt().y);
    EXPECT_EQ(h.effectsStarted("tap button.mp3"), taps + 1);

    h.wait(0.35);   // 1 s after the tap
    EXPECT_EQ(h.sceneName(), "PlayArea_2");
    EXPECT_TRUE(scenario::waitForSettled(h, 2.0));
    EXPECT_EQ(h.sceneName(), "PlayArea_2");
}

TEST_F(Step1Frame, ALockOfZeroNeverEnds) {
    l->Set_TouchOff(0);
    EXPECT_FALSE(l->isScheduled("enableTouch"));
    h.wait(60);
    EXPECT_FALSE(l->touch_listener->isEnabled());
    l->Set_TouchOff(0.25f);
    h.wait(0.3);
    EXPECT_TRUE(l->touch_listener->isEnabled());
}

// The back key leads to level selection from every state of the step, although the settings panel
// asks for the title screen in the same key press.
struct BackKeyCase {
    const char* state;
    std::function<void(GameHarness&, PlayArea_1*, Step1Driver&)> reach;
};

TEST(Step1BackKey, LeadsToLevelSelectionInEveryState) {
    const BackKeyCase cases[] = {
        {"just built", [](GameHarness&, PlayArea_1*, Step1Driver&) {}},
        {"idle after the keypad timer", [](GameHarness& h, PlayArea_1*, Step1Driver&) { h.wait(1.2); }},
        {"holding the clipper", [](GameHarness&, PlayArea_1*, Step1Driver& d) { d.pickUp(1); }},
        {"snipping",
         [](GameHarness&, PlayArea_1* l, Step1Driver& d) {
             d.pickUp(1);
             d.move(l->cut_points[5]);
         }},
        {"touch lock after a drop",
         [](GameHarness&, PlayArea_1*, Step1Driver& d) {
             d.pickUp(1);
             d.up({300, 300});
         }},
        {"spraying",
         [](GameHarness&, PlayArea_1*, Step1Driver& d) {
             d.finishClipper();
             d.pickUp(2);
             d.sprayMoves(5);
         }},
        {"finished, Next pulsing",
         [](GameHarness& h, PlayArea_1*, Step1Driver& d) {
             d.playAllTools();
             h.wait(1.0);
         }},
        {"leaving, Next tapped",
         [](GameHarness& h, PlayArea_1* l, Step1Driver& d) {
             d.playAllTools();
             h.wait(1.0);
             h.tap(scenario::centreOf(l->next_button));
         }},
    };
    for (const BackKeyCase& c : cases) {
        SCOPED_TRACE(c.state);
        GameHarness h;
        auto* l = h.start<PlayArea_1>();
        Step1Driver d{h, l};
        c.reach(h, l, d);
        ASSERT_EQ(h.sceneName(), "PlayArea_1");
        h.backKey();
        EXPECT_EQ(h.sceneName(), "Level_Screen");
        EXPECT_FALSE(l->keypadListener()->isEnabled());
        EXPECT_TRUE(scenario::waitForSettled(h, 3.0));
        EXPECT_EQ(h.sceneName(), "Level_Screen");
    }
}

TEST_F(Step1Frame, OtherKeysDoNothing) {
    engine::stage().input().queueKey(engine::KeyCode::B, true);
    engine::stage().input().queueKey(engine::KeyCode::B, false);
    h.frames(2);
    EXPECT_EQ(h.sceneName(), "PlayArea_1");
    EXPECT_TRUE(l->keypadListener()->isEnabled());
}

// After the Next tap the step keeps its timers while another fade takes it away: the pending move
// to the next step must not follow a back key or a level button used meanwhile.
TEST_F(Step1Frame, ABackKeyAfterTheNextTapIsNotUndoneByTheNextStep) {
    untilNextShows();
    h.tap(nextAt().x, nextAt().y);
    h.wait(0.5);
    h.backKey();   // a fade of 0.7 s, still running when "home_Effect" comes due
    h.wait(0.6);
    EXPECT_TRUE(scenario::waitForSettled(h, 3.0));
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

TEST_F(Step1Frame, TheLevelButtonAfterTheNextTapIsNotUndoneByTheNextStep) {
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.6);   // folded out; its buttons take taps
    untilNextShows();
    h.tap(nextAt().x, nextAt().y);
    ASSERT_TRUE(scenario::tapNode(h, "level_button"));   // the panel keeps working under the lock
    h.wait(3.0);
    EXPECT_TRUE(scenario::waitForSettled(h, 3.0));
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

// ---- a step without a back key or lock operations of its own, on the same frame

constexpr PlayAreaStyle kLastStepStyle{.ownBackKey = false,
                                       .firstTouch = true,
                                       .traceTouchEnd = false,
                                       .touchLockOperations = false,
                                       .nailColors = true};

class LastStepLike : public PlayAreaFrame {
public:
    static engine::Scene* createScene() { return createSceneWith<LastStepLike>(); }
    bool init() override {
        if (!initFrame(kLastStepStyle)) return false;
        addBottomPanel();
        addSettingPanel();
        return true;
    }
    void home_Effect() override { scenario::replaceScene(Level_Screen::createScene(), 1.0f); }
    std::vector<Vec2> began;

protected:
    void touchBeganAt(Vec2 p) override {
        if (tapNextButton(p)) return;
        began.push_back(p);
    }
};

TEST(FrameWithoutOwnBackKey, ReadsTheFirstTouchAndLeavesTheBackKeyToThePanel) {
    GameHarness h;
    auto* l = h.start<LastStepLike>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->keypadListener(), nullptr);
    EXPECT_EQ(l->nail_colors[7], kNailColors[7]);
    h.touches(engine::TouchPhase::Began, {{100, 200}, {300, 400}, {500, 600}});
    ASSERT_EQ(l->began.size(), 1u);
    EXPECT_EQ(l->began[0], Vec2(100, 200));
    h.touches(engine::TouchPhase::Ended, {{100, 200}, {300, 400}, {500, 600}});
    EXPECT_EQ(scenario::traceCount(h, "Vec2(100*POSX, 200*POSY)"), 0);

    h.backKey();
    EXPECT_EQ(h.sceneName(), "Main_Screen");
}

TEST(FrameWithoutOwnBackKey, TheNextTapWhileStillHiddenSwitchesTouchesOffForGood) {
    GameHarness h;
    auto* l = h.start<LastStepLike>();
    l->revealNextButton(2.0f);
    EXPECT_FALSE(l->next_button->isVisible());
    h.tap(scenario::centreOf(l->next_button));
    EXPECT_TRUE(l->began.empty());
    EXPECT_FALSE(l->touch_listener->isEnabled());
    EXPECT_FALSE(l->isScheduled("enableTouch"));
    EXPECT_FALSE(l->next_button->isVisible()) << "the stopped reveal never shows it";
    h.wait(1.0);
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

}  // namespace

// ---- the Next button against the settings panel's level button, in step 3 as play reaches it

// Both lead away later (Next after 1 s, the level button after 0.5 s); whichever was tapped last
// is where the step goes: one fade, one new scene, one interstitial request (step 3 asks for one
// when it leaves for step 4, level selection whenever it is built).
struct NextAndLevelCase {
    const char* what;
    bool nextFirst;
    double gap;          // seconds between the two taps
    const char* lands;   // the one scene the step leaves for
};

class Step3NextAndLevelButton : public ::testing::TestWithParam<NextAndLevelCase> {};

TEST_P(Step3NextAndLevelButton, TheLaterTapWins) {
    const NextAndLevelCase& c = GetParam();
    GameHarness h;
    h.launch();
    std::string error;
    ASSERT_TRUE(scenario::playScript(h, "tests/replays/full_game.txt", 171, error)) << error;
    ASSERT_EQ(h.sceneName(), "PlayArea_3");
    ASSERT_FALSE(h.inFade());
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.6);                                      // the panel's buttons take taps
    ASSERT_TRUE(scenario::tapNode(h, "dryer_button"));   // Next's reveal starts (it shows in 6 s)
    h.wait(0.3);
    const std::size_t ads = h.calls().count("host", "showApplovinFullAd");

    auto tapNext = [&] { h.tap(707, 962); };
    auto tapLevel = [&] { ASSERT_TRUE(scenario::tapNode(h, "level_button")); };
    if (c.nextFirst) tapNext(); else tapLevel();
    h.wait(c.gap - 2.0 / 60);   // a tap takes two frames
    if (c.nextFirst) tapLevel(); else tapNext();

    std::vector<std::string> scenes{h.sceneName()};
    int fades = 0;
    for (int i = 0; i < 4 * 60; ++i) {
        h.frames(1);
        engine::TransitionFade* f = engine::stage().scenes().activeFade();
        if (f && f->elapsed() == 0.0f) ++fades;
        if (scenes.back() != h.sceneName()) scenes.push_back(h.sceneName());
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"PlayArea_3", c.lands}));
    EXPECT_EQ(fades, 1);
    EXPECT_FALSE(h.inFade());
    EXPECT_EQ(h.calls().count("host", "showApplovinFullAd"), ads + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Taps, Step3NextAndLevelButton,
    ::testing::Values(NextAndLevelCase{"LevelSoonAfterNext", true, 0.2, "Level_Screen"},
                      NextAndLevelCase{"LevelHalfASecondAfterNext", true, 0.6, "Level_Screen"},
                      NextAndLevelCase{"LevelJustBeforeNextLeaves", true, 0.95, "Level_Screen"},
                      NextAndLevelCase{"NextSoonAfterLevel", false, 0.2, "PlayArea_4"},
                      NextAndLevelCase{"NextJustBeforeLevelLeaves", false, 0.45, "PlayArea_4"}),
    [](const auto& info) { return std::string(info.param.what); });
