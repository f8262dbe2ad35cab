// The splash: 2.5 s on screen, then the plugins, the bridge and the title screen with no fade.
#include <gtest/gtest.h>

#include "core/Globals.h"
#include <cmath>

#include "engine/core/ImageCache.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"
#include "screens/SplashScreen.h"
#include "support/GameHarness.h"

namespace {

// Counting in frames lets the tests check both sides of the hand-over: after 149 frames the splash
// is still up, and the 150th brings the title screen.
constexpr int kSplashFrames = 150;   // 2.5 s at 60 frames a second

// Joins receiver and operation of each recorded call, such as "ads.init", in the order the calls
// were made. Arguments are left out, so tests that need them read the call log itself.
std::vector<std::string> callNames(const GameHarness& h) {
    std::vector<std::string> out;
    for (const auto& c : h.calls().calls()) out.push_back(c.to + "." + c.op);
    return out;
}

TEST(Splash, FullScreenImageStretchedOverTheDesignSpace) {
    GameHarness h;
    h.launch();
    auto* splash = dynamic_cast<engine::Sprite*>(h.find("splash"));
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->getFile(), "Default1.png");
    // The middle of the 768 x 1024 design space, so an image stretched to that size has its box
    // start at (0, 0).
    EXPECT_EQ(splash->getPosition(), (engine::Vec2{384, 512}));
    EXPECT_EQ(splash->getLocalZOrder(), 0);
    engine::Size img = splash->getContentSize();
    // The expected scale divides by the image size, so these checks need a picture with a real
    // width and height.
    if (img.width > 0 && img.height > 0) {
        EXPECT_FLOAT_EQ(splash->getScaleX(), 768.0f / img.width);
        EXPECT_FLOAT_EQ(splash->getScaleY(), 1024.0f / img.height);
        engine::Rect box = splash->getBoundingBox();
        EXPECT_NEAR(box.minX(), 0, 0.01);
        EXPECT_NEAR(box.minY(), 0, 0.01);
        EXPECT_NEAR(box.size.width, 768, 0.01);
        EXPECT_NEAR(box.size.height, 1024, 0.01);
    }
}

TEST(Splash, ImageOfAnySizeCoversTheScreenExactly) {
    // Narrow, double, exact, wide and single-pixel images. Each axis is scaled on its own: 100 x
    // 300 needs 7.68 across and about 3.41 down, so the proportions of the picture are not kept.
    const engine::Size sizes[] = {{100, 300}, {1536, 2048}, {768, 1024}, {1000, 500}, {1, 1}};
    for (engine::Size size : sizes) {
        GameHarness h;
        // The size is registered before the scene is built, and the scale is checked right after
        // the build.
        engine::images().addVirtual("Default1.png", int(size.width), int(size.height));
        ASSERT_NE(h.start<SplashScreen>(), nullptr);
        auto* splash = h.find("splash");
        ASSERT_NE(splash, nullptr);
        EXPECT_FLOAT_EQ(splash->getScaleX(), 768.0f / size.width) << size.width;
        EXPECT_FLOAT_EQ(splash->getScaleY(), 1024.0f / size.height) << size.height;
        engine::Rect box = splash->getBoundingBox();
        EXPECT_NEAR(box.minX(), 0, 0.01);
        EXPECT_NEAR(box.minY(), 0, 0.01);
        EXPECT_NEAR(box.maxX(), 768, 0.01);
        EXPECT_NEAR(box.maxY(), 1024, 0.01);
    }
}

