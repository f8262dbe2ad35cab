// The painting step through the real scene: the first look, the colour lists and their scrolling,
// colour taps against drags, the colour wipe, the texture pages and buttons, the Next reveal and
// the choices handed to the drying step.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/SceneSkeleton.h"
#include "engine/core/ImageCache.h"
#include "engine/widgets/ParticleSystem.h"
#include "engine/widgets/ProgressTimer.h"
#include "engine/widgets/ScrollView.h"
#include "playareas/PlayArea_2.h"
#include "playareas/PlayArea_3.h"
#include "playareas/SettingPanel.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Rect;
using engine::Vec2;

namespace {

// Runs the real painting step under a harness that supplies touches and moves the clock, then
// compares the scene's fields, the shared choices and the started sounds with what a player's
// action should cause. The fixture starts the scene afresh for its tests, and most of them wait
// for the side bar first, because the colour lists hang on it and travel with it. From there a
// texture button picks a list, a swatch starts the wipe, and the end of the wipe moves the new
// look to the old bars. Buttons, lists and swatches count from 0, while file names and the stored
// choices count from 1, so swatch 19 is colour 20.
std::string textureFile(int n) { return "PL2_Texture_" + std::to_string(n) + ".png"; }

class Step2 : public ::testing::Test {
protected:
    // The finger is chosen before the scene starts, since its image is picked from that value. A
    // failed assertion here ends the test before its body runs, so missing images give one clear
    // message instead of many odd layout failures.
    void SetUp() override {
        globals().selected_finger = 1;
        l = h.start<PlayArea_2>();
        ASSERT_NE(l, nullptr);
        ASSERT_GT(l->side_bar->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
    }
    // The side bar is in place (it slides in until 2.6 s).
    void barIn() { h.wait(2.7); }

    // Looks in the list of the current texture, so the same j means a different sprite once a
    // texture button was tapped.
    engine::Sprite* swatch(int j) const {
        return l->swatches[static_cast<std::size_t>(l->curr_texture)][static_cast<std::size_t>(j)];
    }
    // Worked out at the moment of the call. A point kept from before a scroll or a slide would no
    // longer lie on the swatch.
    Vec2 swatchAt(int j) const { return scenario::centreOf(swatch(j)); }
    Rect listRect() const { return scenario::worldBox(l->color_lists[l->curr_texture]); }
    void tapSwatch(int j) { h.tap(swatchAt(j)); }
    // A texture button of the page shown: where it is seen on screen.
    Vec2 buttonAt(int i) const { return scenario::centreOf(l->texture_buttons[i]); }
    // The raw position is enough for the arrows: it still hits them after the page strip has
    // moved, whereas the buttons travel with the strip and need their place on screen.
    Vec2 arrow(engine::Sprite* a) const { return a->getPosition(); }
    // A running total since the scene began, fed by swatches, texture buttons and page arrows
    // alike. An ignored touch shows as an unchanged count.
    int taps() const { return h.effectsStarted("tap button.mp3"); }
    std::string oldTexture() const { return l->old_texture_bar->getSprite()->getFile(); }
    std::string newTexture() const { return l->new_texture_bar->getSprite()->getFile(); }
    // Drags the shown list by `dy` with a resting finger before the lift (no glide afterwards).
    void dragList(float dy) {
        const Rect r = listRect();
        const float x = r.midX();
        // Starts 20 units inside the edge the drag leads away from, which leaves room in a list
        // 550 high. With dy = 400 the finger goes from 20 to 420 above the bottom edge.
        const float y0 = dy > 0 ? r.minY() + 20 : r.maxY() - 20;
        h.down(x, y0);
        for (int i = 1; i <= 10; ++i) h.move(x, y0 + dy * static_cast<float>(i) / 10);
        h.wait(0.2);
        h.up(x, y0 + dy);
    }

    GameHarness h;
    // Borrowed from the running scene. After a scene change the new layer has to be fetched from
    // the harness instead.
    PlayArea_2* l = nullptr;
};

TEST_F(Step2, TheNailFirstShowsUntintedUnderTheFirstTexture) {
    // Colour 0 means none chosen yet, which is why the old bar below is plain white: white leaves
    // the image's own colours as they are.
    EXPECT_EQ(globals().selected_color, 0);
    EXPECT_EQ(globals().selected_texture, 1);
    EXPECT_EQ(l->old_color_bar->getSprite()->getFile(), "PL2_Nail.png");
    EXPECT_EQ(l->old_color_bar->getColor(), engine::kWhite);
    // The old bars are full and the new ones empty. The two shares add up to 100, here and during
    // a wipe, so the nail is covered without a gap.
    EXPECT_EQ(l->old_color_bar->getPercentage(), 100);
    EXPECT_EQ(oldTexture(), "PL2_Texture_1.png");
    EXPECT_EQ(l->old_texture_bar->getPercentage(), 100);
    EXPECT_EQ(l->new_color_bar->getPercentage(), 0);
    EXPECT_EQ(l->new_texture_bar->getPercentage(), 0);
    EXPECT_EQ(l->old_color_bar->getMidpoint(), Vec2(0, 1)) << "the shown look hangs from the top";
    EXPECT_EQ(l->new_color_bar->getMidpoint(), Vec2(0, 0)) << "the next look grows from the bottom";
    EXPECT_FALSE(l->next_button->isVisible());
    EXPECT_EQ(l->finger->getFile(), "PL_finger_1.png");

    // Drawn bottom to top: new colour, old colour, new texture, old texture, highlight.
    const auto& kids = l->sortedChildren();
    // Turns a node into its index in drawing order; a smaller index lies further down.
    auto at = [&](const engine::Node* n) { return std::find(kids.begin(), kids.end(), n) - kids.begin(); };
    EXPECT_LT(at(l->new_color_bar), at(l->old_color_bar));
    EXPECT_LT(at(l->old_color_bar), at(l->new_texture_bar));
    EXPECT_LT(at(l->new_texture_bar), at(l->old_texture_bar));
    EXPECT_LT(at(l->old_texture_bar), at(l->nail_highlight));
    EXPECT_EQ(kids.back(), static_cast<engine::Node*>(l->setting_panel));
}

TEST_F(Step2, TheSideBarSlidesInAfterTwoSecondsAndTheFirstButtonPulsesFromOneAndAHalf) {
    h.wait(1.45);
    EXPECT_EQ(l->texture_buttons[0]->getScaleX(), 1.0f);
    // At 1.65 s the pulse has begun while the bar still waits at its starting place, so the two
    // delays are checked apart.
    h.wait(0.2);
    EXPECT_GT(l->texture_buttons[0]->getScaleX(), 1.0f);
    EXPECT_EQ(l->side_bar->getPositionX(), 1670);
    h.wait(0.45);   // 2.1 s: backing away from its place first
    EXPECT_GT(l->side_bar->getPositionX(), 1670);
    h.wait(0.55);   // 2.65 s
    EXPECT_EQ(l->side_bar->getPosition(), Vec2(700, 570));
}

TEST_F(Step2, EveryListFollowsItsSwatchesAndTheSideBar) {
    engine::ImageCache& images = engine::images();
    // Sizes come from the image files, so the expected layout follows the art. The width of one
    // panel image serves for all eight lists.
    const float w = static_cast<float>(images.get("PL2_SidePanel_3.png")->width);
    const engine::Image* bar = images.get("PL2_side_bar.png");
    float top = 0;
    // Adds 50 after the last swatch too, so the content is one gap taller than the top edge of the
    // highest swatch.
    for (int j = 1; j <= 20; ++j) top += static_cast<float>(images.get("PL2_SidePanel_" + std::to_string(j) + ".png")->height) + 50;

    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        engine::ScrollView* list = l->color_lists[i];
        EXPECT_EQ(list->getParent(), static_cast<engine::Node*>(l->side_bar));
        EXPECT_EQ(list->getViewSize(), engine::Size(w + 30, 550));
        EXPECT_EQ(list->getContentSizeOfContent(), engine::Size(4 * w, top));
        // Puts the middle of the view at 0.7 of the bar's width: a view 130 wide would start 65 to
        // the left of that point.
        EXPECT_FLOAT_EQ(list->getPositionX(), 0.7f * static_cast<float>(bar->width) - 0.5f * (w + 30));
        EXPECT_FLOAT_EQ(list->getPositionY(), 0.05f * static_cast<float>(bar->height));
        // Offset 0 shows the bottom end, so the top needs a negative one. Content 2000 high in a
        // view of 550 would start at -1450.
        EXPECT_EQ(list->getContentOffset(), Vec2(0, -(top - 550))) << "the top end shows";
        // All eight lists share one place on the bar; scale 0 hides the seven that do not belong
        // to the current texture.
        EXPECT_EQ(list->getScale(), i == 0 ? 1.0f : 0.0f);
        // Swatch 0 at the bottom, each next one 50 above the last.
        float y = 0;
        for (int j = 0; j < 20; ++j) {
            engine::Sprite* s = l->swatches[i][j];
            EXPECT_EQ(s->getFile(), "PL2_SidePanel_" + std::to_string(j + 1) + ".png");
            EXPECT_EQ(s->getBoundingBox().minY(), y);
            EXPECT_EQ(s->getBoundingBox().minX(), 0);
            y += s->getContentSize().height + 50;
        }
    }
    // With the bar in, the list stands inside the right edge.
    barIn();
    const Rect r = listRect();
    EXPECT_GE(r.minX(), 638);
    EXPECT_LE(r.maxX(), 768);
    EXPECT_NEAR(r.size.height, 550, 0.01);
}

TEST_F(Step2, TheFirstSwatchStartsTheNextRevealAndLaterOnesDoNot) {
    barIn();
    // Swatch 19 is the topmost, so it is in view without scrolling.
    tapSwatch(19);
    EXPECT_EQ(globals().selected_color, 20);
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(h.effectsStarted("particle_sparkle.mp3"), 1);
    EXPECT_EQ(l->sparkle->getPosition(), Vec2(344, 631));
    EXPECT_EQ(l->new_color_bar->getColor(), kNailColors[20]);
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1);
    // The trace carries the index from 0, while the file name in the next line joins texture 1 and
    // colour 20, both counted from 1.
    EXPECT_EQ(scenario::traceCount(h, "Touch=19"), 1);
    EXPECT_EQ(scenario::traceCount(h, "P3_char_item_1_20.png"), 1);
    // Looks at 1.9 s and again at 2.1 s, on either side of the moment the button appears.
    h.wait(1.9);
    EXPECT_FALSE(l->next_button->isVisible());
    h.wait(0.2);
    EXPECT_TRUE(l->next_button->isVisible());

