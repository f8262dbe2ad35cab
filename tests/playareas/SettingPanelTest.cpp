// The settings panel on a bare play field (where the salon steps put it) on the headless stage.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "core/GameApplication.h"
#include "core/Globals.h"
#include "engine/core/Stage.h"
#include "playareas/PlayArea_1.h"
#include "screens/Level_Screen.h"
#include "playareas/SettingPanel.h"
#include "screens/ScreensTestSupport.h"

using namespace screens_test;
using engine::MenuItemImage;
using engine::Vec2;
using scenario::centreOf;
using scenario::traceCount;

namespace {

constexpr const char* kTap = "tap button.mp3";
constexpr Vec2 kGear{64, 962};   // the gear on the screen

// Plain pointers into the running scene. After a rebuild the old handle must be replaced by the
// one rebuildField returns. Slots of panel_buttons are used from 1, the gear being 1.
struct Panel {
    PanelField* field;
    SettingPanel* panel;
    MenuItemImage* gear() const { return panel->panel_buttons[1]; }
    MenuItemImage* level() const { return panel->panel_buttons[2]; }
    MenuItemImage* music() const { return panel->panel_buttons[3]; }
    MenuItemImage* share() const { return panel->panel_buttons[4]; }
    // Button i (2..4) on the screen.
    Vec2 at(int i) const { return panel->convertToWorldSpace(panel->panel_buttons[i]->getPosition()); }
};

Panel startField(GameHarness& h) {
    PanelField* f = h.start<PanelField>();
    h.frames(1);
    return {f, f->setting_panel};
}

// Builds the field again in the same harness, for tests where the panel has to read a setting
// while it is being built.
Panel rebuildField(GameHarness& h) {
    PanelField* f = rebuild<PanelField>(h);
    return {f, f->setting_panel};
}

// Folds the panel out and waits until its buttons take taps.
void openPanel(GameHarness& h, const Panel& p) {
    h.tap(kGear);
    // The buttons become enabled half a second after the gear tap; 0.6 s leaves a margin.
    h.wait(0.6);
    // A failed ASSERT returns from this helper but not from the test that called it.
    ASSERT_TRUE(p.panel->panel_open);
}

float imageWidth(const MenuItemImage* b) { return b->getContentSize().width; }

}  // namespace

TEST(SettingPanel, GearSitsTopLeftAndTheOthersAreFoldedAwayAtBuild) {
    GameHarness h;
    Panel p = startField(h);
    Vec2 gear = centreOf(p.gear());
    EXPECT_NEAR(gear.x, kGear.x, 0.01f);
    EXPECT_NEAR(gear.y, kGear.y, 0.01f);
    EXPECT_FALSE(p.panel->panel_open);
    // All three start in the gear's own place, hidden and disabled, so a tap there can reach
    // nothing but the gear.
    for (int i = 2; i <= 4; ++i) {
        MenuItemImage* b = p.panel->panel_buttons[i];
        EXPECT_FALSE(b->isVisible()) << i;
        EXPECT_FALSE(b->isEnabled()) << i;
        EXPECT_EQ(b->getTag(), 100 + i);
        EXPECT_EQ(p.at(i), kGear);
    }
    EXPECT_TRUE(p.gear()->isEnabled());
    // The gear is drawn above the folded buttons.
    const auto& order = p.panel->panel_menu->sortedChildren();
    // The gear and the three folded buttons. The last in sorted order is drawn last, hence on top.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), p.gear());
}

