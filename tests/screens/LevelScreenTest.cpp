// Level selection through the real scene on the headless stage.
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "engine/widgets/ParticleSystem.h"
#include "playareas/PlayArea_1.h"
#include "screens/Level_Screen.h"
#include "screens/Main_Screen.h"
#include "ScreensTestSupport.h"

using namespace screens_test;
using engine::Vec2;
using scenario::centreOf;
using scenario::worldBox;

namespace {

constexpr const char* kTap = "tap button.mp3";
constexpr const char* kSparkle = "particle_sparkle.mp3";

// Level selection with its thumbnails in place (they slide for 1 s).
Level_Screen* settledLevelScreen(GameHarness& h) {
    Level_Screen* l = h.start<Level_Screen>();
    h.wait(1.1);
    return l;
}

}  // namespace

TEST(LevelScreen, ThumbnailsSlideInCrossingEachOtherAndSparkleWaitsForAChoice) {
    GameHarness h;
    Level_Screen* l = h.start<Level_Screen>();
    const Vec2 places[5] = {{}, {220, 729}, {582, 686}, {183, 282}, {540, 252}};
    h.wait(0.5);
    // Halfway: the left column comes from the right, the right column from the left.
    for (int n = 1; n <= 4; ++n) {
        float expected = places[n].x + (n % 2 == 1 ? 500.0f : -500.0f);
        EXPECT_NEAR(l->thumbnails[n]->getPositionX(), expected, 10.0f) << n;
        EXPECT_FLOAT_EQ(l->thumbnails[n]->getPositionY(), places[n].y) << n;
    }
    h.wait(0.6);
    for (int n = 1; n <= 4; ++n) expectAt(l->thumbnails[n], places[n].x, places[n].y);
    expectAt(l->home_button, 63, 964);
    EXPECT_FALSE(l->sparkle->isActive());
    EXPECT_EQ(l->sparkle->getParticleCount(), 0);
}

TEST(LevelScreen, ASlidingThumbnailIsChosenWhereItIsNow) {
    GameHarness h;
    Level_Screen* l = h.start<Level_Screen>();
    h.wait(0.5);
    Vec2 now = centreOf(l->thumbnails[3]);
    ASSERT_GT(now.x, 183 + 300.0f);   // still well to the right of its place
    h.tap(now);
    EXPECT_EQ(globals().selected_finger, 3);
    EXPECT_TRUE(l->touch_locked);
    EXPECT_TRUE(l->sparkle->isActive());
    EXPECT_NEAR(l->sparkle->getPositionX(), now.x, 20.0f);
}

TEST(LevelScreen, TheFinalPlaceOfASlidingThumbnailDoesNotChooseIt) {
    GameHarness h;
    Level_Screen* l = h.start<Level_Screen>();
    h.wait(0.5);
    Vec2 place{183, 282};
    bool overFour = worldBox(l->thumbnails[4]).containsPoint(place);
    int before = globals().selected_finger;
    h.tap(place);
    EXPECT_NE(globals().selected_finger, 3);
    // Thumbnail 4, coming in from the left, may be passing over that spot right now.
    EXPECT_EQ(globals().selected_finger, overFour ? 4 : before);
}

TEST(LevelScreen, ASecondChoiceIsIgnoredAndTheFirstLeadsToTheFirstSalonStep) {
    GameHarness h;
    Level_Screen* l = settledLevelScreen(h);
    h.tap(centreOf(l->thumbnails[2]));
    EXPECT_EQ(globals().selected_finger, 2);
    EXPECT_EQ(h.effectsStarted(kSparkle), 1);
    EXPECT_EQ(h.effectsStarted(kTap), 1);

    h.tap(centreOf(l->thumbnails[4]));
    h.tap(centreOf(l->home_button));
    EXPECT_EQ(globals().selected_finger, 2);
    EXPECT_EQ(h.effectsStarted(kSparkle), 1);
    EXPECT_EQ(h.effectsStarted(kTap), 1);

    h.wait(0.6);   // 0.8 s after the choice: not yet
    EXPECT_FALSE(h.inFade());
    h.wait(0.15);
    EXPECT_TRUE(h.inFade());
    EXPECT_FLOAT_EQ(fadeDuration(), 1.0f);
    settle(h);
    EXPECT_EQ(h.sceneName(), "PlayArea_1");
    EXPECT_EQ(globals().selected_finger, 2);
}

