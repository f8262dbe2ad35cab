// The title screen through the real scene on the headless stage.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/GameApplication.h"
#include "core/Globals.h"
#include "core/HostActivity.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/widgets/ParticleSystem.h"
#include "screens/Level_Screen.h"
#include "screens/Main_Screen.h"
#include "ScreensTestSupport.h"
#include "support/DrawnFrame.h"

using namespace screens_test;
using engine::Vec2;
using scenario::centreOf;

namespace {

constexpr const char* kTap = "tap button.mp3";
constexpr const char* kJingle = "title.mp3";
constexpr const char* kSparkle = "particle_sparkle.mp3";

// A title screen whose controls have finished coming in (2.5 s after the build).
Main_Screen* enteredMainScreen(GameHarness& h) {
    Main_Screen* m = h.start<Main_Screen>();
    h.wait(2.6);
    return m;
}

}  // namespace

TEST(MainScreen, ControlsWaitOffScreenAndComeInTwoSecondsAfterTheBuild) {
    GameHarness h;
    Main_Screen* m = h.start<Main_Screen>();
    h.frames(1);
    expectAt(m->play_button, 591, -706);
    expectAt(m->more_button, 694 + 500, 430);
    expectAt(m->sound_button, -20, 408);
    expectAt(m->title, 435, 1925);

    h.wait(1.9);   // still waiting
    expectAt(m->play_button, 591, -706);
    expectAt(m->title, 435, 1925);

    h.wait(0.7);   // the half-second entrance is over
    expectAt(m->play_button, 591, 294);
    expectAt(m->more_button, 694, 430);
    expectAt(m->sound_button, 480, 408);
    expectAt(m->title, 455, 866);
}

// The splash hands over without a fade, so the title screen's very first frame is on screen: its
// controls must already wait off screen there, not flash in their places for a frame.
TEST(MainScreen, ControlsAreHiddenFromTheFirstFrameDrawn) {
    GameHarness h;
    DrawnFrame frame;
    ASSERT_TRUE(frame.ok());
    h.launch();
    for (int i = 0; i < 200 && h.sceneName() != "Main_Screen"; ++i) h.frames(1);
    auto* m = h.layerAs<Main_Screen>();
    ASSERT_NE(m, nullptr);
    // The controls' boxes in their final places (the entrance brings them back there).
    struct Place {
        engine::Sprite* control;
        Vec2 at;
    };
    const Place places[] = {{m->play_button, {591, 294}}, {m->more_button, {694, 430}}, {m->sound_button, {480, 408}}};
    auto boxAt = [](const Place& p) {
        const engine::Rect b = scenario::worldBox(p.control);
        return engine::Rect(p.at.x - b.size.width / 2, p.at.y - b.size.height / 2, b.size.width, b.size.height);
    };
    frame.render();
    std::vector<std::vector<engine::Color4B>> first;
    for (const Place& p : places) first.push_back(frame.region(boxAt(p)));

    h.frames(1);   // the controls are away by now whatever happened on the first frame
    frame.render();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(frame.region(boxAt(places[i])) == first[i]) << places[i].control->getName() << " on the first frame";

    h.wait(2.6);   // the entrance is over: the places show the controls
    frame.render();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(frame.region(boxAt(places[i])) == first[i]) << places[i].control->getName() << " after the entrance";
}

TEST(MainScreen, BackgroundMusicIsAskedToPlayAtEveryBuildAndSparkleWaits) {
    GameHarness h;
    Main_Screen* m = h.start<Main_Screen>();
    h.frames(1);
    EXPECT_EQ(h.audio().musicFile(), "bg_sound.mp3");
    EXPECT_TRUE(h.audio().musicLoop());
    EXPECT_FALSE(m->sparkle->isActive());
    EXPECT_EQ(m->sparkle->getLocalZOrder(), 100);
    EXPECT_EQ(m->sparkle->getGlobalZOrder(), 100);
    int starts = musicStarts(h);

    rebuild<Main_Screen>(h);
    EXPECT_EQ(musicStarts(h), starts + 1);
}

// The music switch shows the state at build and flips it, its image, the store and the volume.
struct MusicSwitchCase {
    bool onAtBuild;
    const char* imageAtBuild;
    const char* imageAfterTap;
    float volumeAfterTap;
};

class MainScreenMusicSwitch : public ::testing::TestWithParam<MusicSwitchCase> {};

