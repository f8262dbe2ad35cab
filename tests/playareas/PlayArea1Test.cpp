// The trimming and cleaning step through the real scene on the headless stage: the tools in their
// order, the cuts, the spray and the rub, drops, return flights and touch locks.
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "engine/core/Audio.h"
#include "engine/core/Events.h"
#include "playareas/StepDriver.h"
#include "playareas/SettingPanel.h"

using engine::Vec2;

namespace {

class Step1 : public ::testing::Test {
protected:
    void SetUp() override {
        l = h.start<PlayArea_1>();
        ASSERT_NE(l, nullptr);
        ASSERT_GT(l->tools[1]->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
        d.l = l;
    }
    bool touchesOn() const { return l->touch_listener->isEnabled(); }
    int looping() const { return static_cast<int>(h.audio().loopingEffects().size()); }

    GameHarness h;
    PlayArea_1* l = nullptr;
    Step1Driver d{h, nullptr};
};

TEST_F(Step1, BuildsHandNailToolsAndPanelInTheirPlaces) {
    EXPECT_EQ(l->finger->getFile(), "PL_finger_1.png");
    EXPECT_EQ(l->nail->getFile(), "PL1_Nail_5.png");
    EXPECT_EQ(l->nailStage(), 5);
    EXPECT_EQ(l->glow->getOpacity(), 0);
    EXPECT_FALSE(l->next_button->isVisible());
    EXPECT_EQ(l->tools[1]->getTag(), 1);
    EXPECT_EQ(l->tools[2]->getTag(), engine::kTagInvalid);
    EXPECT_EQ(l->tools[3]->getTag(), engine::kTagInvalid);
    EXPECT_EQ(l->tools[2]->getPosition(), Vec2(406, 207));
    EXPECT_LT(l->spray->getScaleX(), 0) << "the mist is mirrored";
    EXPECT_FALSE(l->spray->isActive());
    EXPECT_FALSE(l->sparkle->isActive());
    EXPECT_EQ(l->clippings->getTotalParticles(), 20);
    // The settings panel is drawn above everything else.
    ASSERT_NE(l->setting_panel, nullptr);
    EXPECT_EQ(l->sortedChildren().back(), static_cast<engine::Node*>(l->setting_panel));
    EXPECT_EQ(h.find("tools[3]"), l->tools[3]);
}

TEST(Step1Hand, DrawsTheChosenDesign) {
    GameHarness h;
    globals().selected_finger = 3;
    auto* l = h.start<PlayArea_1>();
    EXPECT_EQ(l->finger->getFile(), "PL_finger_3.png");
}

TEST_F(Step1, AtTheStartOnlyTheClipperAnswers) {
    for (int k : {2, 3}) {
        d.pickUp(k);
        EXPECT_EQ(l->dragged_item, nullptr) << "tool " << k;
        d.up(d.toolAt(k));
        EXPECT_TRUE(touchesOn()) << "nothing was held, so nothing locks";
    }
    EXPECT_EQ(h.effectsStarted("tap button.mp3"), 0);

    d.pickUp(1);
    EXPECT_EQ(l->dragged_item, l->tools[1]);
    EXPECT_EQ(l->dragged_tool_no, 1);
    EXPECT_EQ(l->tools[1]->getLocalZOrder(), 10);
    EXPECT_EQ(h.effectsStarted("tap button.mp3"), 1);
    // It does not jump to the finger; it follows from the first move on.
    EXPECT_EQ(l->tools[1]->getPosition(), Vec2(155, 117));
    d.move({300, 300});
    EXPECT_EQ(l->tools[1]->getPosition(), Vec2(300, 300));
}

TEST_F(Step1, OnlyTheLastTouchOfAnEventCounts) {
    h.touches(engine::TouchPhase::Began, {d.toolAt(1), d.toolAt(2)});
    EXPECT_EQ(l->dragged_item, nullptr) << "the last touch lies on the locked spray";
    h.touches(engine::TouchPhase::Ended, {d.toolAt(1), d.toolAt(2)});
    h.touches(engine::TouchPhase::Began, {d.toolAt(3), d.toolAt(2), d.toolAt(1)});
    EXPECT_EQ(l->dragged_item, l->tools[1]);
}

TEST_F(Step1, AToolFlyingHomeCannotBePickedUp) {
    d.pickUp(1);
    d.move({250, 500});
    d.up({250, 500});
    EXPECT_FALSE(touchesOn());
    l->Set_TouchOn();   // lift the lock early: the flight alone must keep the tool out of reach
    h.wait(0.2);
    Vec2 midway = d.toolAt(1);
    EXPECT_NE(midway, Vec2(155, 117));
    d.down(midway);
    EXPECT_EQ(l->dragged_item, nullptr);
    d.up(midway);
    h.wait(0.4);
    EXPECT_EQ(l->tools[1]->getPosition(), Vec2(155, 117));
    d.pickUp(1);
    EXPECT_EQ(l->dragged_item, l->tools[1]);
}

TEST_F(Step1, FourCutsAtTheirPointsAtLeastOneSecondApartFinishTheClipper) {
    d.pickUp(1);
    // Off the tip: the tool's box does not reach the first cut point.
    const float half = l->tools[1]->getBoundingBox().size.height / 2;
    d.move(l->cut_points[5] - Vec2(0, half + 5));
    EXPECT_EQ(l->nailStage(), 5);

    d.move(l->cut_points[5]);
    EXPECT_EQ(l->nailStage(), 4);
    EXPECT_EQ(l->nail->getFile(), "PL1_Nail_4.png");
    EXPECT_EQ(l->clippings->getPosition(), l->cut_points[5]);
    EXPECT_TRUE(l->clippings->isActive());

    // The next point is already under the tool, but the last cut is less than 1 s old.
    d.move(l->cut_points[4]);
    h.wait(0.85);
    d.move(l->cut_points[4]);
    EXPECT_EQ(l->nailStage(), 4);
    h.wait(0.2);
    d.move(l->cut_points[4]);
    EXPECT_EQ(l->nailStage(), 3);

    // Held still over the next point: no cut without a move.
    h.wait(3.0);
    EXPECT_EQ(l->nailStage(), 3);
    d.move(l->cut_points[3]);
    EXPECT_EQ(l->nailStage(), 2);
    h.wait(1.05);
    EXPECT_EQ(h.effectsStarted("particle_sparkle.mp3"), 0);
    d.move(l->cut_points[2]);
    EXPECT_EQ(l->nailStage(), 1);
    EXPECT_EQ(l->nail->getFile(), "PL1_Nail_1.png");

    // Finished with the finger still down.
    EXPECT_EQ(h.effectsStarted("particle_sparkle.mp3"), 1);
    EXPECT_EQ(l->sparkle->getPosition(), Vec2(344, 631));
    EXPECT_TRUE(l->sparkle->isActive());
    EXPECT_EQ(l->dragged_item, nullptr);
    EXPECT_EQ(l->dragged_tool_no, 0);
    EXPECT_FALSE(touchesOn());

    // The snip (1 s), then the flight home (0.5 s); touches stay locked for 1.5 s.
    h.wait(1.35);
    EXPECT_FALSE(touchesOn());
    EXPECT_EQ(l->tools[2]->getTag(), engine::kTagInvalid);
    h.wait(0.2);
    EXPECT_TRUE(touchesOn());
    EXPECT_EQ(l->tools[1]->getPosition(), Vec2(155, 117));
    EXPECT_EQ(l->tools[1]->getLocalZOrder(), 0);
    EXPECT_EQ(l->tools[1]->getTag(), 0);
    EXPECT_EQ(l->tools[2]->getTag(), 1);
    d.pickUp(1);
    EXPECT_EQ(l->dragged_item, nullptr) << "a finished clipper stays on the tray";
}

TEST_F(Step1, TheClipperKeepsItsOpenImageAfterTheFirstCutAndADropKeepsTheStage) {
    EXPECT_EQ(l->tools[1]->getFile(), "PL1_tool_1.png");
    d.pickUp(1);
    d.move(l->cut_points[5]);
    EXPECT_EQ(l->tools[1]->getFile(), "PL1_tool_use_1_1.png");
    h.wait(1.0);
    EXPECT_EQ(l->tools[1]->getFile(), "PL1_tool_use_1.png");
    d.up(l->cut_points[5]);
    h.wait(0.5);
    EXPECT_EQ(l->tools[1]->getPosition(), Vec2(155, 117));
    EXPECT_EQ(l->tools[1]->getFile(), "PL1_tool_use_1.png");
    EXPECT_EQ(l->tools[1]->getTag(), 1);
    EXPECT_EQ(l->nailStage(), 4);

    // Picked up again it goes on from stage 4.
    d.pickUp(1);
    d.move(l->cut_points[4]);
    EXPECT_EQ(l->nailStage(), 3);
}

// Where the mist lands relative to the glow's box, and whether that move counts.
struct MistCase {
    const char* name;
    float fx, fy;      // 0 = min edge, 0.5 = middle, 1 = max edge of the glow's box
    float dx, dy;      // then moved by this much
    bool counts;
};

TEST_F(Step1, TheSprayCountsOnlyWhileTheMistPointIsInTheGlowBox) {
    d.finishClipper();
    d.pickUp(2);
    ASSERT_EQ(l->dragged_tool_no, 2);
    EXPECT_EQ(l->spray->getPosition(), Vec2(457, 292));
    EXPECT_TRUE(l->spray->isActive());
    EXPECT_EQ(looping(), 1);

    const MistCase cases[] = {
        {"centre", 0.5f, 0.5f, 0, 0, true},
        {"left edge", 0, 0.5f, 0, 0, true},
        {"left of it", 0, 0.5f, -1, 0, false},
        {"top right corner", 1, 1, 0, 0, true},
        {"above it", 0.5f, 1, 0, 1, false},
        {"right of it", 1, 0, 1, 0, false},
        {"bottom edge", 0.5f, 0, 0, 0, true},
        {"below it", 0.5f, 0, 0, -1, false},
    };
    const engine::Rect box = d.glowBox();
    for (const MistCase& c : cases) {
        const int before = l->glow->getOpacity();
        Vec2 mist{box.minX() + c.fx * box.size.width + c.dx, box.minY() + c.fy * box.size.height + c.dy};
        d.sprayAt(mist);
        EXPECT_EQ(l->spray->getPosition(), mist) << c.name;
        EXPECT_EQ(l->glow->getOpacity(), before + (c.counts ? 5 : 0)) << c.name;
    }
}

TEST_F(Step1, FiftyOneSprayMovesFinishTheSprayAndSilenceItAtOnce) {
    d.finishClipper();
    d.pickUp(2);
    d.sprayMoves(50);
    EXPECT_EQ(l->glow->getOpacity(), 250);
    EXPECT_EQ(looping(), 1);
    d.sprayMoves(1);
    EXPECT_EQ(l->glow->getOpacity(), 255);
    // Finger still down: loop and mist stop now, the spray flies home, touches lock for 0.5 s.
    EXPECT_EQ(looping(), 0);
    EXPECT_FALSE(l->spray->isActive());
    EXPECT_EQ(l->dragged_item, nullptr);
    EXPECT_EQ(h.effectsStarted("particle_sparkle.mp3"), 2);
    EXPECT_FALSE(touchesOn());
    d.sprayMoves(3);
    EXPECT_EQ(l->glow->getOpacity(), 255);
    h.wait(0.5);
    EXPECT_TRUE(touchesOn());
    EXPECT_EQ(l->tools[2]->getPosition(), Vec2(406, 207));
    EXPECT_EQ(l->tools[2]->getTag(), 0);
    EXPECT_EQ(l->tools[3]->getTag(), 1);
}

// Where the rubbing tool's centre is relative to the glow's centre, in half box sizes of the tool.
struct RubCase {
    const char* name;
    float fx, fy;
    float dx, dy;
    bool counts;
};

TEST_F(Step1, TheRubCountsOnlyWhileTheToolBoxCoversTheGlowCentre) {
    d.finishClipper();
    d.finishSpray();
    d.pickUp(3);
    ASSERT_EQ(l->dragged_tool_no, 3);
    EXPECT_EQ(looping(), 1);
    EXPECT_EQ(h.effectsStarted("soap rub.mp3"), 1);

    const RubCase cases[] = {
        {"on the centre", 0, 0, 0, 0, true},
        {"box edge on it", 1, 0, 0, 0, true},
        {"just past it", 1, 0, 1, 0, false},
        {"corner on it", -1, -1, 0, 0, true},
        {"above it", 0, 1, 0, 1, false},
    };
    const engine::Size half{l->tools[3]->getBoundingBox().size.width / 2, l->tools[3]->getBoundingBox().size.height / 2};
    const Vec2 c = d.glowCentre();
    for (const RubCase& rc : cases) {
        const int before = l->glow->getOpacity();
        d.move({c.x + rc.fx * half.width + rc.dx, c.y + rc.fy * half.height + rc.dy});
        EXPECT_EQ(l->glow->getOpacity(), before - (rc.counts ? 5 : 0)) << rc.name;
    }
}

TEST_F(Step1, TheThirdToolFinishesWithTheLoopOffAndRevealsNextHalfASecondLater) {
    d.finishClipper();
    d.finishSpray();
    d.pickUp(3);
    d.rubMoves(50);
    EXPECT_EQ(l->glow->getOpacity(), 5);
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 0);
    d.rubMoves(1);
    EXPECT_EQ(l->glow->getOpacity(), 0);
    EXPECT_EQ(looping(), 0);
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1);
    EXPECT_FALSE(l->next_button->isVisible());
    h.wait(0.45);
    EXPECT_FALSE(l->next_button->isVisible());
    h.wait(0.1);
    EXPECT_TRUE(l->next_button->isVisible());
    EXPECT_TRUE(touchesOn());
    EXPECT_EQ(l->tools[3]->getTag(), 0);
    // The pulse: above s within the first 0.2 s, for ever.
    h.wait(0.1);
    EXPECT_GT(l->next_button->getScale(), 1.0f);
    h.wait(30);
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1);
}