TEST(LevelScreen, HomeButtonLeadsBackToTheTitleScreen) {
    GameHarness h;
    Level_Screen* l = settledLevelScreen(h);
    h.tap(centreOf(l->home_button));
    EXPECT_EQ(h.effectsStarted(kTap), 1);
    EXPECT_TRUE(l->touch_locked);
    h.tap(centreOf(l->thumbnails[1]));   // locked
    EXPECT_EQ(h.effectsStarted(kSparkle), 0);

    h.wait(0.6);
    EXPECT_FALSE(h.inFade());
    h.wait(0.15);
    EXPECT_FLOAT_EQ(fadeDuration(), 1.0f);
    settle(h);
    EXPECT_EQ(h.sceneName(), "Main_Screen");
}

// The game reaches level selection through a fade, and no key reaches a scene while one runs. The
// shortest is the back key's from a salon step (0.7 s), which leaves 0.3 s of the screen's first
// second, when its own listener still handles the key.
TEST(LevelScreen, BackKeyInTheFirstSecondLeadsToTheTitleScreen) {
    GameHarness h;
    h.start<PlayArea_1>();
    h.wait(1.1);
    h.backKey();
    ASSERT_FLOAT_EQ(fadeDuration(), 0.7f);
    settle(h);
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    auto* level = h.layerAs<Level_Screen>();
    ASSERT_TRUE(level->isScheduled("enableKeypad"));   // still in its first second
    h.backKey();
    EXPECT_TRUE(h.inFade());
    EXPECT_FLOAT_EQ(fadeDuration(), 0.7f);
    settle(h);
    EXPECT_EQ(h.sceneName(), "Main_Screen");
}

// A choice or the home button leaves 0.8 s later. A back key in between leads to the title screen
// at once, and the move still pending gives way to it: one fade, one title screen (its music asked
// for once), never the first salon step.
struct LeaveThenBack {
    const char* what;
    bool design;        // a design chosen, else the home button
    double backAfter;   // seconds from the tap to the back key
};

class LevelScreenLeaveThenBack : public ::testing::TestWithParam<LeaveThenBack> {};

TEST_P(LevelScreenLeaveThenBack, TheBackKeyWinsAndTheScreenLeavesOnce) {
    const LeaveThenBack& c = GetParam();
    GameHarness h;
    Main_Screen* title = h.start<Main_Screen>();
    h.wait(2.6);
    h.tap(centreOf(title->play_button));   // level selection as the game reaches it
    h.wait(0.9);
    settle(h);
    Level_Screen* l = h.layerAs<Level_Screen>();
    ASSERT_NE(l, nullptr);
    h.wait(1.1);
    const int music = musicStarts(h);
    const std::size_t ads = hostCalls(h, "showApplovinFullAd");

    h.tap(centreOf(c.design ? l->thumbnails[1] : l->home_button));
    ASSERT_TRUE(l->touch_locked);
    h.wait(c.backAfter);
    h.backKey();
    ASSERT_TRUE(h.inFade());
    const Moves after = watchMoves(h, 3.0);
    EXPECT_EQ(after.scenes, (std::vector<std::string>{"Main_Screen"}));
    EXPECT_EQ(after.fadesBegun, 0);
    EXPECT_FALSE(h.inFade());
    EXPECT_EQ(musicStarts(h), music + 1);
    EXPECT_EQ(hostCalls(h, "showApplovinFullAd"), ads);
}

INSTANTIATE_TEST_SUITE_P(Moves, LevelScreenLeaveThenBack,
                         ::testing::Values(LeaveThenBack{"DesignSoon", true, 0.3},
                                           LeaveThenBack{"DesignLate", true, 0.75},
                                           LeaveThenBack{"HomeSoon", false, 0.3},
                                           LeaveThenBack{"HomeLate", false, 0.75}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(LevelScreen, EveryArrivalAsksForOneInterstitial) {
    GameHarness h;
    h.start<Level_Screen>();
    h.frames(1);
    EXPECT_EQ(hostCalls(h, "showApplovinFullAd"), 1u);

    // Back to the title screen and in again through play.
    h.wait(1.1);
    h.backKey();
    settle(h);
    ASSERT_EQ(h.sceneName(), "Main_Screen");
    EXPECT_EQ(hostCalls(h, "showApplovinFullAd"), 1u);
    h.wait(2.6);
    h.tap(centreOf(h.layerAs<Main_Screen>()->play_button));
    h.wait(0.9);
    settle(h);
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    EXPECT_EQ(hostCalls(h, "showApplovinFullAd"), 2u);

    // And through the settings panel of a salon step.
    rebuild<PanelField>(h);
    EXPECT_EQ(hostCalls(h, "showApplovinFullAd"), 2u);
    h.wait(1.1);
    ASSERT_TRUE(scenario::tapNode(h, "gear_button"));
    h.wait(0.6);
    ASSERT_TRUE(scenario::tapNode(h, "level_button"));
    h.wait(0.6);
    settle(h);
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    EXPECT_EQ(hostCalls(h, "showApplovinFullAd"), 3u);
}