    tapSwatch(16);
    EXPECT_EQ(globals().selected_color, 17);
    EXPECT_EQ(taps(), 2);
    // The button is still running one action after it has appeared, so a second reveal would raise
    // the count to 2.
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 1) << "no second reveal";
    EXPECT_TRUE(l->next_button->isVisible());
}

TEST_F(Step2, ASwatchTapDuringAWipeIsIgnored) {
    barIn();
    tapSwatch(19);
    h.wait(1.0);
    // Halfway through the two-second wipe. The tap is dropped, not kept for later: at 2.1 s no
    // wipe is running, and the same swatch needs another tap.
    tapSwatch(18);
    EXPECT_EQ(globals().selected_color, 20);
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(l->new_color_bar->getColor(), kNailColors[20]);
    h.wait(1.1);
    EXPECT_FALSE(l->wipeRunning());
    tapSwatch(18);
    EXPECT_EQ(globals().selected_color, 19);
}

TEST_F(Step2, ATapBetweenOrBesideTheSwatchesDoesNothing) {
    barIn();
    // Swatch 18 lies directly below 19 with a gap of 50, so the first point is 25 away from both.
    const Rect a = scenario::worldBox(swatch(19)), b = scenario::worldBox(swatch(18));
    const Vec2 points[] = {
        {a.midX(), (a.minY() + b.maxY()) / 2},      // in the gap between two swatches
        {listRect().maxX() - 3, a.midY()},           // in the list's rectangle, beside a swatch
    };
    for (Vec2 p : points) {
        SCOPED_TRACE(p.x);
        // Makes sure the touch lands in the list. A point outside it would leave everything
        // unchanged for the wrong reason.
        ASSERT_TRUE(listRect().containsPoint(p));
        h.tap(p);
    }
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(globals().selected_color, 0);
    EXPECT_EQ(l->next_button->getNumberOfRunningActions(), 0);
    // A wipe runs as actions on the bars, so a count of 0 shows that none began.
    EXPECT_EQ(l->old_texture_bar->getNumberOfRunningActions(), 0);
    EXPECT_EQ(l->swatch_count, 20) << "the whole list was scanned";
}

