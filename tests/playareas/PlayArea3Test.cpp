// The drying step through the real scene: the painted nail, the dryer's runs, the Next reveal at the
// first press, and the way out to decoration with its interstitial.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/runner/StateDump.h"
#include "core/Globals.h"
#include "core/HostActivity.h"
#include "engine/core/Stage.h"
#include "playareas/PlayArea_3.h"
#include "playareas/SettingPanel.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Vec2;

namespace {

// Plays the drying step in its real scene and checks the dryer, the Next button and the move to
// the fourth step against the clock. The fixture starts the layer with no colour and texture 1.
// Touching the knob starts a run and, the first time, the reveal of Next; the layer acts on the
// touch going down, so some tests never lift the finger. Waits are placed just before and just
// after a deadline, which pins the timing to a small window.
class Step3 : public ::testing::Test {
protected:
    void SetUp() override {
        // Both choices are set before the scene starts, because the layer takes its tint and
        // texture from them as it is built.
        globals().selected_color = 0;
        globals().selected_texture = 1;
        l = h.start<PlayArea_3>();
        ASSERT_NE(l, nullptr);
        ASSERT_GT(l->dryer_button->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
    }
    void press() { h.down(knob().x, knob().y); }
    void release() { h.up(knob().x, knob().y); }
    Vec2 knob() const { return scenario::centreOf(l->dryer_button); }
    Vec2 nextAt() const { return scenario::centreOf(l->next_button); }
    int taps() const { return h.effectsStarted("tap button.mp3"); }

    GameHarness h;
    PlayArea_3* l = nullptr;
};

struct PaintCase {
    int color;
    int texture;
    // The expected tint is written out rather than read from the colour table, so a change in the
    // table makes the test fail.
    engine::Color3B tint;
};

TEST(Step3Nail, ShowsTheColourAndTextureChosenInStepTwo) {
    const PaintCase cases[] = {
        {0, 1, {255, 255, 255}},
        {7, 3, {28, 36, 100}},
        {20, 8, {214, 32, 52}},
        {21, 2, {255, 255, 255}},   // outside the table: untinted, never read past its end
        {-1, 2, {255, 255, 255}},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.color);
        // A fresh harness and scene for each case, so no tint or texture carries over from the one
        // before.
        GameHarness h;
        globals().selected_finger = 2;
        globals().selected_color = c.color;
        globals().selected_texture = c.texture;
        auto* l = h.start<PlayArea_3>();
        EXPECT_EQ(l->nail->getFile(), "PL2_Nail.png");
        EXPECT_EQ(l->nail->getColor(), c.tint);
        EXPECT_EQ(l->nail_texture->getFile(), "PL2_Texture_" + std::to_string(c.texture) + ".png");
        EXPECT_EQ(l->finger->getFile(), "PL_finger_2.png");
    }
}

TEST_F(Step3, LayoutKeepsNextAboveTheDryerAndThePanelOnTop) {
    EXPECT_EQ(l->next_button->getLocalZOrder(), 10);
    EXPECT_FALSE(l->next_button->isVisible());
    EXPECT_EQ(l->dryer->getFile(), "PL3_nail_dryer_off.png");
    // 1024 is the height of the screen in design units, with y counted upwards.
    EXPECT_EQ(l->dryer->getBoundingBox().maxY(), 1024) << "hangs from the top edge";
    EXPECT_EQ(l->dryer_button->getRotation(), 0);
    EXPECT_EQ(l->sortedChildren().back(), static_cast<engine::Node*>(l->setting_panel));
}

TEST_F(Step3, APressRunsTheDryerForSixSeconds) {
    press();
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(l->dryer->getFile(), "PL3_nail_dryer_onn.png") << "on at the very press";
    // The knob reaches 90 degrees after 1 s and takes the other 5 s to turn back.
    h.wait(1.0);
    EXPECT_NEAR(l->dryer_button->getRotation(), 90, 0.5);
    h.wait(2.5);
    EXPECT_GT(l->dryer_button->getRotation(), 0);
    EXPECT_LT(l->dryer_button->getRotation(), 90);
    EXPECT_EQ(l->dryer->getFile(), "PL3_nail_dryer_onn.png");
    // Looks at 5.95 s and then at 6.05 s, either side of the switch-off.
    h.wait(2.45);
    EXPECT_EQ(l->dryer->getFile(), "PL3_nail_dryer_onn.png");
    h.wait(0.1);
    EXPECT_EQ(l->dryer_button->getRotation(), 0);
    EXPECT_EQ(l->dryer->getFile(), "PL3_nail_dryer_off.png");
    // An idle knob is what lets the next press through.
    EXPECT_EQ(l->dryer_button->getNumberOfRunningActions(), 0);
}

TEST_F(Step3, APressWhileTheKnobTurnsIsIgnored) {
    press();
    release();
    h.wait(2.0);
    const float angle = l->dryer_button->getRotation();
    press();
    release();
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(l->dryer_button->getNumberOfRunningActions(), 1);
    // A restarted run would turn the knob up again, so a smaller angle shows that the first run
    // goes on.
    EXPECT_LT(l->dryer_button->getRotation(), angle) << "still on its way back";
    // Just over 6 s after the first press. Had the second one started a new run, the dryer would
    // still be on.
    h.wait(4.0);
    EXPECT_EQ(l->dryer->getFile(), "PL3_nail_dryer_off.png");
}

TEST_F(Step3, NextBeforeTheFirstPressDoesNothing) {
    h.tap(nextAt().x, nextAt().y);
    EXPECT_EQ(taps(), 0);
    // The listener stays on, so the ignored tap has not locked the screen.
    EXPECT_TRUE(l->touch_listener->isEnabled());
    h.wait(3.0);
    EXPECT_EQ(h.sceneName(), "PlayArea_3");
}

TEST_F(Step3, TheFirstPressStartsTheRevealAndNextTakesATapWhileStillHidden) {
    press();
    release();
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1);
    h.wait(1.0);
    EXPECT_FALSE(l->next_button->isVisible());
    h.down(nextAt().x, nextAt().y);
    // One sound for the knob and one for Next.
    EXPECT_EQ(taps(), 2);
    EXPECT_FALSE(l->touch_listener->isEnabled());
    h.wait(1.0);
    EXPECT_EQ(h.sceneName(), "PlayArea_4");
}

