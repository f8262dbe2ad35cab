// The whole game as a replay script (tests/replays/full_game.txt): from launch through the four
// salon steps back to level selection, run through the replay runner the way
// `veltroma --headless --replay` runs it. Its dumps show the hand, colour and texture handed on
// from step to step and drawn again by each later step.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/runner/GameSession.h"
#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "core/Globals.h"

using nlohmann::json;

namespace {

// Every node of the dumped tree with this debug name, depth first.
void collect(const json& node, const std::string& name, std::vector<json>& out) {
    if (!node.is_object()) return;
    if (node.value("name", "") == name) out.push_back(node);
    if (node.contains("children"))
        for (const json& c : node["children"]) collect(c, name, out);
}

json only(const json& dump, const std::string& name) {
    std::vector<json> found;
    collect(dump["tree"], name, found);
    return found.size() == 1 ? found[0] : json(nullptr);
}

json tint(int color) {
    const engine::Color3B c = kNailColors[color];
    return json::array({c.r, c.g, c.b});
}

int hostCalls(const json& dump, const std::string& op) {
    int n = 0;
    for (const json& c : dump["calls"])
        if (c.value("to", "") == "host" && c.value("op", "") == op) ++n;
    return n;
}

TEST(FullGameReplay, ThePlayThroughCarriesTheChoicesFromStepToStep) {
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(loadReplayFile(std::string(VELTROMA_SOURCE_DIR) + "/tests/replays/full_game.txt", script, error))
        << error;

    // The dumps go to a folder of this test's own, under their own names.
    const auto dir = std::filesystem::temp_directory_path() / ("veltroma-full-game-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> names;
    for (ReplayCommand& c : script.commands) {
        if (c.kind != ReplayCommand::Kind::Dump) continue;
        names.push_back(std::filesystem::path(c.file).stem().string());
        c.file = (dir / std::filesystem::path(c.file).filename()).string();
    }
    ASSERT_EQ(names, (std::vector<std::string>{"trimmed", "painted", "dried", "decorated", "level"}));

    SessionOptions options;
    options.assetsDir = VELTROMA_TEST_ASSETS;
    options.quiet = true;
    {
        GameSession session(options);
        session.launch();
        std::ostringstream err;
        ASSERT_EQ(runReplay(session, script, err), 0) << err.str();
    }
    std::map<std::string, json> dumps;
    for (const std::string& n : names) {
        std::ifstream in(dir / (n + ".json"));
        ASSERT_TRUE(in) << n;
        dumps[n] = json::parse(in);
    }
    std::filesystem::remove_all(dir);

    // Step 1 done: painting starts with nothing chosen.
    const json& trimmed = dumps["trimmed"];
    EXPECT_EQ(trimmed["scene"], "PlayArea_2");
    EXPECT_EQ(trimmed["globals"]["selected_finger"], 1);
    EXPECT_EQ(trimmed["globals"]["selected_color"], 0);
    EXPECT_EQ(trimmed["globals"]["selected_texture"], 1);

    // Painted: texture 4, colour 18 on the nail after the wipe; a drag on the list painted nothing.
    const json& painted = dumps["painted"];
    EXPECT_EQ(painted["scene"], "PlayArea_2");
    EXPECT_EQ(painted["globals"]["selected_color"], 18);
    EXPECT_EQ(painted["globals"]["selected_texture"], 4);
    EXPECT_EQ(only(painted, "old_color_bar")["tint"], tint(18));
    EXPECT_EQ(only(painted, "old_texture_bar")["image"], "PL2_Texture_4.png");
    EXPECT_EQ(only(painted, "old_texture_bar")["percent"], 100.0);
    EXPECT_TRUE(only(painted, "next_button")["visible"]);

    // Drying and decoration draw the same nail from the globals.
    for (const char* step : {"dried", "decorated"}) {
        SCOPED_TRACE(step);
        const json& d = dumps[step];
        EXPECT_EQ(d["globals"]["selected_color"], 18);
        EXPECT_EQ(d["globals"]["selected_texture"], 4);
        EXPECT_EQ(only(d, "nail")["image"], "PL2_Nail.png");
        EXPECT_EQ(only(d, "nail")["tint"], tint(18));
        EXPECT_EQ(only(d, "nail_texture")["image"], "PL2_Texture_4.png");
        EXPECT_EQ(only(d, "finger")["image"], "PL_finger_1.png");
    }
    EXPECT_EQ(dumps["dried"]["scene"], "PlayArea_3");

    // Decoration: two stickers of category 1, then two of category 2, numbered 1..4.
    const json& decorated = dumps["decorated"];
    EXPECT_EQ(decorated["scene"], "PlayArea_4");
    std::vector<json> stickers;
    collect(decorated["tree"], "sticker", stickers);
    std::vector<std::string> images;
    std::vector<int> tags;
    for (const json& s : stickers) {
        images.push_back(s["image"]);
        tags.push_back(s["tag"]);
    }
    EXPECT_EQ(images, (std::vector<std::string>{"main_item_1_10.png", "main_item_1_10.png", "main_item_2_10.png",
                                                "main_item_2_9.png"}));
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4}));

    // Back at level selection, which asks for its interstitial again; the choices are still there.
    const json& level = dumps["level"];
    EXPECT_EQ(level["scene"], "Level_Screen");
    EXPECT_TRUE(level["transition"].is_null());
    EXPECT_EQ(level["globals"]["selected_color"], 18);
    EXPECT_EQ(hostCalls(decorated, "showApplovinFullAd"), 2) << "first level selection, leaving drying";
    EXPECT_EQ(hostCalls(level, "showApplovinFullAd"), 3);
}

}  // namespace