TEST_F(Step1, ADroppedToolKeepsItsProgressFliesHomeInHalfASecondAndLocksTouches) {
    d.finishClipper();
    d.pickUp(2);
    d.sprayMoves(10);
    EXPECT_EQ(l->glow->getOpacity(), 50);
    const Vec2 dropAt = l->tools[2]->getPosition();
    d.up(dropAt);

    EXPECT_EQ(l->dragged_item, nullptr);
    EXPECT_EQ(l->dragged_tool_no, 0);
    EXPECT_FALSE(l->spray->isActive());
    EXPECT_EQ(looping(), 0);
    EXPECT_FALSE(touchesOn());
    EXPECT_EQ(l->glow->getOpacity(), 50);

    h.wait(0.2);
    const Vec2 mid = l->tools[2]->getPosition();
    EXPECT_LT(mid.distance({406, 207}), dropAt.distance({406, 207}));
    EXPECT_NE(mid, Vec2(406, 207));
    EXPECT_FALSE(touchesOn());
    h.wait(0.25);
    EXPECT_FALSE(touchesOn());
    h.wait(0.1);
    EXPECT_EQ(l->tools[2]->getPosition(), Vec2(406, 207));
    EXPECT_EQ(l->tools[2]->getLocalZOrder(), 0);
    EXPECT_EQ(l->tools[2]->getTag(), 1);
    EXPECT_TRUE(touchesOn());

    // Picked up again: a new loop, and the glow goes on from 50.
    d.pickUp(2);
    EXPECT_EQ(h.effectsStarted("spray.mp3"), 2);
    EXPECT_EQ(looping(), 1);
    d.sprayMoves(1);
    EXPECT_EQ(l->glow->getOpacity(), 55);
}

