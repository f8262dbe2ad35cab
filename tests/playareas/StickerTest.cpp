// Sticker editing in the decoration step, through the real scene: where a new sticker lands,
// picking (inside the sticker's own turned and sized rectangle), the drag table, the panel's delete
// with its renumbering, turning and resizing for as long as a button is held (a cancelled touch
// lets go too, and a hold stays with its finger), stacked stickers, and a thousand stickers.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "engine/core/Audio.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/DrawList.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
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
    // One finger with its own id, as a phone reports it: it stays down until its own end.
    void finger(engine::TouchPhase phase, int id, Vec2 p) {
        engine::Stage& stage = engine::stage();
        stage.input().queueTouches(phase, {{id, stage.convertToView(p)}});
        h.frames(1);
    }

    GameHarness h;
    PlayArea_4* l = nullptr;
};

// The scene as drawn at this moment (no time passes).
void drawNow(engine::SoftwareFrame& frame) {
    engine::Stage& stage = engine::stage();
    engine::DrawList list;
    stage.buildDrawList(stage.scenes().getRunningScene(), list);
    frame.render(list);
}

// Where a sticker is drawn: the box of the pixels that change when it is hidden, at this moment,
// looked for within 200 units of where the node says it is.
engine::Rect drawnBox(Sprite* sticker) {
    engine::SoftwareFrame with, without;
    drawNow(with);
    const bool visible = sticker->isVisible();
    sticker->setVisible(false);
    drawNow(without);
    sticker->setVisible(visible);
    const engine::Rect near = scenario::worldBox(sticker);
    const int x0 = std::max(0, static_cast<int>(near.minX()) - 200), x1 = std::min(768, static_cast<int>(near.maxX()) + 200);
    const int y0 = std::max(0, static_cast<int>(near.minY()) - 200), y1 = std::min(1024, static_cast<int>(near.maxY()) + 200);
    int minX = 768, maxX = -1, minY = 1024, maxY = -1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const engine::Color4B p = with.pixel(x, 1023 - y), q = without.pixel(x, 1023 - y);
            if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return {};
    return {static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX + 1),
            static_cast<float>(maxY - minY + 1)};
}

// Pixels that differ between two frames inside `box` (design units, origin bottom left).
int pixelsDiffering(const engine::SoftwareFrame& a, const engine::SoftwareFrame& b, engine::Rect box) {
    int n = 0;
    for (int y = static_cast<int>(box.minY()); y < static_cast<int>(box.maxY()); ++y) {
        for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); ++x) {
            const engine::Color4B p = a.pixel(x, 1023 - y), q = b.pixel(x, 1023 - y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) ++n;
        }
    }
    return n;
}