TEST_F(Step3, TheNextButtonShowsSixSecondsAfterTheFirstPress) {
    press();
    release();
    // 5.9 s and then 6.05 s, so Next appears as the first run ends.
    h.wait(5.9);
    EXPECT_FALSE(l->next_button->isVisible());
    h.wait(0.15);
    EXPECT_TRUE(l->next_button->isVisible());
}

TEST_F(Step3, ASecondRunLeavesTheNextButtonAlone) {
    press();
    release();
    h.wait(6.5);
    ASSERT_TRUE(l->next_button->isVisible());
    ASSERT_EQ(l->dryer->getFile(), "PL3_nail_dryer_off.png");
    press();
    release();
    EXPECT_EQ(taps(), 2);
    EXPECT_EQ(l->dryer->getFile(), "PL3_nail_dryer_onn.png");
    // The first reveal left one action running on the button; a second reveal would add another.
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1) << "no second reveal";
    EXPECT_TRUE(l->next_button->isVisible());
    h.wait(6.1);
    EXPECT_EQ(l->dryer->getFile(), "PL3_nail_dryer_off.png");
    EXPECT_TRUE(l->next_button->isVisible());
}

TEST_F(Step3, TheBackKeyLeadsToLevelSelectionEvenWhileDrying) {
    press();
    h.backKey();
    EXPECT_EQ(h.sceneName(), "Level_Screen");
    EXPECT_TRUE(scenario::waitForSettled(h, 2.0));
    // Asked again after the transition, to show that the unfinished run does not pull the player
    // to another scene.
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

// A host that notes which scene the stage is heading for when it is asked for an interstitial.
class InterstitialProbe : public HostActivity {
public:
    // The vector is borrowed from the test, which reads it after the calls.
    explicit InterstitialProbe(std::vector<std::string>* seen) : seen_(seen) {}
    bool showApplovinFullAd(bool& shown) override {
        // Asks for the scene being headed for, not the one on screen, since the old scene may
        // still be showing during the transition.
        seen_->push_back(sceneLayerName(engine::stage().scenes().getTargetScene()));
        shown = true;
        return true;
    }

private:
    std::vector<std::string>* seen_;
};

TEST_F(Step3, LeavingAsksForOneInterstitialAfterTheSwitchToStepFour) {
    std::vector<std::string> seen;
    Host::install(std::make_unique<InterstitialProbe>(&seen));
    press();
    release();
    h.wait(6.5);
    h.tap(nextAt().x, nextAt().y);
    // 0.9 s and then 1.05 s after the tap: the request comes about one second after Next.
    h.wait(0.9);
    EXPECT_TRUE(seen.empty());
    h.wait(0.15);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "PlayArea_4") << "the replacement is asked for first";
    EXPECT_EQ(h.calls().count("host", "showApplovinFullAd"), 1u);
    EXPECT_TRUE(scenario::waitForSettled(h, 2.0));
    EXPECT_EQ(h.sceneName(), "PlayArea_4");
    // Counted again once the transition is over, so a late second request would be noticed.
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