TEST_F(Step2, ATouchThatTravelledTenUnitsNeverPaints) {
    barIn();
    const Vec2 p = swatchAt(18);
    struct Case {
        float travel;
        int color;
    };
    // Sideways, so the end stays on the swatch and the list does not scroll.
    const Case cases[] = {{9.9f, 19}, {10.0f, 0}, {14.0f, 0}};
    // The limit itself already counts as a drag: 9.9 paints and 10.0 does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.travel);
        // Without the reset, colour 19 from the first case would still stand in the next two and
        // look like a painted swatch.
        globals().selected_color = 0;
        // The first case starts a wipe, and swatch taps are ignored during one. Without this wait
        // the later cases would pass whatever their travel.
        h.wait(2.1);   // any wipe before is over
        // Start and end lie evenly about the swatch's centre: a travel of 10 runs from 5 left of
        // it to 5 right of it.
        h.down(p.x - c.travel / 2, p.y);
        h.up(p.x + c.travel / 2, p.y);
        EXPECT_EQ(globals().selected_color, c.color);
    }
}

TEST_F(Step2, ADragScrollsTheListWithoutPaintingAndReachesEverySwatch) {
    barIn();
    const float top = l->color_lists[0]->getContentOffset().y;
    dragList(400);
    // The content follows the finger, so dragging up by 400 raises the offset by 400 and brings
    // lower swatches into view.
    EXPECT_NEAR(l->color_lists[0]->getContentOffset().y, top + 400, 0.5);
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(globals().selected_color, 0);

    // On down to the bottom end: swatch 0 comes into view and takes a tap.
    for (int k = 0; k < 4; ++k) dragList(450);
    h.wait(1.0);   // back from beyond the end
    EXPECT_EQ(l->color_lists[0]->getContentOffset(), Vec2(0, 0));
    ASSERT_TRUE(listRect().containsPoint(swatchAt(0)));
    EXPECT_EQ(globals().selected_color, 0);
    tapSwatch(0);
    EXPECT_EQ(globals().selected_color, 1);
    EXPECT_EQ(l->new_color_bar->getColor(), kNailColors[1]);
}

