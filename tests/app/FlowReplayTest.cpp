// The scene flow as replay scripts run by the veltroma executable: the banner band through fades
// (tests/replays/banner_fades.txt), a back key after a choice on level selection
// (back_after_choice.txt), and the level button after Next in step 3 (level_after_next.txt).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "support/TextFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using text_file::readFile;
using text_file::quoted;

const fs::path kReplays = fs::path(VELTROMA_SOURCE_DIR) / "tests" / "replays";

json readJson(const fs::path& p) {
    std::ifstream in(p);
    EXPECT_TRUE(in.good()) << "missing " << p;
    return in ? json::parse(in) : json();
}

int hostCalls(const json& dump, const std::string& op) {
    int n = 0;
    for (const json& c : dump["calls"]) n += c.value("to", "") == "host" && c.value("op", "") == op;
    return n;
}

// Rows of a screenshot in which most of a few columns are not black: the picture, not the band.
struct Shot {
    explicit Shot(const fs::path& p) {
        if (SDL_Surface* s = IMG_Load(p.string().c_str())) {
            surface = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(s);
        }
    }
    ~Shot() {
        if (surface) SDL_FreeSurface(surface);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    bool pictureRow(int y) const {
        int shown = 0;
        for (int i = 0; i < 8; ++i) {
            const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
            const uint8_t* px = row + 4 * (24 + i * 100);
            shown += std::max({px[0], px[1], px[2]}) > 6;
        }
        return shown > 4;
    }
    // The lowest picture row, -1 when none.
    int pictureBottom() const {
        for (int y = surface->h - 1; y >= 0; --y)
            if (pictureRow(y)) return y;
        return -1;
    }
    SDL_Surface* surface = nullptr;
};

class FlowReplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(exe_)) GTEST_SKIP() << "veltroma is not built: " << exe_;
        char pattern[] = "/tmp/veltroma-flow-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Runs the script in the test's folder; 0 when every command ran.
    int run(const fs::path& script) {
        const std::string cmd = "cd " + quoted(dir_.string()) + " && " + quoted(exe_.string()) +
                                " --headless --replay " + quoted(script.string()) + " >stdout.txt 2>stderr.txt";
        const int rc = std::system(cmd.c_str());
        err_ = readFile(dir_ / "stderr.txt");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    const fs::path exe_ = fs::path(VELTROMA_BINARY_DIR) / "app" / "veltroma";
    fs::path dir_;
    std::string err_;
};

TEST_F(FlowReplay, TheBannerBandHoldsThroughFadesAndOpensSmoothlyWhenItArrivesInOne) {
    ASSERT_EQ(run(kReplays / "banner_fades.txt"), 0) << err_;

    // The same band in the fade's second half as after it: the scene's last row at 1024 * 0.914.
    Shot fading(dir_ / "fade_in.png"), faded(dir_ / "faded_in.png");
    ASSERT_TRUE(fading.surface && faded.surface);
    EXPECT_NEAR(fading.pictureBottom(), 935, 1);
    EXPECT_NEAR(faded.pictureBottom(), 935, 1);

    json end = readJson(dir_ / "fade_end.json"), next = readJson(dir_ / "after_fade_end.json");
    EXPECT_EQ(end["scene"], "Main_Screen");
    EXPECT_EQ(end["transition"], nullptr);
    const double a = end["tree"]["scale"][1].get<double>(), b = next["tree"]["scale"][1].get<double>();
    // Part of the way there, and one frame of a 1 s squeeze further on.
    EXPECT_GT(a, 0.914 + 0.01);
    EXPECT_LT(b, a);
    EXPECT_LT(a - b, 0.003);
    json squeezed = readJson(dir_ / "squeezed.json");
    EXPECT_NEAR(squeezed["tree"]["scale"][1].get<double>(), 0.914, 1e-5);
    EXPECT_NEAR(squeezed["store"]["AdScaleRatio"].get<double>(), 0.914, 1e-5);
}

TEST_F(FlowReplay, ABackKeyAfterAChoiceOnLevelSelectionMakesTheOnlyMove) {
    ASSERT_EQ(run(kReplays / "back_after_choice.txt"), 0) << err_;
    for (const char* name : {"back.json", "settled.json"}) {
        SCOPED_TRACE(name);
        json d = readJson(dir_ / name);
        EXPECT_EQ(d["scene"], "Main_Screen");
        EXPECT_EQ(d["transition"], nullptr);
        EXPECT_EQ(d["globals"]["selected_finger"], 1);   // the choice was made, the step never came
        EXPECT_EQ(hostCalls(d, "showApplovinFullAd"), 1);
    }
}

TEST_F(FlowReplay, TheLevelButtonAfterNextInStepThreeMakesTheOnlyMove) {
    std::istringstream full(readFile(kReplays / "full_game.txt"));
    std::ofstream script(dir_ / "script.txt");
    std::string line;
    for (int n = 1; n <= 171 && std::getline(full, line); ++n) script << line << '\n';
    script << readFile(kReplays / "level_after_next.txt");
    script.close();
    ASSERT_EQ(run(dir_ / "script.txt"), 0) << err_;

    json before = readJson(dir_ / "before.json"), after = readJson(dir_ / "after.json");
    ASSERT_EQ(before["scene"], "PlayArea_3");
    EXPECT_EQ(after["scene"], "Level_Screen");
    EXPECT_EQ(after["transition"], nullptr);
    EXPECT_EQ(hostCalls(after, "showApplovinFullAd"), hostCalls(before, "showApplovinFullAd") + 1);
}

}  // namespace
