// Hints for a child who cannot read. Five seconds after the last touch the next thing to do moves:
// in step 1 the tool whose turn it is wiggles, in step 2 the first swatches and in step 4 the first
// items pulse, in step 3 the dryer's button; until any touch, which ends the hint at once, puts
// everything back as it was and starts the five seconds again. A finger resting on the screen is no
// pause, and once a step is done there is nothing to hint. A hint never stands in the way: the touch
// that ends a wiggle picks the tool up. A tool whose turn has not come says "not yet".
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "playareas/IdleHint.h"
#include "playareas/PlayArea_1.h"
#include "playareas/PlayArea_2.h"
#include "playareas/PlayArea_3.h"
#include "playareas/PlayArea_4.h"
#include "playareas/StepDriver.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Node;
using engine::Vec2;

namespace {

// Where a node stands and how it is turned and sized.
struct Pose {
    Vec2 position;
    float rotation, sx, sy;
    bool operator==(const Pose&) const = default;
};
Pose poseOf(const Node* n) { return {n->getPosition(), n->getRotation(), n->getScaleX(), n->getScaleY()}; }

struct HintCase {
    const char* step;
    // Starts the step (as level selection or the step before leaves it) and returns its layer.
    std::function<PlayAreaFrame*(GameHarness&)> start;
    // What the hint moves, as the step has just been built.
    std::function<std::vector<Node*>(PlayAreaFrame*)> targets;
    // Does what the step asks for (then nothing is left to hint).
    std::function<void(GameHarness&, PlayAreaFrame*)> finish;
};

template <class T>
T* as(PlayAreaFrame* l) {
    return static_cast<T*>(l);
}

const HintCase kCases[] = {
    {"trimming: the clipper wiggles",
     [](GameHarness& h) -> PlayAreaFrame* { return h.start<PlayArea_1>(); },
     [](PlayAreaFrame* l) { return std::vector<Node*>{as<PlayArea_1>(l)->tools[1]}; },
     [](GameHarness& h, PlayAreaFrame* l) {
         Step1Driver d{h, as<PlayArea_1>(l)};
         d.playAllTools();
     }},
    {"painting: the top swatches pulse",
     [](GameHarness& h) -> PlayAreaFrame* { return h.start<PlayArea_2>(); },
     [](PlayAreaFrame* l) {
         auto* p = as<PlayArea_2>(l);
         return std::vector<Node*>{p->swatches[0][19], p->swatches[0][18], p->swatches[0][17]};
     },
     [](GameHarness& h, PlayAreaFrame* l) { h.tap(scenario::centreOf(as<PlayArea_2>(l)->swatches[0][19])); }},
    {"drying: the dryer's button pulses",
     [](GameHarness& h) -> PlayAreaFrame* {
         globals().selected_color = 4;
         return h.start<PlayArea_3>();
     },
     [](PlayAreaFrame* l) { return std::vector<Node*>{as<PlayArea_3>(l)->dryer_button}; },
     [](GameHarness& h, PlayAreaFrame* l) { h.tap(as<PlayArea_3>(l)->dryer_button->getPosition()); }},
    {"decoration: the top items pulse",
     [](GameHarness& h) -> PlayAreaFrame* {
         globals().selected_color = 4;
         globals().selected_texture = 2;
         return h.start<PlayArea_4>();
     },
     [](PlayAreaFrame* l) {
         auto* p = as<PlayArea_4>(l);
         return std::vector<Node*>{p->item_thumbs[0][9], p->item_thumbs[0][8], p->item_thumbs[0][7]};
     },
     [](GameHarness& h, PlayAreaFrame* l) { h.tap(scenario::centreOf(as<PlayArea_4>(l)->item_thumbs[0][9])); }},
};

// A place where a touch does nothing in any step (above the hand, beside the dryer's button).
constexpr Vec2 kNowhere{200, 980};

std::vector<Pose> poses(const std::vector<Node*>& nodes) {
    std::vector<Pose> out;
    for (const Node* n : nodes) out.push_back(poseOf(n));
    return out;
}

// Whether every target is animated by the hint, and whether one of them moved within `seconds`.
bool hintShows(GameHarness& h, IdleHint* hint, const std::vector<Node*>& targets, const std::vector<Pose>& still,
               double seconds = 0.8) {
    for (Node* n : targets)
        if (!hint->animates(n)) return false;
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
        h.frames(1);
        if (poses(targets) != still) return true;
    }
    return false;
}