TEST_F(Step2, AnyOtherTouchEndChoosesATextureEvenAfterAScroll) {
    barIn();
    // From a swatch across to texture button 1: far from a tap, but it ends on the button.
    h.drag(swatchAt(19), buttonAt(1), 8);
    EXPECT_EQ(globals().selected_color, 0);
    EXPECT_EQ(globals().selected_texture, 1) << "taken only with the next colour";
    // The list changes at once to index 1, which is texture 2, while the stored choice above is
    // still texture 1.
    EXPECT_EQ(l->curr_texture, 1);
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(l->texture_buttons[0]->getNumberOfRunningActions(), 0) << "its pulse stops where it stands";
    EXPECT_EQ(l->texture_buttons[1]->getNumberOfRunningActions(), 1);
    // The newly chosen list opens at its top end.
    EXPECT_EQ(l->color_lists[1]->getContentOffset().y, -(l->color_lists[1]->getContentSizeOfContent().height - 550));
    // At 0.6 s the new list is 0.4 s into its growth of 0.5 s; the next wait takes it to 0.75 s,
    // past the end at 0.7 s.
    h.wait(0.6);
    EXPECT_EQ(l->color_lists[0]->getScale(), 0.0f);
    EXPECT_LT(l->color_lists[1]->getScale(), 1.0f) << "waits 0.2 s, then 0.5 s";
    h.wait(0.15);
    EXPECT_EQ(l->color_lists[1]->getScale(), 1.0f);
    // The nail keeps its look until the next colour.
    EXPECT_EQ(oldTexture(), textureFile(1));
}

TEST_F(Step2, TheCurrentButtonAndThoseOfHiddenPagesNeverAnswer) {
    barIn();
    // Page 0 shows buttons 0 and 1; buttons 2, 4 and 6 have the same box in their own pages.
    h.tap(buttonAt(0));
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(l->curr_texture, 0);
    // Opacity tells the pages apart: 255 on the page shown, 254 on a hidden one, a difference too
    // small to see.
    EXPECT_EQ(l->texture_buttons[2]->getOpacity(), 254);

    h.tap(arrow(l->page_next));
    h.wait(0.6);
    EXPECT_EQ(l->page_no, 1);
    EXPECT_EQ(l->page_strip->getPosition(), Vec2(-768, 0));
    EXPECT_EQ(l->texture_buttons[0]->getOpacity(), 254);
    EXPECT_EQ(l->texture_buttons[2]->getOpacity(), 255);
    EXPECT_EQ(l->texture_buttons[3]->getOpacity(), 255);
    // Where button 0 was seen now stands button 2.
    const Vec2 left = buttonAt(2);
    // Button 2 sits at 1002 within the strip, and 1002 - 768 = 234 is where button 0 was before
    // the page turned.
    EXPECT_NEAR(left.x, 234, 0.01);
    h.tap(left);
    EXPECT_EQ(l->curr_texture, 2);
    h.tap(left);
    EXPECT_EQ(l->curr_texture, 2) << "the current button again: nothing";
    // One sound for the arrow and one for the first tap on button 2; the repeated tap adds none.
    EXPECT_EQ(taps(), 2);
}

