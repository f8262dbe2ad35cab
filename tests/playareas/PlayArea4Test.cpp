// The decoration step through the real scene: the painted nail, the category pages and item lists,
// item taps against drags, the first touch of an event, the Next reveal at the first item and the
// way back to level selection, and the back key that only the settings panel hears.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/SceneSkeleton.h"
#include "engine/core/ImageCache.h"
#include "engine/widgets/ScrollView.h"
#include "playareas/PlayArea_4.h"
#include "playareas/SettingPanel.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Rect;
using engine::Vec2;

namespace {

// Fixture for the tests that need one running decoration step. The harness comes up with the
// fixture, and l points into the scene it runs, so l is good only while that scene is on stage.
class Step4 : public ::testing::Test {
protected:
    void SetUp() override {
        // These go in before start, since the layer shows the chosen finger, colour and texture as
        // soon as it is built.
        globals().selected_finger = 3;
        globals().selected_color = 5;
        globals().selected_texture = 4;
        l = h.start<PlayArea_4>();
        ASSERT_NE(l, nullptr);
        // Positions in these tests derive from image sizes, so a zero width would make them
        // meaningless. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_GT(l->side_bar->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
    }
    void barIn() { h.wait(2.7); }
    // j counts from 0 within the current category, while image names count from 1: in category 0,
    // item(9) is the thumb whose sticker is main_item_1_10.png.
    engine::Sprite* item(int j) const {
        return l->item_thumbs[static_cast<std::size_t>(l->curr_category)][static_cast<std::size_t>(j)];
    }
    Vec2 itemAt(int j) const { return scenario::centreOf(item(j)); }
    Rect listRect() const { return scenario::worldBox(l->item_lists[l->curr_category]); }
    Vec2 buttonAt(int i) const { return scenario::centreOf(l->category_buttons[i]); }
    // A running total since the harness started, so the expected numbers below add up over the
    // whole test.
    int taps() const { return h.effectsStarted("tap button.mp3"); }

    GameHarness h;
    PlayArea_4* l = nullptr;
};

struct PaintCase {
    int color;
    int texture;
};

TEST(Step4Nail, ShowsTheColourAndTextureChosenInStepTwo) {
    const PaintCase cases[] = {{0, 1}, {7, 3}, {20, 8}};
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.color);
        GameHarness h;
        globals().selected_finger = 4;
        globals().selected_color = c.color;
        globals().selected_texture = c.texture;
        auto* l = h.start<PlayArea_4>();
        EXPECT_EQ(l->nail->getFile(), "PL2_Nail.png");
        EXPECT_EQ(l->nail->getColor(), kNailColors[c.color]);
        // The colour is an index into kNailColors, but the texture number goes into the file name
        // as it stands: 3 gives PL2_Texture_3.png.
        EXPECT_EQ(l->nail_texture->getFile(), "PL2_Texture_" + std::to_string(c.texture) + ".png");
        EXPECT_EQ(l->finger->getFile(), "PL_finger_4.png");
    }
}

TEST_F(Step4, LayoutHasCategoriesItemsAndThePanelOffTheLeftEdge) {
    EXPECT_EQ(l->keypadListener(), nullptr) << "no back-key handler of its own";
    EXPECT_FALSE(l->next_button->isVisible());
    EXPECT_EQ(l->category_no, 1);
    EXPECT_EQ(l->curr_category, 0);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l->category_buttons[i]->getFile(), "PlayArea_4_penal_item_" + std::to_string(i + 1) + ".png");
        // Slot 0 of pages is not used here: buttons 0 and 1 sit on pages[1], buttons 6 and 7 on
        // pages[4]. Even buttons take the left place, odd ones the right.
        EXPECT_EQ(l->category_buttons[i]->getParent(), static_cast<engine::Node*>(l->pages[i / 2 + 1]));
        EXPECT_EQ(l->category_buttons[i]->getPosition(), Vec2(i % 2 ? 534 : 234, 120));
        EXPECT_EQ(l->category_buttons[i]->getOpacity(), i < 2 ? 255 : 254);
        float top = 0;
        for (int j = 0; j < 10; ++j) {
            engine::Sprite* t = l->item_thumbs[i][j];
            EXPECT_EQ(t->getFile(), "sub_penal_item_" + std::to_string(i + 1) + "_" + std::to_string(j + 1) + ".png");
            // Items stack upwards from 0 with a gap of 50, so item 0 is the lowest and item 9 the
            // highest.
            EXPECT_EQ(t->getBoundingBox().minY(), top);
            top += t->getContentSize().height + 50;
        }
        // This offset scrolls the list to its upper end, with 550 units of it left in view. That
        // is why the tests tap items 9, 8, 7 and 6 without scrolling first.
        EXPECT_EQ(l->item_lists[i]->getContentOffset(), Vec2(0, -(top - 550)));
        EXPECT_EQ(l->item_lists[i]->getScale(), i == 0 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(l->sticker_panel->getPosition(), Vec2(-150, 512));
    EXPECT_FLOAT_EQ(l->sticker_panel->getScale(), 1.35f);
    EXPECT_EQ(l->sticker_panel->getLocalZOrder(), 150);
    EXPECT_EQ(l->sticker_preview->getFile(), "main_item_3_1.png");
    const int tags[] = {101, 102, 103, 104, 105};
    // Paired by index with the tags, not sorted by height: index 2 is the lowest button.
    const float ys[] = {339.5f, 273.5f, 51.5f, 210.5f, 104.5f};
    const float w = l->sticker_panel->getContentSize().width;
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(l->sticker_buttons[k]->getTag(), tags[k]);
        EXPECT_EQ(l->sticker_buttons[k]->getPosition(), Vec2(0.5f * w, ys[k]));
    }
}

