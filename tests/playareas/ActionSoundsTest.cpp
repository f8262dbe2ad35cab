// The sounds of the salon's actions, heard through the recording audio backend: a snip at each cut
// of the clipper, the brush with each colour wipe, and the dryer's hum for as long as the dryer runs
// (held in the background like the other loops, silenced when the step is left).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "engine/core/Audio.h"
#include "engine/core/Stage.h"
#include "playareas/PlayArea_2.h"
#include "playareas/PlayArea_3.h"
#include "playareas/StepDriver.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Vec2;

namespace {

engine::NullAudioBackend& recorder(GameHarness& h) {
    return dynamic_cast<engine::NullAudioBackend&>(h.audio().backend());
}

// The effects of `file` started so far, oldest first.
std::vector<engine::AudioEngine::EffectRecord> started(GameHarness& h, const std::string& file) {
    std::vector<engine::AudioEngine::EffectRecord> out;
    for (const auto& e : h.audio().effectsStarted())
        if (e.file == file) out.push_back(e);
    return out;
}

// ---- the clipper

TEST(ActionSounds, EveryCutOfTheClipperSnipsOnceAtTheCut) {
    GameHarness h;
    auto* l = h.start<PlayArea_1>();
    ASSERT_NE(l, nullptr);
    Step1Driver d{h, l};
    d.pickUp(1);
    d.move({200, 300});
    EXPECT_TRUE(started(h, "snip.mp3").empty()) << "a move away from the nail cuts nothing";
    for (int stage = 5; stage >= 2; --stage) {
        SCOPED_TRACE(stage);
        const uint64_t frame = engine::stage().frame();
        d.move(l->cut_points[stage]);
        ASSERT_EQ(l->nailStage(), stage - 1);
        const auto snips = started(h, "snip.mp3");
        ASSERT_EQ(snips.size(), static_cast<std::size_t>(6 - stage));
        EXPECT_FALSE(snips.back().loop);
        EXPECT_GE(snips.back().frame, frame) << "with the cut, not later";
        // Held over the next cut point within the second after a cut: no cut, no snip.
        if (stage > 2) {
            d.move(l->cut_points[stage - 1]);
            EXPECT_EQ(started(h, "snip.mp3").size(), static_cast<std::size_t>(6 - stage));
            h.wait(1.0);
        }
    }
    h.wait(2.0);
    EXPECT_EQ(started(h, "snip.mp3").size(), 4u) << "the clipper's flight home is silent";
}

// ---- the colour wipe

TEST(ActionSounds, EachColourWipeHasItsBrushAndAnIgnoredTapHasNone) {
    GameHarness h;
    auto* l = h.start<PlayArea_2>();
    ASSERT_NE(l, nullptr);
    h.wait(2.7);   // the side bar is in
    auto swatchAt = [&](int j) {
        return scenario::centreOf(l->swatches[static_cast<std::size_t>(l->curr_texture)][static_cast<std::size_t>(j)]);
    };

    h.tap(swatchAt(19));
    ASSERT_TRUE(l->wipeRunning());
    auto fills = started(h, "brush_fill.mp3");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_FALSE(fills[0].loop) << "it ends with the wipe by itself";
    EXPECT_EQ(fills[0].frame, started(h, "particle_sparkle.mp3").back().frame) << "it starts with the wipe";

    h.wait(1.0);
    h.tap(swatchAt(18));
    EXPECT_EQ(globals().selected_color, 20) << "ignored during the wipe";
    EXPECT_EQ(started(h, "brush_fill.mp3").size(), 1u);

    h.wait(1.1);
    ASSERT_FALSE(l->wipeRunning());
    h.tap(swatchAt(18));
    EXPECT_EQ(globals().selected_color, 19);
    EXPECT_EQ(started(h, "brush_fill.mp3").size(), 2u);
}

// ---- the dryer

class DryerHum : public ::testing::Test {
protected:
    void SetUp() override {
        globals().selected_color = 5;
        globals().selected_texture = 2;
        l = h.start<PlayArea_3>();
        ASSERT_NE(l, nullptr);
        ASSERT_GT(l->dryer_button->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
    }
    void press() {
        const Vec2 k = scenario::centreOf(l->dryer_button);
        h.tap(k.x, k.y);
    }
    // The hums that loop now.
    std::vector<unsigned> humming() const {
        std::vector<unsigned> ids;
        for (const auto& e : h.audio().loopingEffects())
            if (e.file == "dryer_hum.mp3") ids.push_back(e.id);
        return ids;
    }
    bool dryerOn() const { return l->dryer->getFile() == "PL3_nail_dryer_onn.png"; }

    GameHarness h;
    PlayArea_3* l = nullptr;
};

TEST_F(DryerHum, HumsFromThePressUntilTheDryerSwitchesOff) {
    EXPECT_TRUE(humming().empty());
    press();
    ASSERT_TRUE(dryerOn());
    ASSERT_EQ(humming().size(), 1u);
    const unsigned first = humming()[0];

    h.wait(2.0);
    press();   // ignored while the knob turns: no second hum
    EXPECT_EQ(humming(), std::vector<unsigned>{first});
    h.wait(3.85);
    EXPECT_TRUE(dryerOn());
    EXPECT_EQ(humming(), std::vector<unsigned>{first});
    h.wait(0.2);
    EXPECT_FALSE(dryerOn());
    EXPECT_TRUE(humming().empty()) << "silent with the dryer off";
    EXPECT_FALSE(recorder(h).isEffectPlaying(first));

    press();   // a second run hums again
    ASSERT_EQ(humming().size(), 1u);
    EXPECT_NE(humming()[0], first);
    h.wait(6.1);
    EXPECT_TRUE(humming().empty());
    EXPECT_EQ(started(h, "dryer_hum.mp3").size(), 2u);
}

TEST_F(DryerHum, IsHeldInTheBackgroundAndGoesOnInTheForeground) {
    press();
    h.wait(1.0);
    ASSERT_EQ(humming().size(), 1u);
    const unsigned id = humming()[0];
    h.background();
    EXPECT_TRUE(recorder(h).isEffectPaused(id));
    h.foreground();
    h.frames(1);
    EXPECT_FALSE(recorder(h).isEffectPaused(id));
    EXPECT_EQ(humming(), std::vector<unsigned>{id}) << "the same hum goes on";
    h.wait(5.1);
    EXPECT_FALSE(dryerOn());
    EXPECT_TRUE(humming().empty());
}

TEST_F(DryerHum, StopsWhenTheStepIsLeftWhileTheDryerRuns) {
    press();
    h.wait(0.5);
    const Vec2 next = scenario::centreOf(l->next_button);
    h.tap(next.x, next.y);   // Next takes the tap from the first press on
    h.wait(0.9);
    EXPECT_EQ(humming().size(), 1u) << "the dryer still runs on screen";
    h.wait(0.2);
    ASSERT_TRUE(h.inFade());
    EXPECT_EQ(humming().size(), 1u) << "and through the fade to step 4";
    ASSERT_TRUE(scenario::waitForSettled(h, 3.0));
    ASSERT_EQ(h.sceneName(), "PlayArea_4");
    EXPECT_TRUE(humming().empty()) << "the dryer is gone, its hum with it";
}

TEST_F(DryerHum, StopsWhenTheBackKeyLeavesForLevelSelection) {
    press();
    h.wait(1.0);
    h.backKey();
    ASSERT_TRUE(scenario::waitForSettled(h, 2.0));
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    EXPECT_TRUE(humming().empty());
}

}  // namespace
