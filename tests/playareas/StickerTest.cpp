// Sticker editing in the decoration step, through the real scene: where a new sticker lands,
// picking (inside the sticker's own turned and sized rectangle), the drag table, the panel's delete
// with its renumbering, turning and resizing for as long as a button is held (a cancelled touch
// lets go too), overlapping stickers, and a thousand stickers.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "engine/core/Audio.h"
#include "engine/core/Random.h"
#include "playareas/PlayArea_4.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Sprite;
using engine::Vec2;

namespace {

class Stickers : public ::testing::Test {
protected:
    void SetUp() override {
        l = h.start<PlayArea_4>();
        ASSERT_NE(l, nullptr);
        ASSERT_GT(l->sticker_panel->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
        h.wait(2.7);   // the side bar is in
    }
    // Taps item j (5..9 show at the list's top) of the shown list and returns the new sticker,
    // moved to `at`.
    Sprite* add(int j, Vec2 at) {
        h.tap(scenario::centreOf(l->item_thumbs[static_cast<std::size_t>(l->curr_category)][static_cast<std::size_t>(j)]));
        Sprite* s = l->stickers().back();
        s->setPosition(at);
        return s;
    }
    Sprite* numbered(int n) const {
        for (Sprite* s : l->stickers())
            if (s->getTag() == n) return s;
        return nullptr;
    }
    std::vector<int> numbers() const {
        std::vector<int> tags;
        for (Sprite* s : l->stickers()) tags.push_back(s->getTag());
        std::sort(tags.begin(), tags.end());
        return tags;
    }
    static std::vector<int> oneTo(int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        std::iota(v.begin(), v.end(), 1);
        return v;
    }
    // Touches a sticker and lets go (it is picked; the panel slides in).
    void pick(Vec2 p) {
        h.down(p.x, p.y);
        h.up(p.x, p.y);
        h.wait(0.15);
    }
    Vec2 button(int tag) const { return scenario::centreOf(l->sticker_buttons[tag - 101]); }
    void press(int tag) { h.down(button(tag).x, button(tag).y); }
    void release(int tag) { h.up(button(tag).x, button(tag).y); }
    int played(const std::string& file) const { return h.effectsStarted(file); }

    GameHarness h;
    PlayArea_4* l = nullptr;
};

TEST_F(Stickers, ANewStickerLandsAtARandomSpotAndIsNotPicked) {
    engine::rng().seed(1234);
    engine::Random expected;
    expected.seed(1234);
    const int x = expected.intInRange(200, 568);
    const int y = expected.intInRange(400, 800);

    h.tap(scenario::centreOf(l->item_thumbs[0][5]));
    ASSERT_EQ(l->sticker_count, 1);
    Sprite* s = l->stickers().back();
    EXPECT_EQ(s->getPosition(), Vec2(static_cast<float>(x), static_cast<float>(y))) << "x first, shared generator";
    EXPECT_EQ(s->getFile(), "main_item_1_6.png");
    EXPECT_EQ(s->getTag(), 1);
    EXPECT_EQ(s->getLocalZOrder(), 100);
    EXPECT_EQ(s->getScale(), 1.0f);
    EXPECT_EQ(s->getRotation(), 0.0f);
    EXPECT_EQ(s->getName(), "sticker");
    EXPECT_EQ(l->selected_sticker, 0);
    h.wait(0.5);
    EXPECT_EQ(l->sticker_panel->getPosition(), Vec2(-150, 512));
    EXPECT_EQ(played("tap button.mp3"), 1) << "the item tap's sound only";

    // Over many stickers the spots cover the whole range, ends included.
    int minX = 1000, maxX = 0, minY = 1000, maxY = 0;
    for (int k = 0; k < 400; ++k) {
        l->addStiker(1);
        const Vec2 p = l->stickers().back()->getPosition();
        minX = std::min(minX, static_cast<int>(p.x));
        maxX = std::max(maxX, static_cast<int>(p.x));
        minY = std::min(minY, static_cast<int>(p.y));
        maxY = std::max(maxY, static_cast<int>(p.y));
    }
    EXPECT_GE(minX, 200);
    EXPECT_LE(maxX, 568);
    EXPECT_GE(minY, 400);
    EXPECT_LE(maxY, 800);
    EXPECT_LT(minX, 215);
    EXPECT_GT(maxY, 785);
}

TEST_F(Stickers, ATouchPicksTheStickerBringsItToTheFrontAndSlidesThePanelIn) {
    Sprite* first = add(9, {300, 500});
    Sprite* second = add(6, {450, 750});
    const auto* audio = dynamic_cast<const engine::NullAudioBackend*>(&h.audio().backend());
    ASSERT_NE(audio, nullptr);
    const auto stopsBefore = std::count(audio->calls().begin(), audio->calls().end(), "stopAllEffects");

    h.down(300, 500);
    EXPECT_EQ(l->selected_sticker, 1);
    EXPECT_EQ(l->sticker_preview->getFile(), "main_item_1_10.png");
    EXPECT_EQ(std::count(audio->calls().begin(), audio->calls().end(), "stopAllEffects"), stopsBefore + 1)
        << "the sticker's sound stops the others first";
    const auto& kids = l->sortedChildren();
    EXPECT_GT(std::find(kids.begin(), kids.end(), first), std::find(kids.begin(), kids.end(), second))
        << "drawn after the other sticker";
    h.up(300, 500);
    h.wait(0.1);
    EXPECT_EQ(l->sticker_panel->getPosition(), Vec2(100, 512));

    // The other sticker: picked, the panel stays where it is; touching the background changes nothing.
    pick({450, 750});
    EXPECT_EQ(l->selected_sticker, 2);
    EXPECT_EQ(l->sticker_preview->getFile(), "main_item_1_7.png");
    EXPECT_EQ(l->sticker_panel->getNumberOfRunningActions(), 0);
    pick({384, 300});
    EXPECT_EQ(l->selected_sticker, 2);
    EXPECT_EQ(l->sticker_panel->getPosition(), Vec2(100, 512));
}

TEST_F(Stickers, ATouchCountsOnlyInsideTheStickersOwnTurnedAndSizedRectangle) {
    Sprite* s = add(9, {384, 600});
    const float half = s->getContentSize().width / 2;
    ASSERT_GT(half, 20);
    struct Case {
        float rotation, scale;
        Vec2 offset;
        bool taken;
    };
    const Case cases[] = {
        {0, 1, {half - 2, half - 2}, true},
        {45, 1, {half - 2, half - 2}, false},          // the corner turned away
        {45, 1, {half * 1.3f, 0}, true},               // the corner turned into the touch
        {0, 1, {half * 1.3f, 0}, false},
        {0, 1.5f, {half * 1.3f, 0}, true},
        {0, 0.75f, {half * 0.9f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " " << c.scale << " " << c.offset.x);
        l->selected_sticker = 0;
        s->setRotation(c.rotation);
        s->setScale(c.scale);
        const Vec2 p{384 + c.offset.x, 600 + c.offset.y};
        h.down(p.x, p.y);
        h.up(p.x, p.y);
        EXPECT_EQ(l->selected_sticker, c.taken ? 1 : 0);
    }
}

TEST_F(Stickers, ADraggedStickerFollowsTheDragTable) {
    Sprite* s = add(9, {384, 600});
    struct Case {
        Vec2 touch, sticker;
    };
    const Case cases[] = {
        // left column: below, in and above the middle band
        {{100, 300}, {239, 450}}, {{100, 600}, {239, 660}}, {{100, 900}, {239, 869}},
        // middle column
        {{300, 300}, {300, 380}}, {{300, 600}, {300, 660}}, {{300, 900}, {300, 869}},
        // right column
        {{600, 300}, {405, 380}}, {{600, 600}, {445, 660}}, {{600, 900}, {405, 869}},
        // the edges of the bands belong to the middle
        {{239, 410}, {239, 470}}, {{445, 869}, {445, 929}}, {{238, 409}, {239, 450}}, {{446, 870}, {405, 869}},
    };
    h.down(384, 600);
    ASSERT_EQ(l->selected_sticker, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.touch.x << "," << c.touch.y);
        h.move(c.touch.x, c.touch.y);
        EXPECT_EQ(s->getPosition(), c.sticker);
    }
    h.up(600, 600);
    EXPECT_EQ(s->getPosition(), Vec2(405, 869)) << "the end moves nothing";
}

TEST_F(Stickers, OverlappingStickersUnderOneTouchAllTakeIt) {
    Sprite* a = add(9, {384, 600});
    Sprite* b = add(8, {400, 610});
    Sprite* c = add(7, {600, 900});   // out of the way
    h.down(390, 605);
    EXPECT_EQ(played("tap button.mp3"), 3 + 2) << "each sticker under the touch answers";
    EXPECT_EQ(l->selected_sticker, 1) << "the last asked (drawn lowest) stays picked";
    h.move(300, 600);
    EXPECT_EQ(a->getPosition(), Vec2(300, 660));
    EXPECT_EQ(b->getPosition(), Vec2(300, 660));
    EXPECT_EQ(c->getPosition(), Vec2(600, 900));
    h.up(300, 600);
}

TEST_F(Stickers, DeletingTheNewestKeepsTheOtherNumbers) {
    add(9, {300, 500});
    add(8, {300, 700});
    Sprite* newest = add(7, {450, 600});
    pick({450, 600});
    ASSERT_EQ(l->selected_sticker, 3);
    ASSERT_EQ(l->sticker_panel->getPosition(), Vec2(100, 512));
    press(PlayArea_4::kDeleteTag);
    EXPECT_EQ(played("tap_delete.mp3"), 1);
    EXPECT_EQ(l->sticker_count, 2);
    EXPECT_EQ(numbers(), oneTo(2));
    EXPECT_EQ(l->selected_sticker, 0);
    EXPECT_EQ(std::count(l->stickers().begin(), l->stickers().end(), newest), 0);
    release(PlayArea_4::kDeleteTag);
    h.wait(0.15);
    EXPECT_EQ(l->sticker_panel->getPosition(), Vec2(-150, 512));
    EXPECT_EQ(l->sticker_preview->getFile(), "main_item_1_8.png") << "the preview keeps the deleted image";
    EXPECT_EQ(numbered(1)->getFile(), "main_item_1_10.png");
    EXPECT_EQ(numbered(2)->getFile(), "main_item_1_9.png");
}

TEST_F(Stickers, DeletingAnotherGivesItsNumberToTheNewest) {
    add(9, {300, 500});
    add(8, {300, 700});
    add(7, {450, 600});
    pick({300, 500});
    ASSERT_EQ(l->selected_sticker, 1);
    press(PlayArea_4::kDeleteTag);
    release(PlayArea_4::kDeleteTag);
    EXPECT_EQ(l->sticker_count, 2);
    EXPECT_EQ(numbers(), oneTo(2));
    EXPECT_EQ(numbered(1)->getFile(), "main_item_1_8.png") << "the newest took number 1";
    EXPECT_EQ(numbered(2)->getFile(), "main_item_1_9.png");
    // The next sticker takes the number after the count again.
    add(5, {600, 900});
    EXPECT_EQ(numbers(), oneTo(3));
    ASSERT_NE(numbered(3), nullptr);
    EXPECT_EQ(numbered(3)->getFile(), "main_item_1_6.png");
    // And the renumbered sticker answers as number 1.
    pick({450, 600});
    EXPECT_EQ(l->selected_sticker, 1);
}

TEST_F(Stickers, TwoFingersOnDeleteDeleteOneSticker) {
    add(9, {300, 500});
    add(8, {300, 700});
    pick({300, 700});
    const Vec2 d = button(PlayArea_4::kDeleteTag);
    h.touches(engine::TouchPhase::Began, {d, {d.x + 1, d.y}});
    h.touches(engine::TouchPhase::Ended, {d, {d.x + 1, d.y}});
    EXPECT_EQ(l->sticker_count, 1);
    EXPECT_EQ(numbers(), oneTo(1));
    EXPECT_EQ(played("tap_delete.mp3"), 1);
}

TEST_F(Stickers, APanelButtonWithNothingPickedOnlyShowsItsPress) {
    Sprite* s = add(9, {300, 500});
    pick({300, 500});
    l->selected_sticker = 0;   // as after a delete, with the panel still in
    const int others = played("tap_other.mp3");
    for (int tag = 101; tag <= 105; ++tag) {
        SCOPED_TRACE(tag);
        press(tag);
        EXPECT_FLOAT_EQ(l->sticker_buttons[tag - 101]->getScale(), 0.9f);
        h.wait(0.3);
        release(tag);
        EXPECT_FLOAT_EQ(l->sticker_buttons[tag - 101]->getScale(), 1.0f);
    }
    EXPECT_EQ(played("tap_other.mp3"), others);
    EXPECT_EQ(played("tap_delete.mp3"), 0);
    EXPECT_EQ(l->sticker_count, 1);
    EXPECT_EQ(s->getRotation(), 0);
    EXPECT_EQ(s->getScale(), 1);
}

TEST_F(Stickers, TurningIsTwoDegreesAtOnceThenAHundredASecondWhileHeld) {
    struct Case {
        int tag;
        float sign;
    };
    for (Case c : {Case{PlayArea_4::kTurnLeftTag, -1}, Case{PlayArea_4::kTurnRightTag, 1}}) {
        SCOPED_TRACE(c.tag);
        Sprite* s = l->stickers().empty() ? add(9, {384, 600}) : l->stickers().back();
        s->setRotation(0);
        pick({384, 600});
        press(c.tag);
        // The press frame: 2 at once, and the turn has had its first 1/60 s.
        EXPECT_NEAR(s->getRotation(), c.sign * (2 + 100.0f / 60), 0.01);
        h.wait(1.0);
        EXPECT_NEAR(s->getRotation(), c.sign * (2 + 100.0f * 61 / 60), 0.05);
        // Sliding off the button does not stop it.
        h.move(600, 300);
        h.wait(0.5);
        EXPECT_NEAR(s->getRotation(), c.sign * (2 + 100.0f * 92 / 60), 0.05);
        h.up(600, 300);
        const float stopped = s->getRotation();
        h.wait(0.5);
        EXPECT_EQ(s->getRotation(), stopped);
        EXPECT_FLOAT_EQ(l->sticker_buttons[c.tag - 101]->getScale(), 1.0f);
    }
    EXPECT_EQ(played("tap_other.mp3"), 2);
}

TEST_F(Stickers, ACancelledTouchOnAButtonLetsGoLikeALiftedFinger) {
    Sprite* s = add(9, {384, 600});
    pick({384, 600});
    press(PlayArea_4::kTurnRightTag);
    h.wait(0.5);
    h.cancel(button(PlayArea_4::kTurnRightTag).x, button(PlayArea_4::kTurnRightTag).y);
    const float turned = s->getRotation();
    EXPECT_GT(turned, 50);
    h.wait(1.0);
    EXPECT_EQ(s->getRotation(), turned) << "it never keeps spinning on its own";
    EXPECT_FLOAT_EQ(l->sticker_buttons[PlayArea_4::kTurnRightTag - 101]->getScale(), 1.0f);

    press(PlayArea_4::kBiggerTag);
    h.wait(0.5);
    h.cancel(button(PlayArea_4::kBiggerTag).x, button(PlayArea_4::kBiggerTag).y);
    const float grown = s->getScale();
    EXPECT_GT(grown, 1.05f);
    h.wait(1.0);
    EXPECT_EQ(s->getScale(), grown);
}

TEST_F(Stickers, BiggerAndSmallerStopAtTheirLimitsAndDoNothingBeyond) {
    Sprite* s = add(9, {384, 600});
    pick({384, 600});
    // 1 to 1.5 takes 3 s at 1/6 a second; held longer it stays at 1.5.
    press(PlayArea_4::kBiggerTag);
    h.wait(1.0);
    EXPECT_NEAR(s->getScale(), 1 + 61.0f / 60 / 6, 0.002);
    h.wait(2.5);
    EXPECT_EQ(s->getScale(), 1.5f);
    release(PlayArea_4::kBiggerTag);
    EXPECT_EQ(played("tap_other.mp3"), 1);
    press(PlayArea_4::kBiggerTag);
    EXPECT_EQ(played("tap_other.mp3"), 1) << "at the limit: no sound, no change";
    EXPECT_EQ(s->getNumberOfRunningActions(), 0);
    release(PlayArea_4::kBiggerTag);

    // 1.5 to 0.75 takes 4.5 s; half-way released, it stays where it is.
    press(PlayArea_4::kSmallerTag);
    h.wait(1.5);
    release(PlayArea_4::kSmallerTag);
    const float half = s->getScale();
    EXPECT_NEAR(half, 1.5f - 91.0f / 60 / 6, 0.002);   // the press frame and 90 more
    h.wait(0.5);
    EXPECT_EQ(s->getScale(), half);
    press(PlayArea_4::kSmallerTag);
    h.wait(5.0);
    EXPECT_EQ(s->getScale(), 0.75f);
    release(PlayArea_4::kSmallerTag);
    press(PlayArea_4::kSmallerTag);
    release(PlayArea_4::kSmallerTag);
    EXPECT_EQ(played("tap_other.mp3"), 3);
    EXPECT_EQ(s->getScale(), 0.75f);
}

TEST_F(Stickers, AThousandStickersStayNumberedAndAnswer) {
    for (int k = 0; k < 1000; ++k) l->addStiker(k % 10 + 1);
    h.frames(2);
    EXPECT_EQ(l->sticker_count, 1000);
    EXPECT_EQ(numbers(), oneTo(1000));

    // Away from all the others, the newest alone takes a touch.
    Sprite* newest = l->stickers().back();
    newest->setPosition(700, 950);
    pick({700, 950});
    EXPECT_EQ(l->selected_sticker, 1000);
    // Number 500 under it: both take the touch, the lower one is asked last and stays picked.
    Sprite* mid = numbered(500);
    mid->setPosition(700, 950);
    pick({700, 950});
    EXPECT_EQ(l->selected_sticker, 500);
    press(PlayArea_4::kDeleteTag);
    release(PlayArea_4::kDeleteTag);
    EXPECT_EQ(newest->getTag(), 500) << "the newest took the freed number";
    EXPECT_EQ(l->sticker_count, 999);
    EXPECT_EQ(numbers(), oneTo(999));
    h.tap(scenario::centreOf(l->item_thumbs[0][9]));
    EXPECT_EQ(l->sticker_count, 1000);
    EXPECT_EQ(numbers(), oneTo(1000));
}

}  // namespace