TEST(SettingPanel, GearFoldsTheButtonsOutByTheirImageWidthsAndTheyTakeTapsHalfASecondLater) {
    GameHarness h;
    Panel p = startField(h);
    // With a width of 0 the folded-out places would all coincide with the gear, and the distance
    // check below would prove nothing.
    for (int i = 2; i <= 4; ++i) ASSERT_GT(imageWidth(p.panel->panel_buttons[i]), 0) << "button images are missing";

    h.tap(kGear);
    EXPECT_TRUE(p.panel->panel_open);
    EXPECT_EQ(h.effectsStarted(kTap), 1);
    // Shown at once but not enabled until the fold-out is over, so a tap cannot hit a button that
    // is still moving.
    for (int i = 2; i <= 4; ++i) {
        EXPECT_TRUE(p.panel->panel_buttons[i]->isVisible()) << i;
        EXPECT_FALSE(p.panel->panel_buttons[i]->isEnabled()) << i;
    }

    // Still disabled 0.3 s after the tap: the level button's place takes no tap, the field gets it.
    h.wait(0.3);
    int before = p.field->began;
    h.tap(p.at(2));
    EXPECT_EQ(traceCount(h, "level"), 0);
    EXPECT_EQ(p.field->began, before + 1);

    h.wait(0.2);
    for (int i = 2; i <= 4; ++i) {
        MenuItemImage* b = p.panel->panel_buttons[i];
        EXPECT_TRUE(b->isEnabled()) << i;
        // The distance grows with the place and with the button's own width. For an image 100
        // wide, level ends 120 right of the gear, music 240 and share 360.
        int place = i - 1;   // level nearest the gear, share farthest
        EXPECT_NEAR(p.at(i).x, kGear.x + 1.2f * place * imageWidth(b), 0.01f) << i;
        EXPECT_FLOAT_EQ(p.at(i).y, kGear.y) << i;
    }
}

TEST(SettingPanel, GearFoldsTheOpenButtonsBackOntoItAndHidesThem) {
    GameHarness h;
    Panel p = startField(h);
    openPanel(h, p);
    h.tap(kGear);
    EXPECT_FALSE(p.panel->panel_open);
    // Folding in reverses the order: taps are refused at once, while hiding waits until the
    // buttons are back on the gear.
    for (int i = 2; i <= 4; ++i) EXPECT_FALSE(p.panel->panel_buttons[i]->isEnabled()) << i;
    h.wait(0.35);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_FALSE(p.panel->panel_buttons[i]->isVisible()) << i;
        EXPECT_EQ(p.at(i), kGear) << i;
    }
    EXPECT_EQ(h.effectsStarted(kTap), 2);
}

TEST(SettingPanel, FoldingOutAgainDuringAFoldInStartsFromWhereTheButtonsStopped) {
    GameHarness h;
    Panel p = startField(h);
    openPanel(h, p);
    h.tap(kGear);      // folding in
    // Two frames are far too few for the fold-in to finish, so the buttons are caught on their
    // way.
    h.frames(2);
    h.down(kGear.x, kGear.y);
    Vec2 stopped[5];
    // Read between press and release, because the release is what fires the gear and these places
    // are the start of the new move.
    for (int i = 2; i <= 4; ++i) stopped[i] = p.at(i);
    h.up(kGear.x, kGear.y);   // fires before the buttons move on in this frame
    EXPECT_TRUE(p.panel->panel_open);

    h.wait(0.4);
    for (int i = 2; i <= 4; ++i) {
        // The fold-out moves by a distance, not to a fixed place. A level button 100 wide that
        // stopped 90 right of the gear ends at 90 + 120 = 210, not at 120.
        float step = 1.2f * (i - 1) * imageWidth(p.panel->panel_buttons[i]);
        ASSERT_GT(stopped[i].x, kGear.x) << i;   // it had not got home yet
        EXPECT_NEAR(p.at(i).x, stopped[i].x + step, 0.01f) << i;
        EXPECT_GT(p.at(i).x, kGear.x + step) << i;   // farther right than from rest
        EXPECT_TRUE(p.panel->panel_buttons[i]->isVisible()) << i;
    }
}

// The music button follows the game-wide switch; only switching off clicks.
struct PanelMusicCase {
    bool onAtBuild;
    const char* imageAtBuild;
    const char* imageAfterTap;
    int tapSounds;   // from the music tap itself
};

class SettingPanelMusic : public ::testing::TestWithParam<PanelMusicCase> {};