TEST(Splash, MissingImageIsNoCrash) {
    GameHarness h;
    // An assets folder without the splash image: no page list, no image files.
    engine::images().clear();
    engine::images().setSearchPaths({h.dataDir()});
    h.launch();
    auto* splash = h.find("splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->getContentSize(), (engine::Size{0, 0}));
    // With a size of 0 x 0, a plain 768 / width would give infinity; isfinite rejects that and NaN
    // too.
    EXPECT_TRUE(std::isfinite(splash->getScaleX()));
    EXPECT_TRUE(std::isfinite(splash->getScaleY()));
    h.wait(2.5);
    EXPECT_EQ(h.sceneName(), "Main_Screen");
}

TEST(Splash, MovesOnAfterTwoAndAHalfSecondsWithoutFade) {
    GameHarness h;
    h.launch();
    h.frames(kSplashFrames - 1);
    EXPECT_EQ(h.sceneName(), "SplashScreen");
    // Nothing is called during the countdown: the plugins wait for the frame that leaves the
    // splash.
    EXPECT_TRUE(h.calls().calls().empty());
    h.frames(1);
    EXPECT_EQ(h.sceneName(), "Main_Screen");
    EXPECT_FALSE(h.inFade());
    EXPECT_EQ(h.dump()["transition"], nullptr);
    // No banner ratio: the title screen is not squeezed.
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(h.scene()->getScaleX(), 1.0f);
}

TEST(Splash, StartsThePluginsInOrderThenTheBridge) {
    GameHarness h;
    h.launch();
    h.wait(2.5);
    std::vector<std::string> names = callNames(h);
    // Stops here on a short log, because the range of three names below would run past its end.
    // The fourth call is the first one after the plugins.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 3)),
              (std::vector<std::string>{"ads.init", "rating.init", "analytics.init"}));
    const auto& calls = h.calls().calls();
    // Entries 1 and 2 are rating.init and analytics.init, as the order check above established;
    // each got a single null argument.
    EXPECT_EQ(calls[1].args, nlohmann::json::array({nullptr}));
    EXPECT_EQ(calls[2].args, nlohmann::json::array({nullptr}));
    // The bridge's start-up: banner, advertising tracking, rating listener.
    EXPECT_EQ(h.calls().count("host", "BannerLoad"), 1u);
    EXPECT_EQ(h.calls().count("analytics", "enableAdvertisingTracking"), 1u);
    EXPECT_EQ(h.calls().count("rating", "setListener"), 1u);
    // Plugins and bridge all start in frame 150, the one that changes the scene. This runs before
    // the longer wait below, since calls made later would carry higher frame numbers.
    for (const auto& c : calls) EXPECT_EQ(c.frame, static_cast<uint64_t>(kSplashFrames)) << c.op;
    // Once per process: later scenes do not start them again.
    h.wait(10);
    EXPECT_EQ(h.calls().count("ads", "init"), 1u);
    EXPECT_EQ(h.calls().count("rating", "init"), 1u);
    EXPECT_EQ(h.calls().count("analytics", "init"), 1u);
}

TEST(Splash, BackgroundPauseHoldsTheCountdown) {
    GameHarness h;
    h.launch();
    h.wait(1.0);
    h.background();   // its frame does not run
    h.wait(60.0);
    EXPECT_EQ(h.sceneName(), "SplashScreen");
    h.foreground();   // one frame: 61 frames have run
    // 150 - 62 = 88 more frames on top of the 61 make 149, one short of the hand-over. The 60
    // seconds in the background count for nothing.
    h.frames(kSplashFrames - 62);
    EXPECT_EQ(h.sceneName(), "SplashScreen");
    h.frames(1);
    EXPECT_EQ(h.sceneName(), "Main_Screen");
    // Only the session calls of the lifecycle came before the plugins.
    std::vector<std::string> names = callNames(h);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "analytics.stopSession");
    EXPECT_EQ(names[1], "analytics.startSession");
    EXPECT_EQ(names[2], "ads.init");
}

TEST(Splash, BackKeyAndTouchesDoNothing) {
    GameHarness h;
    h.launch();
    h.backKey();
    h.tap(384, 512);
    // The title screen's play button will stand here, so this tap must not act ahead of time.
    h.tap(591, 294);
    h.touches(engine::TouchPhase::Began, {{10, 10}, {700, 1000}, {384, 512}});
    h.touches(engine::TouchPhase::Ended, {{10, 10}, {700, 1000}, {384, 512}});
    h.backKey();
    EXPECT_EQ(h.sceneName(), "SplashScreen");
    EXPECT_TRUE(h.calls().calls().empty());
    EXPECT_TRUE(h.traces().empty());
    EXPECT_TRUE(h.audio().effectsStarted().empty());
    // The splash layer has no listener registered at all, which is why input has nothing to reach.
    EXPECT_TRUE(engine::stage().dispatcher().listenersForNode(h.layer()).empty());
    // The countdown is not disturbed: 8 frames ran, the splash leaves on time.
    h.frames(kSplashFrames - 8 - 1);
    EXPECT_EQ(h.sceneName(), "SplashScreen");
    h.frames(1);
    EXPECT_EQ(h.sceneName(), "Main_Screen");
}

TEST(Splash, GotoHomeIsTheOnlyTimer) {
    GameHarness h;
    h.launch();
    EXPECT_TRUE(h.layer()->isScheduled("gotoHome"));
    // Together with the lookup by name above, a count of one rules out a second timer beside the
    // countdown.
    EXPECT_EQ(h.layer()->timers().size(), 1u);
}

}  // namespace