TEST(IdleHint, FiveSecondsWithoutATouchShowWhatComesNextUntilTheNextTouch) {
    for (const HintCase& c : kCases) {
        SCOPED_TRACE(c.step);
        GameHarness h;
        PlayAreaFrame* l = c.start(h);
        ASSERT_NE(l, nullptr);
        ASSERT_NE(l->idle_hint, nullptr);
        h.wait(3.0);   // the side bars are in
        const std::vector<Node*> targets = c.targets(l);
        const std::vector<Pose> still = poses(targets);

        h.wait(1.9);   // 4.9 s since the step was built, without a touch
        EXPECT_FALSE(l->idle_hint->showing());
        EXPECT_EQ(poses(targets), still);
        h.wait(0.2);
        EXPECT_TRUE(hintShows(h, l->idle_hint, targets, still));

        // A touch anywhere ends it in that very frame, everything back as it was.
        h.down(kNowhere.x, kNowhere.y);
        EXPECT_FALSE(l->idle_hint->showing());
        EXPECT_EQ(poses(targets), still);
        for (Node* n : targets) EXPECT_EQ(n->getNumberOfRunningActions(), 0);

        // A finger resting on the screen is no pause; the five seconds start when it lifts.
        h.wait(7.0);
        EXPECT_FALSE(l->idle_hint->showing());
        h.up(kNowhere.x, kNowhere.y);
        h.wait(4.9);
        EXPECT_FALSE(l->idle_hint->showing());
        h.wait(0.2);
        EXPECT_TRUE(hintShows(h, l->idle_hint, targets, still));

        // Done: nothing is left to hint.
        c.finish(h, l);
        h.wait(8.0);
        EXPECT_FALSE(l->idle_hint->showing());
    }
}

class Step1Hint : public ::testing::Test {
protected:
    void SetUp() override {
        l = h.start<PlayArea_1>();
        ASSERT_NE(l, nullptr);
        ASSERT_GT(l->tools[1]->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
        d.l = l;
    }
    GameHarness h;
    PlayArea_1* l = nullptr;
    Step1Driver d{h, nullptr};
};

TEST_F(Step1Hint, TheTouchThatEndsAWiggleTakesTheToolAsIfNoHintHadBeen) {
    const Vec2 home = l->tools[1]->getPosition();
    h.wait(5.25);   // in the middle of the wiggle
    ASSERT_NE(l->tools[1]->getRotation(), 0.0f);
    d.pickUp(1);
    EXPECT_EQ(l->dragged_item, l->tools[1]);
    EXPECT_EQ(l->dragged_item_home, home);
    EXPECT_EQ(l->tools[1]->getRotation(), 0.0f);
    d.move(l->cut_points[5]);
    EXPECT_EQ(l->nailStage(), 4) << "the first cut comes as it always does";
}

TEST_F(Step1Hint, TheNextToolIsTheOneThatWiggles) {
    d.finishClipper();
    h.wait(5.2);
    EXPECT_TRUE(l->idle_hint->animates(l->tools[2]));
    EXPECT_FALSE(l->idle_hint->animates(l->tools[1])) << "the clipper is done";
    EXPECT_FALSE(l->idle_hint->animates(l->tools[3]));
}

struct NotYetCase {
    const char* when;
    bool clipperDone;
    int tool;
    bool notYet;
};

TEST(Step1NotYet, AToolWhoseTurnHasNotComeShakesAndTheNextOneWiggles) {
    const NotYetCase cases[] = {
        {"the spray, at the start", false, 2, true},
        {"the sponge, at the start", false, 3, true},
        {"the sponge, after the clipper", true, 3, true},
        {"the clipper, once done", true, 1, false},
    };
    for (const NotYetCase& c : cases) {
        SCOPED_TRACE(c.when);
        GameHarness h;
        auto* l = h.start<PlayArea_1>();
        Step1Driver d{h, l};
        if (c.clipperDone) d.finishClipper();
        const int next = c.clipperDone ? 2 : 1;
        engine::Sprite* tool = l->tools[c.tool];
        const Vec2 home = tool->getPosition();
        const int tag = tool->getTag();
        const int taps = h.effectsStarted("tap button.mp3");

        h.tap(home);
        EXPECT_EQ(h.effectsStarted("not_yet.mp3"), c.notYet ? 1 : 0);
        EXPECT_EQ(h.effectsStarted("tap button.mp3"), taps) << "nothing was picked up";
        EXPECT_EQ(l->dragged_item, nullptr);
        EXPECT_TRUE(l->touch_listener->isEnabled()) << "no lock";
        EXPECT_EQ(tool->getTag(), tag);
        if (!c.notYet) {
            EXPECT_FALSE(l->idle_hint->showing());
            continue;
        }
        EXPECT_NE(tool->getPosition(), home) << "it shakes";
        EXPECT_TRUE(l->idle_hint->animates(l->tools[next])) << "the tool whose turn it is shows itself";
        h.wait(0.4);
        EXPECT_EQ(tool->getPosition(), home) << "and it is back where it was";
        d.pickUp(next);
        EXPECT_EQ(l->dragged_item, l->tools[next]) << "the next tool is picked up as ever";
        EXPECT_EQ(l->tools[next]->getRotation(), 0.0f);
    }
}

}  // namespace