TEST_P(SettingPanelMusic, TapTogglesImageAndMusic) {
    const PanelMusicCase& c = GetParam();
    GameHarness h;
    // This first field just gets the game running so that the switch can be set. The image is
    // chosen at build, hence the rebuild after it.
    startField(h);
    GameApplication::setMusicStatus(c.onAtBuild ? 1.0f : 0.0f);
    Panel p = rebuildField(h);
    EXPECT_EQ(p.music()->getFile(), c.imageAtBuild);

    openPanel(h, p);
    int taps = h.effectsStarted(kTap);
    h.tap(p.at(3));
    EXPECT_EQ(p.music()->getFile(), c.imageAfterTap);
    // One tap must change the image, the game-wide flag, the stored value and the volume together.
    // Music that is on plays at 0.1, not at full volume.
    EXPECT_EQ(globals().isMusicOn, !c.onAtBuild);
    EXPECT_EQ(h.store().getBool(store_keys::kIsMusicOn), !c.onAtBuild);
    EXPECT_FLOAT_EQ(h.audio().getBackgroundMusicVolume(), c.onAtBuild ? 0.0f : 0.1f);
    EXPECT_EQ(h.effectsStarted(kTap), taps + c.tapSounds);
    EXPECT_EQ(traceCount(h, "sound"), 1);

    // The three buttons rest for 0.3 s after a tap.
    h.wait(0.1);
    // About 0.1 s after the first tap the buttons are still resting, so this one changes nothing.
    // After 0.3 s more, the third tap switches back.
    h.tap(p.at(3));
    EXPECT_EQ(globals().isMusicOn, !c.onAtBuild);
    h.wait(0.3);
    h.tap(p.at(3));
    EXPECT_EQ(globals().isMusicOn, c.onAtBuild);
    EXPECT_EQ(p.music()->getFile(), c.imageAtBuild);
}

// The capital S in the "off" image belongs to its file name; the picture test below checks for
// both spellings for the same reason.
INSTANTIATE_TEST_SUITE_P(OnOrOff, SettingPanelMusic,
                         ::testing::Values(PanelMusicCase{true, "setting_3.png", "Setting_3_off.png", 1},
                                           PanelMusicCase{false, "Setting_3_off.png", "setting_3.png", 0}),
                         [](const auto& info) { return info.param.onAtBuild ? "MusicOnAtBuild" : "MusicOffAtBuild"; });