TEST_P(MainScreenMusicSwitch, TapFlipsImageSwitchStoreAndVolume) {
    const MusicSwitchCase& c = GetParam();
    GameHarness h;
    h.start<Main_Screen>();
    GameApplication::setMusicStatus(c.onAtBuild ? 1.0f : 0.0f);
    Main_Screen* m = rebuild<Main_Screen>(h);
    EXPECT_EQ(m->sound_button->getFile(), c.imageAtBuild);
    // The music plays even when switched off, silently.
    EXPECT_TRUE(h.audio().musicPlaying());
    EXPECT_FLOAT_EQ(h.audio().getBackgroundMusicVolume(), c.onAtBuild ? 0.1f : 0.0f);

    h.wait(2.6);
    int taps = h.effectsStarted(kTap);
    h.tap(centreOf(m->sound_button));

    EXPECT_EQ(m->sound_button->getFile(), c.imageAfterTap);
    EXPECT_EQ(globals().isMusicOn, !c.onAtBuild);
    EXPECT_EQ(h.store().getBool(store_keys::kIsMusicOn), !c.onAtBuild);
    EXPECT_FLOAT_EQ(h.audio().getBackgroundMusicVolume(), c.volumeAfterTap);
    EXPECT_EQ(h.effectsStarted(kTap), taps + 1);
}

INSTANTIATE_TEST_SUITE_P(OnOrOff, MainScreenMusicSwitch,
                         ::testing::Values(MusicSwitchCase{false, "soundof1.png", "sounodn1.png", 0.1f},
                                           MusicSwitchCase{true, "sounodn1.png", "soundof1.png", 0.0f}),
                         [](const auto& info) { return info.param.onAtBuild ? "MusicOnAtBuild" : "MusicOffAtBuild"; });

TEST(MainScreen, TwoQuickTapsOnTheMusicSwitchToggleItOnce) {
    GameHarness h;
    Main_Screen* m = enteredMainScreen(h);
    ASSERT_TRUE(globals().isMusicOn);
    Vec2 p = centreOf(m->sound_button);

    h.tap(p);
    h.wait(0.3);
    h.tap(p);   // within 0.8 s: ignored
    EXPECT_FALSE(globals().isMusicOn);
    EXPECT_EQ(m->sound_button->getFile(), "soundof1.png");
    EXPECT_EQ(h.effectsStarted(kTap), 1);

    h.wait(0.6);   // the lock is over
    h.tap(p);
    EXPECT_TRUE(globals().isMusicOn);
    EXPECT_EQ(m->sound_button->getFile(), "sounodn1.png");
}

TEST(MainScreen, NothingIsTappableWhereTheControlsWillStandBeforeTheEntrance) {
    GameHarness h;
    Main_Screen* m = h.start<Main_Screen>();
    h.wait(1.0);
    h.tap(591, 294);   // where play will be
    h.tap(694, 430);   // where more apps will be
    EXPECT_FALSE(m->touch_locked);
    EXPECT_EQ(h.effectsStarted(kSparkle), 0);
    EXPECT_EQ(h.effectsStarted(kTap), 0);

    h.wait(3.0);
    EXPECT_EQ(h.sceneName(), "Main_Screen");
    EXPECT_FALSE(h.inFade());
    EXPECT_TRUE(h.urls().opened.empty());
}

TEST(MainScreen, MoreAppsOpensTheMakersPageAfterAPauseAndLocksTouchesForOneSecond) {
    GameHarness h;
    Main_Screen* m = enteredMainScreen(h);
    h.tap(centreOf(m->more_button));
    EXPECT_EQ(h.effectsStarted(kTap), 1);
    h.wait(0.3);
    EXPECT_TRUE(h.urls().opened.empty());
    h.wait(0.15);
    // The host's more-apps link: with no release address, the parents' page shipped with the game.
    ASSERT_EQ(h.urls().opened.size(), 1u);
    EXPECT_EQ(h.urls().opened[0], Host::links().moreApps);
    const std::string prefix = "file://";
    ASSERT_EQ(h.urls().opened[0].rfind(prefix, 0), 0u) << h.urls().opened[0];
    EXPECT_TRUE(std::filesystem::is_regular_file(h.urls().opened[0].substr(prefix.size()))) << "no dead link";
    EXPECT_EQ(h.calls().count("url", "open"), 1u);

    // Still locked 0.6 s after the tap, free again after 1 s.
    h.wait(0.15);
    h.tap(centreOf(m->sound_button));
    EXPECT_TRUE(globals().isMusicOn);
    h.wait(0.5);
    h.tap(centreOf(m->sound_button));
    EXPECT_FALSE(globals().isMusicOn);
    EXPECT_EQ(h.urls().opened.size(), 1u);
}

