// The built-in demo (tests/replays/demo.txt, embedded by the build) plays the whole game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/runner/ReplayRunner.h"
#include "core/Globals.h"
#include "engine/core/Stage.h"
#include "support/GameHarness.h"

namespace {

TEST(Demo, PlaysFromLaunchToTheEndOfStepFour) {
    ReplayScript script;
    ReplayParseError e;
    ASSERT_TRUE(parseReplayScript(demoScript(), script, e)) << e.text();

    GameHarness h;
    std::vector<std::string> visited;
    bool stickerDragged = false;
    h.session().setFrameObserver([&] {
        std::string name = h.sceneName();
        if (visited.empty() || visited.back() != name) visited.push_back(name);
        if (name == "PlayArea_4")
            if (engine::Node* sticker = h.find("sticker"))
                stickerDragged = stickerDragged || sticker->getPosition() == engine::Vec2{350, 680};
    });
    h.launch();
    visited.push_back(h.sceneName());
    std::ostringstream err;
    ASSERT_EQ(runReplay(h.session(), script, err), 0) << err.str();
    h.session().setFrameObserver(nullptr);

    EXPECT_EQ(visited, (std::vector<std::string>{"SplashScreen", "Main_Screen", "Level_Screen", "PlayArea_1",
                                                 "PlayArea_2", "PlayArea_3", "PlayArea_4", "Level_Screen"}));
    EXPECT_FALSE(h.inFade());
    EXPECT_EQ(globals().selected_finger, 1);
    EXPECT_EQ(globals().selected_color, 20);
    // Level selection twice and the hand-over from step 3 asked for an interstitial.
    EXPECT_EQ(h.calls().count("host", "showApplovinFullAd"), 3u);
    // The sticker rides 60 units above the finger while dragged (last move at (350, 620)).
    EXPECT_TRUE(stickerDragged);
    // The whole play-through takes well under a minute of game time.
    EXPECT_LT(engine::stage().time(), 60.0);
}

}  // namespace
