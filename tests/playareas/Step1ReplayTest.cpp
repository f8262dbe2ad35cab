// The whole trimming and cleaning step as a replay script (tests/replays/step1.txt), run from
// launch through the replay runner the way `veltroma --headless --replay` runs it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/runner/GameSession.h"
#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "engine/core/Events.h"

namespace {

int effectCount(const nlohmann::json& dump, const std::string& file) {
    int n = 0;
    for (const auto& e : dump["audio"]["effects"])
        if (e.value("file", "") == file) ++n;
    return n;
}

TEST(Step1Replay, TheScriptPlaysTheStepThroughToPainting) {
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(loadReplayFile(std::string(VELTROMA_SOURCE_DIR) + "/tests/replays/step1.txt", script, error)) << error;

    // The script's dump goes to a folder of this test's own.
    const auto dir = std::filesystem::temp_directory_path() / ("veltroma-step1-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string dumpPath = (dir / "step1.json").string();
    int dumps = 0;
    for (ReplayCommand& c : script.commands) {
        if (c.kind == ReplayCommand::Kind::Dump) {
            c.file = dumpPath;
            ++dumps;
        }
    }
    ASSERT_EQ(dumps, 1);

    // The step begins where the clipper is first touched on the tray.
    std::size_t stepStart = 0;
    while (stepStart < script.commands.size() &&
           !(script.commands[stepStart].kind == ReplayCommand::Kind::Touch &&
             script.commands[stepStart].phase == engine::TouchPhase::Began))
        ++stepStart;
    ASSERT_LT(stepStart, script.commands.size());
    ReplayScript leadIn, step;
    leadIn.commands.assign(script.commands.begin(), script.commands.begin() + stepStart);
    step.commands.assign(script.commands.begin() + stepStart, script.commands.end());

    SessionOptions options;
    options.assetsDir = VELTROMA_TEST_ASSETS;
    options.quiet = true;
    int sparklesBefore = 0;
    {
        GameSession session(options);
        session.launch();
        std::ostringstream err;
        ASSERT_EQ(runReplay(session, leadIn, err), 0) << err.str();
        ASSERT_EQ(session.sceneName(), "PlayArea_1");
        ASSERT_FALSE(session.inFade());
        sparklesBefore = effectCount(session.dump(), "particle_sparkle.mp3");
        ASSERT_EQ(runReplay(session, step, err), 0) << err.str();
    }

    std::ifstream in(dumpPath);
    ASSERT_TRUE(in) << dumpPath;
    nlohmann::json dump = nlohmann::json::parse(in);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(dump["scene"], "PlayArea_2");
    EXPECT_TRUE(dump["transition"].is_null()) << "the fade is over";
    // One sparkle per finished tool, each looping sound started once and silenced.
    EXPECT_EQ(effectCount(dump, "particle_sparkle.mp3"), sparklesBefore + 3) << "one per tool";
    EXPECT_EQ(effectCount(dump, "spray.mp3"), 1);
    EXPECT_EQ(effectCount(dump, "soap rub.mp3"), 1);
    EXPECT_TRUE(dump["audio"]["looping"].empty());
}

}  // namespace