TEST_F(Step4, NextIsDeadBeforeTheFirstItemAndTakesATapFromItsRevealOn) {
    barIn();
    const Vec2 next = l->next_button->getPosition();
    h.tap(next);
    EXPECT_EQ(taps(), 0);
    EXPECT_FALSE(l->isScheduled("home_Effect"));

    // The first item starts the reveal as a single running action; the second tap below must not
    // add another one.
    h.tap(itemAt(9));
    EXPECT_EQ(l->next_shown, 1);
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1);
    h.tap(itemAt(8));
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1) << "one reveal per visit";
    EXPECT_EQ(l->sticker_count, 2);

    h.wait(1.0);
    // The reveal is still running and the button still hidden, yet the press below counts. What
    // opens Next to taps is the reveal having started, not its being visible.
    ASSERT_FALSE(l->next_button->isVisible());
    h.down(next.x, next.y);
    // Two item taps plus this press make three. Next answers when the touch begins, before the
    // finger lifts.
    EXPECT_EQ(taps(), 3);
    EXPECT_FALSE(l->touch_listener->isEnabled());
    h.up(next.x, next.y);
    // The scene's own touches are off; the stickers and their panel still answer.
    h.tap(itemAt(7));
    EXPECT_EQ(l->sticker_count, 2);
    engine::Sprite* s = l->stickers().front();
    // The two stickers are moved to separate spots, so the press at (384, 600) can be matched to
    // the first one by its tag.
    s->setPosition(384, 600);
    l->stickers().back()->setPosition(250, 450);
    h.down(384, 600);
    EXPECT_EQ(l->selected_sticker, s->getTag());
    h.up(384, 600);
    h.wait(0.2);
    const Vec2 turn = scenario::centreOf(l->sticker_buttons[2]);
    // The button acts for as long as it is held: 0.3 s must turn the selected sticker by more than
    // 2 degrees.
    h.down(turn.x, turn.y);
    h.wait(0.3);
    h.up(turn.x, turn.y);
    EXPECT_GT(s->getRotation(), 2.0f);

    // The waits since the Next press now add up to 1.0 s (0.2 + 0.3 + 0.5) plus the frames the
    // touches took, so the departure is under way: either the fade is running or the new scene
    // already stands.
    h.wait(0.5);
    EXPECT_TRUE(h.inFade() || h.sceneName() == "Level_Screen");
    EXPECT_TRUE(scenario::waitForSettled(h, 2.0));
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

TEST_F(Step4, EveryItemTapAddsAStickerOfTheCurrentCategory) {
    barIn();
    for (int k = 0; k < 3; ++k) h.tap(itemAt(9));
    h.tap(itemAt(6));
    EXPECT_EQ(l->sticker_count, 4);
    EXPECT_EQ(taps(), 4);
    // The trace carries the index from 0, the image name the number from 1, so index 9 goes with
    // main_item_1_10.png. Sticker tags also count from 1 in order of adding.
    EXPECT_EQ(scenario::traceCount(h, "Touch=9"), 3);
    ASSERT_EQ(l->stickers().size(), 4u);
    EXPECT_EQ(l->stickers()[0]->getFile(), "main_item_1_10.png");
    EXPECT_EQ(l->stickers()[3]->getFile(), "main_item_1_7.png");
    EXPECT_EQ(l->stickers()[3]->getTag(), 4);
}

