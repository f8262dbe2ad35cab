// The bar progress node: the part of the image it shows and where, its look, and the progress actions.
#include "WidgetTest.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"
#include "engine/core/TreeDump.h"
#include "engine/widgets/ProgressTimer.h"

namespace {

using namespace engine;
using widgets_test::StageTest;

// Sets up a vertical bar that fills from the bottom, over a 100 x 200 image, so 1 % is 2 units of
// height. The second image has the same size, which lets a test swap images without the geometry
// changing. The bar gets no percentage here.
class ProgressTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        image("PL2_Nail.png", 100, 200);
        image("PL2_Texture_3.png", 100, 200);
        bar = ProgressTimer::create(Sprite::create("PL2_Nail.png"));
        bar->setBarChangeRate({0, 1});
        bar->setMidpoint({0, 0});
        bar->setAnchorPoint({0.5f, 0});
        bar->setPosition(347, 406);
        scene->addChild(bar);
        step();
    }
    // The bar's one draw command in the last frame (or null when it drew nothing).
    static const DrawCommand* drawn() {
        for (const DrawCommand& c : engine::stage().drawList().commands()) {
            if (c.image && c.image->file.rfind("PL2_", 0) == 0) return &c;
        }
        return nullptr;
    }
    ProgressTimer* bar = nullptr;
};

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

TEST_F(ProgressTest, ShownPartFollowsPercentageMidpointAndRate) {
    // An axis with rate 0 stays full; one with rate 1 shrinks to the percentage. The midpoint
    // shares out the hidden rest: at 25 % with midpoint 1 the height is 50 and y is (200 - 50) * 1
    // = 150; at 50 % with midpoint 0.5, y is (200 - 100) * 0.5 = 50.
    struct Case { Vec2 rate, mid; float percent; Rect shown; };
    const Case cases[] = {
        // Vertical bars: from the bottom edge, hanging from the top edge.
        {{0, 1}, {0, 0}, 0, {0, 0, 100, 0}},
        {{0, 1}, {0, 0}, 25, {0, 0, 100, 50}},
        {{0, 1}, {0, 0}, 100, {0, 0, 100, 200}},
        {{0, 1}, {0, 1}, 25, {0, 150, 100, 50}},
        {{0, 1}, {0, 1}, 100, {0, 0, 100, 200}},
        {{0, 1}, {0, 0.5f}, 50, {0, 50, 100, 100}},
        // Horizontal bars.
        {{1, 0}, {0, 0}, 30, {0, 0, 30, 200}},
        {{1, 0}, {1, 0}, 30, {70, 0, 30, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate.x << "," << c.rate.y << " mid " << c.mid.x << ","
                                        << c.mid.y << " at " << c.percent);
        bar->setBarChangeRate(c.rate);
        bar->setMidpoint(c.mid);
        bar->setPercentage(c.percent);
        // No frame is run in between: shownRect answers for the values just set.
        expectRect(bar->shownRect(), c.shown.origin.x, c.shown.origin.y, c.shown.size.width, c.shown.size.height);
    }
}

TEST_F(ProgressTest, TheShownPartIsDrawnWhereItSitsInTheImage) {
    // Bottom-anchored at (347, 406): the image spans x 297..397, y 406..606.
    bar->setPercentage(25);
    step();
    const DrawCommand* c = drawn();
    ASSERT_NE(c, nullptr);
    expectRect(c->source, 0, 0, 100, 50);
    Vec2 origin = c->transform.apply({0, 0});
    // The anchor is the middle of the full image's width: 347 - 0.5 * 100 = 297. It does not shift
    // with the shown part.
    EXPECT_NEAR(origin.x, 297, 1e-3);
    EXPECT_NEAR(origin.y, 406, 1e-3);   // grows from the bottom edge

    bar->setMidpoint({0, 1});
    step();
    c = drawn();
    ASSERT_NE(c, nullptr);
    expectRect(c->source, 0, 150, 100, 50);
    Vec2 top = c->transform.apply({0, 50});
    // The command's own origin is the lower left corner of the shown part, not of the image: 406 +
    // 150 = 556, and 50 higher lies the image's top edge at 606.
    EXPECT_NEAR(c->transform.apply({0, 0}).y, 556, 1e-3);
    EXPECT_NEAR(top.y, 606, 1e-3);   // hangs from the top edge

    bar->setPercentage(0);
    step();
    // At 0 % no command is issued at all, instead of a quad without height.
    EXPECT_EQ(drawn(), nullptr);
}

TEST_F(ProgressTest, PercentageIsClamped) {
    // NaN compares false with both limits, so a plain range check would let it through. It has to
    // come out as 0, a value the geometry can use.
    const std::pair<float, float> cases[] = {
        {-5, 0}, {0, 0}, {42.5f, 42.5f}, {100, 100}, {150, 100}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto [in, out] : cases) {
        bar->setPercentage(in);
        EXPECT_EQ(bar->getPercentage(), out) << in;
    }
}

TEST_F(ProgressTest, TintOpacityAndANewImageShowInTheDrawing) {
    bar->setPercentage(100);
    bar->setColor({251, 147, 194});
    bar->setOpacity(128);
    // The image is replaced after tint and opacity are set, so the colour check below also shows
    // that both belong to the bar and survive a new sprite.
    bar->setSprite(Sprite::create("PL2_Texture_3.png"));
    step();
    const DrawCommand* c = drawn();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->image->file, "PL2_Texture_3.png");
    EXPECT_EQ(c->color, (Color4B{251, 147, 194, 128}));
    EXPECT_EQ(bar->getContentSize(), Size(100, 200));

    nlohmann::json j = dumpTree(bar);
    EXPECT_EQ(j["percent"], 100.0);
    EXPECT_EQ(j["image"], "PL2_Texture_3.png");
}