TEST(MainScreen, MoreAppsWithNoAddressConfiguredOpensNothing) {
    GameHarness h;
    Main_Screen* m = enteredMainScreen(h);
    Host::setLinks({});
    h.tap(centreOf(m->more_button));
    h.wait(1.0);
    EXPECT_TRUE(h.urls().opened.empty());
    EXPECT_FALSE(m->touch_locked) << "the button still answers as before";
}

TEST(MainScreen, TitleJinglePlaysThreeSecondsInAndAgainWhenTheHoppingTitleIsTapped) {
    GameHarness h;
    Main_Screen* m = h.start<Main_Screen>();
    h.wait(2.9);
    EXPECT_EQ(h.effectsStarted(kJingle), 0);
    h.wait(0.2);
    EXPECT_EQ(h.effectsStarted(kJingle), 1);

    // The second hop runs from 4.4 s to 4.8 s after the build.
    h.wait(1.4);
    ASSERT_GT(m->title->getPositionY(), 866.0f);
    h.tap(centreOf(m->title));
    EXPECT_EQ(h.effectsStarted(kJingle), 2);
    EXPECT_TRUE(m->touch_locked);
    EXPECT_LT(m->title->getScale(), 1.0f);   // pulsing

    h.wait(0.5);
    EXPECT_FLOAT_EQ(m->title->getScaleX(), designScale());
    EXPECT_FLOAT_EQ(m->title->getScaleY(), designScale());
    expectAt(m->title, 455, 866);
    h.wait(0.6);
    EXPECT_FALSE(m->touch_locked);
}

TEST(MainScreen, PlayFiresTheSparkleThereAndLeavesForLevelSelection) {
    GameHarness h;
    Main_Screen* m = enteredMainScreen(h);
    h.tap(centreOf(m->play_button));
    EXPECT_EQ(h.effectsStarted(kSparkle), 1);
    EXPECT_TRUE(m->sparkle->isActive());
    EXPECT_EQ(m->sparkle->getPosition(), m->play_button->getPosition());

    // Locked until the screen is gone.
    h.wait(0.3);
    h.tap(centreOf(m->sound_button));
    EXPECT_TRUE(globals().isMusicOn);
    h.wait(0.3);
    EXPECT_FALSE(h.inFade());

    h.wait(0.25);
    EXPECT_TRUE(h.inFade());
    EXPECT_FLOAT_EQ(fadeDuration(), 1.0f);
    EXPECT_EQ(h.sceneName(), "Level_Screen");
}

TEST(MainScreen, TwoBackKeysWithinASecondOpenOneExitDialog) {
    GameHarness h;
    enteredMainScreen(h);
    h.backKey();
    h.wait(0.5);
    h.backKey();
    EXPECT_EQ(hostCalls(h, "showExitPop"), 1u);

    h.wait(0.6);   // the keyboard is back a second after the first key
    h.backKey();
    EXPECT_EQ(hostCalls(h, "showExitPop"), 2u);
    EXPECT_EQ(h.sceneName(), "Main_Screen");
}

TEST(MainScreen, BackKeyWorksFromTheMomentTheScreenIsBuilt) {
    GameHarness h;
    h.start<Main_Screen>();
    h.frames(2);
    h.backKey();
    EXPECT_EQ(hostCalls(h, "showExitPop"), 1u);
    h.wait(1.0);
    engine::stage().input().queueKey(engine::KeyCode::Other, false);
    h.frames(1);
    EXPECT_EQ(hostCalls(h, "showExitPop"), 1u);
}

TEST(MainScreen, ComingBackFromLevelSelectionBuildsTheScreenAfresh) {
    GameHarness h;
    Main_Screen* first = enteredMainScreen(h);
    h.tap(centreOf(first->play_button));
    h.wait(0.9);
    settle(h);
    auto* level = h.layerAs<Level_Screen>();
    ASSERT_NE(level, nullptr);
    int starts = musicStarts(h);

    h.tap(centreOf(level->home_button));
    h.wait(0.9);
    settle(h);
    Main_Screen* again = h.layerAs<Main_Screen>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(musicStarts(h), starts + 1);
    EXPECT_FALSE(again->touch_locked);
    EXPECT_LT(again->play_button->getPositionY(), 0.0f);   // hidden again, waiting for its entrance
}