TEST_F(Step1, ATouchEndingDuringALockNeverReachesTheEndedHandler) {
    d.pickUp(1);
    for (int stage = 5; stage >= 2; --stage) {
        d.move(l->cut_points[stage]);
        if (stage > 2) h.wait(1.0);
    }
    ASSERT_FALSE(touchesOn());
    const int endTraces = scenario::traceCount(h, "Vec2(777*POSX, 555*POSY)");
    h.up(777, 555);
    EXPECT_EQ(scenario::traceCount(h, "Vec2(777*POSX, 555*POSY)"), endTraces);
    // A whole tap on the next tool during the lock is lost too.
    h.wait(1.0);
    d.down(d.toolAt(2));
    EXPECT_EQ(l->dragged_item, nullptr);
    h.up(406, 207);
    EXPECT_EQ(scenario::traceCount(h, "Vec2(406*POSX, 207*POSY)"), 0);
    // Unlocked, the end of a touch is traced.
    h.wait(0.5);
    ASSERT_TRUE(touchesOn());
    h.tap(777, 555);
    EXPECT_EQ(scenario::traceCount(h, "Vec2(777*POSX, 555*POSY)"), endTraces + 1);
}

TEST_F(Step1, TheTouchLockDoesNotReachTheSettingsPanel) {
    d.pickUp(1);
    d.up({300, 300});
    ASSERT_FALSE(touchesOn());
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    EXPECT_TRUE(l->setting_panel->panel_open);
}

}  // namespace