// The part of the random range (x 200..568, y 400..800) that lies on the nail's box.
engine::Rect placementArea(const PlayArea_4* l) {
    const engine::Rect nail = l->nail->getBoundingBox();
    const float x0 = std::max(200.0f, nail.minX()), x1 = std::min(568.0f, nail.maxX());
    const float y0 = std::max(400.0f, nail.minY()), y1 = std::min(800.0f, nail.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST_F(Stickers, ANewStickerLandsAtARandomSpotOnTheNailAndIsNotPicked) {
    const engine::Rect area = placementArea(l);
    ASSERT_GT(area.size.width, 100) << "the nail lies across the range";
    ASSERT_GT(area.size.height, 300);
    // The same two draws as over the whole range (x first, then y, from the shared generator), each
    // carried over evenly onto the nail's part of it: a seeded run draws what it always drew.
    engine::rng().seed(1234);
    engine::Random expected;
    expected.seed(1234);
    const int x = expected.intInRange(200, 568);
    const int y = expected.intInRange(400, 800);
    const Vec2 want(area.minX() + static_cast<float>(x - 200) * area.size.width / 368,
                    area.minY() + static_cast<float>(y - 400) * area.size.height / 400);

    h.tap(scenario::centreOf(l->item_thumbs[0][5]));
    ASSERT_EQ(l->sticker_count, 1);
    Sprite* s = l->stickers().back();
    EXPECT_NEAR(s->getPosition().x, want.x, 0.01);
    EXPECT_NEAR(s->getPosition().y, want.y, 0.01);
    EXPECT_EQ(expected.intInRange(0, 1 << 30), engine::rng().intInRange(0, 1 << 30))
        << "no draw more, no draw less";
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

    // Over many stickers the spots cover the nail's part of the range, ends included.
    float minX = 1000, maxX = 0, minY = 1000, maxY = 0;
    for (int k = 0; k < 400; ++k) {
        l->addStiker(1);
        const Vec2 p = l->stickers().back()->getPosition();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_GE(minX, area.minX());
    EXPECT_LE(maxX, area.maxX());
    EXPECT_GE(minY, area.minY());
    EXPECT_LE(maxY, area.maxY());
    EXPECT_LT(minX, area.minX() + 8);
    EXPECT_GT(maxX, area.maxX() - 8);
    EXPECT_GT(maxY, area.maxY() - 15);
}

// What the child sees: each new sticker is drawn on the nail, not beside it.
TEST_F(Stickers, NewStickersAreDrawnOnTheNail) {
    engine::rng().seed(99);
    // The nail's box, with a few units for a sticker shape that is not centred in its image.
    engine::Rect nail = scenario::worldBox(l->nail);
    nail = {nail.minX() - 6, nail.minY() - 6, nail.size.width + 12, nail.size.height + 12};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        h.tap(scenario::centreOf(l->item_thumbs[0][9]));
        const engine::Rect drawn = drawnBox(l->stickers().back());
        ASSERT_GT(drawn.size.width, 0) << "the sticker is drawn";
        EXPECT_TRUE(nail.containsPoint({drawn.midX(), drawn.midY()}))
            << "drawn around (" << drawn.midX() << ", " << drawn.midY() << ")";
    }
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

// Stacked stickers come apart: only the one in front under the finger takes the touch.
TEST_F(Stickers, OnlyTheTopmostStickerUnderTheFingerTakesATouch) {
    Sprite* a = add(9, {384, 600});
    Sprite* b = add(8, {400, 610});   // in front: added later
    Sprite* c = add(7, {300, 800});   // out of the way
    const int taps = played("tap button.mp3");
    h.down(390, 605);
    EXPECT_EQ(played("tap button.mp3"), taps + 1) << "one sticker answers";
    EXPECT_EQ(l->selected_sticker, 2);
    h.move(300, 540);
    h.up(300, 540);
    EXPECT_EQ(b->getPosition(), Vec2(300, 600));
    EXPECT_EQ(a->getPosition(), Vec2(384, 600)) << "the one below stays";
    EXPECT_EQ(c->getPosition(), Vec2(300, 800));
    // On screen the two are now apart.
    const engine::Rect drawnA = drawnBox(a), drawnB = drawnBox(b);
    EXPECT_NEAR(drawnA.midX(), 384, 8);
    EXPECT_NEAR(drawnA.midY(), 600, 8);
    EXPECT_NEAR(drawnB.midX(), 300, 8);

    // The one below, now uncovered, is picked and brought to the front by a touch of its own; it
    // then covers the third, which stays put when the pair is touched where they overlap.
    h.down(384, 600);
    EXPECT_EQ(l->selected_sticker, 1);
    h.move(330, 540);
    h.up(330, 540);
    EXPECT_EQ(a->getPosition(), Vec2(330, 600));
    EXPECT_EQ(b->getPosition(), Vec2(300, 600));
    h.down(315, 600);
    EXPECT_EQ(l->selected_sticker, 1) << "a is in front now";
    h.up(315, 600);
}

// A hold belongs to the finger that pressed the button: picking another sticker meanwhile does not
// take it over, and once every finger is up nothing turns or grows any more.
TEST_F(Stickers, LiftingEveryFingerStopsEveryHold) {
    for (int tag : {PlayArea_4::kTurnLeftTag, PlayArea_4::kTurnRightTag, PlayArea_4::kBiggerTag,
                    PlayArea_4::kSmallerTag}) {
        SCOPED_TRACE(tag);
        for (Sprite* s : l->stickers()) s->setPosition(-500, -500);   // the last case's pair, out of reach
        Sprite* first = add(9, {300, 500});
        Sprite* second = add(8, {420, 750});
        pick(first->getPosition());
        ASSERT_EQ(l->selected_sticker, first->getTag());
        finger(engine::TouchPhase::Began, 0, button(tag));
        h.wait(0.3);
        finger(engine::TouchPhase::Began, 1, second->getPosition());
        ASSERT_EQ(l->selected_sticker, second->getTag()) << "the second finger picks the other sticker";
        h.wait(0.2);
        finger(engine::TouchPhase::Ended, 0, button(tag));
        finger(engine::TouchPhase::Ended, 1, second->getPosition());

        const float rotation = first->getRotation(), scale = first->getScale();
        EXPECT_TRUE(rotation != 0 || scale != 1.0f) << "the hold did act";
        engine::SoftwareFrame now, later;
        drawNow(now);
        h.wait(0.5);
        drawNow(later);
        EXPECT_EQ(pixelsDiffering(now, later, {200, 380, 220, 240}), 0) << "the first sticker is still";
        EXPECT_EQ(first->getRotation(), rotation);
        EXPECT_EQ(first->getScale(), scale);
        EXPECT_EQ(second->getRotation(), 0.0f);
        EXPECT_EQ(second->getScale(), 1.0f);
        EXPECT_EQ(first->getNumberOfRunningActions(), 0);
    }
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
    // Number 500 under it: the newest, in front, alone takes the touch.
    Sprite* mid = numbered(500);
    mid->setPosition(700, 950);
    pick({700, 950});
    EXPECT_EQ(l->selected_sticker, 1000);
    // Beside it, 500 is picked and deleted.
    mid->setPosition(560, 950);
    pick({560, 950});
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