TEST_F(ProgressTest, TheBarOutlivesTheSpriteItWasMadeFrom) {
    // Nobody else holds the sprite: the bar keeps it alive across frames.
    bar->setPercentage(50);
    step(3);
    ASSERT_NE(bar->getSprite(), nullptr);
    EXPECT_EQ(bar->getSprite()->getFile(), "PL2_Nail.png");
    EXPECT_NE(drawn(), nullptr);
}

TEST_F(ProgressTest, ProgressToStartsFromWhereTheBarIs) {
    bar->setPercentage(30);
    bar->runAction(ProgressTo::create(1.0f, 80));
    seconds(0.5);
    // Half-way from 30 to 80 is 55. The bar moves 50 % a second, under 1 % a frame, so the margin
    // allows one frame.
    EXPECT_NEAR(bar->getPercentage(), 55, 1.0);
    seconds(0.6);
    // Exact, because a finished action must land on its target and not on the last frame's
    // estimate.
    EXPECT_EQ(bar->getPercentage(), 80);
    EXPECT_EQ(bar->getNumberOfRunningActions(), 0);
}

TEST_F(ProgressTest, TheColourWipeSequenceEndsWithTheBarsSwapped) {
    // The new look grows to 100 % in 2 s and drops to 0 % at once; the old one shrinks from 100 %.
    ProgressTimer* old = ProgressTimer::create(Sprite::create("PL2_Nail.png"));
    old->setBarChangeRate({0, 1});
    old->setMidpoint({0, 1});
    old->setPercentage(100);
    scene->addChild(old);
    bool swapped = false;
    // The second step has zero duration, so it sets 0 as soon as the first is done. The lambda
    // below captures swapped by reference, which works because the frames run inside this test.
    bar->runAction(Sequence::create({ProgressTo::create(2, 100), ProgressTo::create(0, 0)}));
    old->runAction(Sequence::create({ProgressFromTo::create(2, 100, 0), CallFunc::create([&] { swapped = true; })}));
    seconds(1);
    // Reaching 50 after half the time also shows that a bar with no percentage set starts from 0.
    EXPECT_NEAR(bar->getPercentage(), 50, 1.0);
    EXPECT_NEAR(old->getPercentage(), 50, 1.0);
    // The boundary between them is the same line: the new part's top meets the old part's bottom.
    EXPECT_NEAR(bar->shownRect().maxY(), old->shownRect().minY(), 2.0);
    // 2.05 s in total, just past the 2 s fades, so the instant steps after them have run too.
    seconds(1.05);
    EXPECT_EQ(bar->getPercentage(), 0);
    EXPECT_EQ(old->getPercentage(), 0);
    EXPECT_TRUE(swapped);
}

TEST_F(ProgressTest, ProgressActionsCloneWithTheirSettings) {
    RefPtr<Action> a = ProgressFromTo::create(2, 100, 0)->clone();
    // The bar is at 0, yet the clone must start from its own 100: after 0.5 of 2 s it gives 75.
    // The RefPtr keeps the clone readable for the checks after the run.
    bar->runAction(a.get());
    seconds(0.5);
    EXPECT_NEAR(bar->getPercentage(), 75, 1.0);
    EXPECT_EQ(a->getDuration(), 2.0f);
    EXPECT_STREQ(a->name(), "ProgressFromTo");
}

TEST_F(ProgressTest, ABarOverAMissingImageDrawsNothingAndDoesNotFail) {
    // Two different situations: here a sprite exists but has no image, while further down there is
    // no sprite at all. Both must still give a usable bar.
    ProgressTimer* p = ProgressTimer::create(Sprite::create("missing.png"));
    ASSERT_NE(p, nullptr);
    p->setPercentage(100);
    scene->addChild(p);
    step();
    // Even at 100 % the shown part is empty, because the percentage is taken of a zero size.
    expectRect(p->shownRect(), 0, 0, 0, 0);
    ProgressTimer* none = ProgressTimer::create(nullptr);
    ASSERT_NE(none, nullptr);
    none->setPercentage(50);
    scene->addChild(none);
    // Getting through this frame is the check: drawing has to cope with a null sprite.
    step();
}

}  // namespace