namespace {

// What the recording audio backend was told about one effect since `from` (a call index):
// "paused", "resumed" or "" for its last pause or resume.
std::string lastPauseOrResume(const GameHarness& h, unsigned id, std::size_t from) {
    auto* rec = dynamic_cast<engine::NullAudioBackend*>(&h.audio().backend());
    if (!rec) return "no recording backend";
    std::string last;
    const auto& calls = rec->calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i] == "pauseEffect " + std::to_string(id)) last = "paused";
        if (calls[i] == "resumeEffect " + std::to_string(id)) last = "resumed";
    }
    return last;
}

std::size_t audioCalls(const GameHarness& h) {
    auto* rec = dynamic_cast<engine::NullAudioBackend*>(&h.audio().backend());
    return rec ? rec->calls().size() : 0;
}

}  // namespace

// The spray's and the rub's loops are silent while the game is away, like the music, and go on
// when it comes back with the tool still in the hand.
TEST_F(Step1, LoopingToolSoundsPauseInTheBackgroundAndResumeInTheForeground) {
    d.finishClipper();
    for (int tool : {2, 3}) {
        SCOPED_TRACE(tool);
        d.pickUp(tool);
        tool == 2 ? d.sprayMoves(5) : d.rubMoves(5);
        ASSERT_EQ(looping(), 1);
        const unsigned id = h.audio().loopingEffects().front().id;
        const std::size_t before = audioCalls(h);

        auto* rec = dynamic_cast<engine::NullAudioBackend*>(&h.audio().backend());
        ASSERT_NE(rec, nullptr);
        h.background();
        EXPECT_EQ(lastPauseOrResume(h, id, before), "paused");
        EXPECT_TRUE(rec->isEffectPaused(id));
        EXPECT_TRUE(h.audio().musicPaused() || !h.audio().musicPlaying());
        h.foreground();
        h.frames(1);
        EXPECT_EQ(lastPauseOrResume(h, id, before), "resumed");
        EXPECT_FALSE(rec->isEffectPaused(id));
        EXPECT_EQ(looping(), 1) << "the same loop goes on";
        EXPECT_EQ(h.audio().loopingEffects().front().id, id);

        tool == 2 ? d.finishSpray() : d.finishRub();
        if (tool == 2) continue;
        EXPECT_EQ(looping(), 0);
    }
}