TEST_F(Step4, ATapBetweenItemsOrATouchThatTravelledAddsNothing) {
    barIn();
    const Rect a = scenario::worldBox(item(9)), b = scenario::worldBox(item(8));
    // Item 8 lies below item 9, so this point is the middle of the gap between them.
    h.tap({a.midX(), (a.minY() + b.maxY()) / 2});
    // Level with item 9 but 3 units inside the list's right edge: within the list, beside the
    // thumb.
    h.tap({listRect().maxX() - 3, a.midY()});
    const Vec2 p = itemAt(9);
    // Both ends lie on the item, 5 units to either side of its centre, so the distance travelled
    // is the sole reason for the refusal.
    h.down(p.x - 5, p.y);
    h.up(p.x + 5, p.y);   // 10 units
    EXPECT_EQ(l->sticker_count, 0);
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(l->next_shown, 0);
}

TEST_F(Step4, ACategoryIsChosenByAnyOtherTouchEndAndOnlyNewStickersFollowIt) {
    barIn();
    h.tap(itemAt(9));
    // Started on an item, lifted on category button 1: no sticker, category 2.
    h.drag(itemAt(9), buttonAt(1), 6);
    EXPECT_EQ(l->sticker_count, 1);
    EXPECT_EQ(l->category_no, 2);
    EXPECT_EQ(l->curr_category, 1);
    // The running action marks the chosen button: the old one must stop when the new one starts.
    EXPECT_EQ(l->category_buttons[0]->getNumberOfRunningActions(), 0);
    EXPECT_EQ(l->category_buttons[1]->getNumberOfRunningActions(), 1);
    h.tap(buttonAt(1));
    EXPECT_EQ(taps(), 2) << "the current category's button does nothing";
    // A button of a hidden page has the same box as the one seen: it never answers.
    h.tap(buttonAt(0));
    EXPECT_EQ(l->category_no, 1);
    h.tap(scenario::centreOf(l->page_next));
    h.wait(0.6);
    // page_no counts from 0, so page 1 holds buttons 2 and 3, and button 3 selects category 4.
    EXPECT_EQ(l->page_no, 1);
    h.tap(buttonAt(3));
    EXPECT_EQ(l->category_no, 4);
    h.wait(0.8);
    h.tap(itemAt(9));
    // The sticker placed before the switches keeps its category 1 image; the new one takes
    // category 4.
    EXPECT_EQ(l->stickers()[0]->getFile(), "main_item_1_10.png");
    EXPECT_EQ(l->stickers()[1]->getFile(), "main_item_4_10.png");
}

TEST_F(Step4, OnlyTheFirstTouchOfAnEventCounts) {
    barIn();
    // The same two points are sent in both orders. With the empty point first, the item under the
    // second touch must be ignored.
    const Vec2 on = itemAt(9), off{384, 500};
    h.touches(engine::TouchPhase::Began, {off, on});
    h.touches(engine::TouchPhase::Ended, {off, on});
    EXPECT_EQ(l->sticker_count, 0);
    h.touches(engine::TouchPhase::Began, {on, off});
    h.touches(engine::TouchPhase::Ended, {on, off});
    EXPECT_EQ(l->sticker_count, 1);
}

TEST_F(Step4, TheBackKeyReachesOnlyTheSettingsPanel) {
    h.backKey();
    EXPECT_TRUE(scenario::waitForSettled(h, 2.0));
    EXPECT_EQ(h.sceneName(), "Main_Screen");
}

// Page, category, sticker count and the Next reveal are all moved off their starting values first,
// so a value carried over into the new layer would show up below.
TEST(Step4Visits, LeavingAndComingBackStartsFromAnUndecoratedNail) {
    GameHarness h;
    auto* l = h.start<PlayArea_4>();
    h.wait(2.7);
    h.tap(scenario::centreOf(l->page_next));
    h.wait(0.6);
    h.tap(scenario::centreOf(l->category_buttons[2]));
    h.wait(0.8);
    h.tap(scenario::centreOf(l->item_thumbs[2][9]));
    ASSERT_EQ(l->sticker_count, 1);
    scenario::replaceScene(PlayArea_4::createScene(), 1.0f);
    ASSERT_TRUE(scenario::waitForSettled(h, 3.0));
    auto* again = h.layerAs<PlayArea_4>();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, l);
    EXPECT_EQ(again->sticker_count, 0);
    EXPECT_TRUE(again->stickers().empty());
    EXPECT_EQ(again->page_no, 0);
    EXPECT_EQ(again->category_no, 1);
    EXPECT_FALSE(again->next_button->isVisible());
    EXPECT_EQ(again->next_button->getNumberOfRunningActions(), 0);
}

}  // namespace