TEST(SettingPanel, LevelButtonLeadsToLevelSelectionHalfASecondLaterThroughAOneSecondFade) {
    GameHarness h;
    Panel p = startField(h);
    openPanel(h, p);
    h.tap(p.at(2));
    EXPECT_EQ(traceCount(h, "level"), 1);
    EXPECT_TRUE(p.panel->panel_open);
    // 0.4 s is still before the half-second delay ends, and 0.15 s more is past it, which brackets
    // the start of the fade.
    h.wait(0.4);
    EXPECT_FALSE(h.inFade());
    h.wait(0.15);
    EXPECT_TRUE(h.inFade());
    EXPECT_FLOAT_EQ(fadeDuration(), 1.0f);
    settle(h);
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

// The panel comes with a salon step, and the game reaches every step through a fade of 1 s, in
// which no key reaches a scene: the first back key it can get comes right after that fade.
TEST(SettingPanel, BackKeyLeadsToTheTitleScreenFromTheEndOfTheFadeOn) {
    // 0.0 sends the key right as the fade ends, 1.5 once the step has been standing for a while.
    for (double after : {0.0, 1.5}) {
        SCOPED_TRACE(after);
        GameHarness h;
        // Starting on another screen makes the field arrive through a real fade, as in play,
        // instead of being the first scene.
        h.start<Level_Screen>();
        replaceScene(PanelField::createScene(), 1.0f);
        settle(h);
        ASSERT_NE(h.layerAs<PanelField>(), nullptr);
        h.wait(after);
        h.backKey();
        // The back key uses a shorter fade than the level button's 1 s, which tells the two ways
        // out apart.
        EXPECT_FLOAT_EQ(fadeDuration(), 0.7f);
        settle(h);
        EXPECT_EQ(h.sceneName(), "Main_Screen");
    }
}

TEST(SettingPanel, ATouchOnAShownEnabledButtonNeverReachesThePlayField) {
    GameHarness h;
    Panel p = startField(h);
    h.tap(kGear);
    // Began and ended are counted separately, since a button has to keep the whole touch, not just
    // its first half.
    EXPECT_EQ(p.field->began, 0);
    EXPECT_EQ(p.field->ended, 0);
    h.wait(0.6);
    h.tap(p.at(3));   // music
    EXPECT_EQ(p.field->began, 0);
    EXPECT_EQ(p.field->ended, 0);

    // A tap away from the panel shows that the counters do work, so the zeros above mean
    // something.
    h.tap(400, 400);
    EXPECT_EQ(p.field->began, 1);
    EXPECT_EQ(p.field->ended, 1);

    // Folded in, the buttons' places belong to the field again.
    h.tap(kGear);
    h.wait(0.4);
    // The place is computed because p.at(2) now gives the gear's. In panel coordinates the gear
    // stands at (384, 512), and level folds out 1.2 image widths to its right.
    h.tap(p.panel->convertToWorldSpace({384 + 1.2f * imageWidth(p.level()), 512}));
    EXPECT_EQ(p.field->began, 2);
}

TEST(SettingPanel, ShareCapturesThenOpensTheShareSheetWithThePicture) {
    GameHarness h;
    auto captured = recordCaptures();
    Panel p = startField(h);
    openPanel(h, p);
    int taps = h.effectsStarted(kTap);
    h.tap(p.at(4));
    EXPECT_EQ(h.effectsStarted(kTap), taps + 1);
    EXPECT_EQ(hostCalls(h, "showLoadingBar"), 1u);
    EXPECT_TRUE(globals().isShareRunning);
    EXPECT_EQ(traceCount(h, "share"), 1);
    // The tap raises the loading bar and the flag at once; the capture itself comes with the next
    // frame.
    h.frames(1);
    EXPECT_EQ(captured->captures, 1);
    ASSERT_EQ(hostCalls(h, "sharePhoto"), 1u);
    std::string shared;
    // Searches the harness's log of calls for the path handed to the host, which must be the very
    // file that was captured.
    for (const auto& c : h.calls().calls()) {
        if (c.to == "host" && c.op == "sharePhoto") shared = c.args.at(0).get<std::string>();
    }
    EXPECT_EQ(shared, captured->path);
    EXPECT_TRUE(shared.ends_with("Saved_Image.png")) << shared;
    EXPECT_TRUE(p.panel->isVisible());
}

TEST(SettingPanel, ShareIsIgnoredWhileAShareRunsUntilTheHostReportsItDone) {
    GameHarness h;
    auto captured = recordCaptures();
    Panel p = startField(h);
    openPanel(h, p);
    h.tap(p.at(4));
    h.wait(0.4);   // the buttons take taps again
    // Makes sure the button is enabled again, so that the refusal below comes from the running
    // share and not from the rest after a tap.
    ASSERT_TRUE(p.share()->isEnabled());
    int taps = h.effectsStarted(kTap);

    h.tap(p.at(4));
    EXPECT_EQ(h.effectsStarted(kTap), taps);   // not even a sound
    EXPECT_EQ(p.share()->getNumberOfRunningActions(), 0);
    EXPECT_EQ(hostCalls(h, "showLoadingBar"), 1u);
    h.frames(2);
    EXPECT_EQ(captured->captures, 1);

    h.shareDone();
    EXPECT_FALSE(globals().isShareRunning);
    // No wait is needed here: the ignored tap did not start a new rest of the buttons.
    h.tap(p.at(4));
    h.frames(1);
    EXPECT_EQ(hostCalls(h, "showLoadingBar"), 2u);
    EXPECT_EQ(captured->captures, 2);
}

TEST(SettingPanel, ThePictureLeavesThePanelOutAndIsFullHeightUnderABanner) {
    GameHarness h;
    auto captured = recordCaptures();
    Panel p = startField(h);
    h.bannerOn();
    h.wait(1.1);
    // Under the banner the scene is squeezed to 0.914 of its height. This has to be so before the
    // share, or the full height during the capture would prove nothing.
    ASSERT_NEAR(h.scene()->getScaleY(), 0.914f, 1e-4);
    openPanel(h, p);
    h.tap(p.at(4));
    h.frames(1);

    ASSERT_EQ(captured->captures, 1);
    EXPECT_FLOAT_EQ(captured->sceneScaleY, 1.0f);
    for (const std::string& image : captured->images) {
        // rfind with position 0 tests for a prefix: no image drawn in the picture may be one of
        // the panel's.
        EXPECT_EQ(image.rfind("setting_", 0), std::string::npos) << image;
        EXPECT_EQ(image.rfind("Setting_", 0), std::string::npos) << image;
    }
    // The background must be there, so an empty list of images cannot pass the loop above.
    EXPECT_NE(std::find(captured->images.begin(), captured->images.end(), "PlayArea_bg.png"), captured->images.end());

    // Afterwards the banner's height and the panel are back.
    EXPECT_NEAR(h.scene()->getScaleY(), 0.914f, 1e-4);
    EXPECT_TRUE(p.panel->isVisible());
}

TEST(SettingPanel, AFailedCaptureBringsThePanelBackAndLetsTheNextShareRun) {
    GameHarness h;
    auto captured = recordCaptures(/*succeed=*/false);
    Panel p = startField(h);
    h.bannerOn();
    h.wait(1.1);
    openPanel(h, p);
    h.tap(p.at(4));
    h.frames(1);

    ASSERT_EQ(captured->captures, 1);
    // Without a picture the host gets no share call and so will report none as done; the step back
    // to "not running" has to come from the failure itself, or later shares would be ignored.
    EXPECT_EQ(hostCalls(h, "sharePhoto"), 0u);
    EXPECT_TRUE(p.panel->isVisible());
    EXPECT_NEAR(h.scene()->getScaleY(), 0.914f, 1e-4);
    EXPECT_FALSE(globals().isShareRunning);

    // The failure clears the flag, but the buttons still need their 0.3 s of rest before the next
    // tap.
    h.wait(0.4);
    h.tap(p.at(4));
    h.frames(1);
    EXPECT_EQ(hostCalls(h, "showLoadingBar"), 2u);
    EXPECT_EQ(captured->captures, 2);
}

// ---- inside a salon step

namespace {

// Touch ends that reached the salon step's own handler (it traces each one).
int stepTouchEnds(const GameHarness& h) {
    int n = 0;
    // Adds 1 for a trace that starts with "Vec2(" and also contains "*POSX", the form the step
    // uses for a touch end.
    for (const std::string& t : h.traces()) n += t.rfind("Vec2(", 0) == 0 && t.find("*POSX") != std::string::npos;
    return n;
}

}  // namespace

TEST(SettingPanelInASalonStep, GearShowsTopLeftAndItsTouchesStayWithThePanel) {
    GameHarness h;
    h.start<PlayArea_1>();
    h.frames(1);
    auto* gear = h.findAs<MenuItemImage>("gear_button");
    ASSERT_NE(gear, nullptr);
    Vec2 at = centreOf(gear);
    EXPECT_NEAR(at.x, kGear.x, 0.01f);
    EXPECT_NEAR(at.y, kGear.y, 0.01f);
    for (const char* name : {"level_button", "music_button", "share_button"}) {
        ASSERT_NE(h.find(name), nullptr) << name;
        EXPECT_FALSE(h.find(name)->isVisible()) << name;
    }

    h.tap(kGear);
    EXPECT_EQ(stepTouchEnds(h), 0);
    // The same tap on open ground is counted, which shows the zero above comes from the gear
    // keeping its touch.
    h.tap(400, 500);
    EXPECT_EQ(stepTouchEnds(h), 1);

    // Folded out and ready half a second after the gear tap: the level button leads away.
    h.wait(0.55);
    ASSERT_TRUE(scenario::tapNode(h, "level_button"));
    EXPECT_EQ(stepTouchEnds(h), 1);
    // Longer than the button's half-second delay, so the fade has started by the time settle waits
    // for its end.
    h.wait(0.6);
    settle(h);
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

TEST(SettingPanelInASalonStep, BackKeyEndsOnLevelSelectionThoughThePanelAsksForTheTitleScreen) {
    GameHarness h;
    h.start<PlayArea_1>();
    h.wait(1.5);
    // Taken just before the key, because the count runs from the start of the harness. Exactly one
    // more request means level selection was built once, although two handlers answered the key.
    std::size_t ads = hostCalls(h, "showApplovinFullAd");
    h.backKey();
    settle(h);
    EXPECT_EQ(h.sceneName(), "Level_Screen");
    // Arriving through the back key asks for an interstitial like any other arrival.
    EXPECT_EQ(hostCalls(h, "showApplovinFullAd"), ads + 1);
}