TEST_F(Step2, TheArrowsAreDeadAtBothEndsAndWhileTheStripSlides) {
    h.tap(arrow(l->page_prev));
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(l->page_prev->getOpacity(), 150);

    h.tap(arrow(l->page_next));
    h.tap(arrow(l->page_next));   // the strip is still sliding
    EXPECT_EQ(l->page_no, 1);
    EXPECT_EQ(taps(), 1);
    EXPECT_EQ(l->page_prev->getOpacity(), 255);
    // Two more taps, each after the slide has ended, lead from page 1 to the last page, 3.
    for (int k = 0; k < 2; ++k) {
        h.wait(0.6);
        h.tap(arrow(l->page_next));
    }
    h.wait(0.6);
    EXPECT_EQ(l->page_no, 3);
    EXPECT_EQ(l->page_next->getOpacity(), 150);
    EXPECT_EQ(l->page_strip->getPosition(), Vec2(-3 * 768, 0));
    h.tap(arrow(l->page_next));
    h.wait(0.6);
    EXPECT_EQ(l->page_no, 3);
    // Three accepted taps on the arrow. The one during the slide and the one at the last page made
    // no sound.
    EXPECT_EQ(taps(), 3);
    EXPECT_EQ(l->texture_buttons[6]->getOpacity(), 255);
    EXPECT_EQ(l->texture_buttons[7]->getOpacity(), 255);

    h.tap(arrow(l->page_prev));
    h.tap(arrow(l->page_prev));   // sliding
    h.wait(0.6);
    EXPECT_EQ(l->page_no, 2);
    EXPECT_EQ(l->page_next->getOpacity(), 255);
    EXPECT_EQ(l->page_strip->getPosition(), Vec2(-2 * 768, 0));
    // Page p holds buttons 2p and 2p + 1, so going back to page 2 wakes button 4 and puts button 6
    // to rest.
    EXPECT_EQ(l->texture_buttons[4]->getOpacity(), 255);
    EXPECT_EQ(l->texture_buttons[6]->getOpacity(), 254);
}

TEST_F(Step2, TheWipeRaisesTheBoundaryInTwoSecondsAndSwapsTheOldBarsAtItsEnd) {
    barIn();
    // Texture 2 first, then a colour: the wipe brings both.
    h.tap(buttonAt(1));
    // The list of texture 2 needs 0.7 s to reach full size, and the swatch's place is read only
    // after that.
    h.wait(0.8);
    const Vec2 p = swatchAt(17);
    h.tap(p);
    ASSERT_EQ(globals().selected_color, 18);
    // The new bar takes the chosen texture at the tap, while the old bar keeps showing what is
    // already on the nail.
    EXPECT_EQ(newTexture(), textureFile(2));
    EXPECT_EQ(oldTexture(), textureFile(1));
    // The wipe began in the frame of the lift, which it has already stepped.
    h.wait(0.5 - 1.0 / 60);
    for (double t : {0.5, 1.0, 1.5}) {
        SCOPED_TRACE(t);
        if (t > 0.5) h.wait(0.5);
        // Progress is linear: after 0.5 of 2 seconds the new bars stand at 25 and the old ones at
        // 75.
        const float pct = static_cast<float>(t / 2 * 100);
        EXPECT_NEAR(l->new_color_bar->getPercentage(), pct, 0.5);
        EXPECT_NEAR(l->new_texture_bar->getPercentage(), pct, 0.5);
        EXPECT_NEAR(l->old_color_bar->getPercentage(), 100 - pct, 0.5);
        EXPECT_NEAR(l->old_texture_bar->getPercentage(), 100 - pct, 0.5);
        EXPECT_EQ(l->old_color_bar->getColor(), engine::kWhite);
        EXPECT_TRUE(l->wipeRunning());
    }
    // Checks at 1.95 s and 2.05 s enclose the end of the wipe.
    h.wait(0.45);
    EXPECT_EQ(oldTexture(), textureFile(1)) << "not before the end";
    h.wait(0.1);
    EXPECT_FALSE(l->wipeRunning());
    EXPECT_EQ(oldTexture(), textureFile(2));
    // The old bars take over the finished look and fill up as the new ones empty, so the picture
    // does not change and the next wipe finds the bars as this one did.
    EXPECT_EQ(l->old_color_bar->getColor(), kNailColors[18]);
    EXPECT_EQ(l->old_color_bar->getPercentage(), 100);
    EXPECT_EQ(l->old_texture_bar->getPercentage(), 100);
    EXPECT_EQ(l->new_color_bar->getPercentage(), 0);
    EXPECT_EQ(l->new_texture_bar->getPercentage(), 0);
    EXPECT_EQ(l->new_color_bar->getNumberOfRunningActions(), 0);
}

TEST_F(Step2, ATextureChosenDuringAWipeAppliesToTheNextColourOnly) {
    barIn();
    tapSwatch(19);
    h.wait(0.5);
    h.tap(buttonAt(1));
    EXPECT_EQ(l->curr_texture, 1);
    // 2.1 s after the colour tap, just past the end of the wipe.
    h.wait(1.6);
    EXPECT_FALSE(l->wipeRunning());
    EXPECT_EQ(oldTexture(), textureFile(1)) << "the wipe keeps the texture it began with";
    EXPECT_EQ(globals().selected_texture, 1) << "what the nail shows";

    tapSwatch(19);   // list 1 now
    // The stored texture moves from 1 to 2 with the colour tap, not with the texture button, so it
    // matches what the nail gets.
    EXPECT_EQ(globals().selected_texture, 2);
    EXPECT_EQ(scenario::traceCount(h, "P3_char_item_2_20.png"), 1);
    h.wait(2.1);
    EXPECT_EQ(oldTexture(), textureFile(2));
}

TEST_F(Step2, NextHandsTheColourAndTextureToTheDryingStep) {
    barIn();
    // Texture 6 (page 2, right), then colour 16.
    h.tap(arrow(l->page_next));
    h.wait(0.6);
    h.tap(arrow(l->page_next));
    h.wait(0.6);
    // Button 5 is on page 5 / 2 = 2, hence the two arrow taps before it.
    h.tap(buttonAt(5));
    h.wait(0.8);
    tapSwatch(15);
    ASSERT_EQ(globals().selected_texture, 6);
    ASSERT_EQ(globals().selected_color, 16);

    // Next takes the tap while still hidden; touches then stay locked.
    h.wait(0.5);
    ASSERT_FALSE(l->next_button->isVisible());
    h.tap(l->next_button->getPosition());
    EXPECT_FALSE(l->touch_listener->isEnabled());
    // With the listener off, this tap on a working arrow must leave the page at 2.
    h.tap(arrow(l->page_prev));
    EXPECT_EQ(l->page_no, 2);
    h.wait(1.0);
    EXPECT_TRUE(scenario::waitForSettled(h, 2.0));
    ASSERT_EQ(h.sceneName(), "PlayArea_3");
    auto* dry = h.layerAs<PlayArea_3>();
    EXPECT_EQ(dry->nail->getColor(), kNailColors[16]);
    EXPECT_EQ(dry->nail_texture->getFile(), textureFile(6));
}

TEST(Step2Visits, EveryVisitStartsAfreshAndShowsNextOnlyAfterItsFirstColour) {
    GameHarness h;
    auto* l = h.start<PlayArea_2>();
    h.wait(2.7);
    h.tap(scenario::centreOf(l->swatches[0][19]));
    ASSERT_EQ(globals().selected_color, 20);
    h.wait(2.5);
    ASSERT_TRUE(l->next_button->isVisible());
    h.backKey();
    ASSERT_TRUE(scenario::waitForSettled(h, 2.0));
    ASSERT_EQ(h.sceneName(), "Level_Screen");

    // Back in, through the same factory the first step uses.
    scenario::replaceScene(PlayArea_2::createScene(), 1.0f);
    ASSERT_TRUE(scenario::waitForSettled(h, 3.0));
    // The first layer belonged to a scene that has been replaced, so its pointer is not used
    // again.
    auto* again = h.layerAs<PlayArea_2>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(globals().selected_color, 0);
    EXPECT_EQ(globals().selected_texture, 1);
    EXPECT_EQ(again->page_no, 0);
    // Zero actions here and one after the next colour show that the reveal is counted afresh for
    // each of the two visits.
    EXPECT_EQ(again->next_button->getNumberOfRunningActions(), 0);
    h.wait(2.7);
    h.tap(scenario::centreOf(again->swatches[0][18]));
    EXPECT_EQ(again->next_button->getNumberOfRunningActions(), 1);
}

}  // namespace
