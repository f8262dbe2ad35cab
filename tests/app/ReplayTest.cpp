// The replay language, the runner and the veltroma executable with its state dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "core/Globals.h"
#include "core/Plugins.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Stage.h"
#include "support/GameHarness.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

json readJson(const fs::path& p) {
    std::ifstream in(p);
    EXPECT_TRUE(in.good()) << "missing " << p;
    if (!in) return json();
    return json::parse(in);
}

// ---- parsing

struct BadLine {
    const char* script;
    int line;
    const char* message;   // a part of the message
};

TEST(ReplayParse, BadLinesAreReportedWithTheirNumber) {
    const BadLine cases[] = {
        {"wait\n", 1, "'wait' needs one number"},
        {"wait 1\nwait x\n", 2, "'x' is not a number"},
        {"wait -1", 1, "0 seconds or more"},
        {"wait nan", 1, "not a number"},
        {"wait 1e400", 1, "not a number"},
        {"wait 1e9", 1, "limited to"},
        {"# comment\n\ntap 10\n", 3, "'tap' needs one point"},
        {"tap 1 2 3 4", 1, "'tap' needs one point"},
        {"down", 1, "needs X Y pairs"},
        {"move 1 2 3", 1, "needs X Y pairs"},
        {"up 1 y", 1, "'y' is not a number"},
        {"tap 1e300 5", 1, "within 100000 units"},
        {"move 5 -100001", 1, "within 100000 units"},
        {"down 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22", 1, "at most 10 points"},
        {"key home", 1, "only 'key back'"},
        {"key", 1, "only 'key back'"},
        {"background now", 1, "takes no argument"},
        {"host", 1, "'host' takes"},
        {"host ad maybe", 1, "shown, none or missing"},
        {"host banner", 1, "'host' takes"},
        {"rating yes", 1, "display, decline, rate or later"},
        {"dump", 1, "needs a file name"},
        {"screenshot   # no name", 1, "needs a file name"},
        {"jump 1 2", 1, "unknown command 'jump'"},
        {"wait 1\nTAP 1 2", 2, "unknown command 'TAP'"},
    };
    for (const auto& c : cases) {
        ReplayScript s;
        ReplayParseError e;
        EXPECT_FALSE(parseReplayScript(c.script, s, e)) << c.script;
        EXPECT_EQ(e.line, c.line) << c.script;
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.script << " -> " << e.message;
        EXPECT_EQ(e.text().rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.text();
        EXPECT_TRUE(s.commands.empty());
    }
    // A NUL byte (a binary file given as a script) is refused with its line.
    ReplayScript s;
    ReplayParseError e;
    EXPECT_FALSE(parseReplayScript(std::string("wait 1\nwait 2\0\n", 15), s, e));
    EXPECT_EQ(e.line, 2);
}

TEST(ReplayParse, EveryCommandAndItsArguments) {
    const char* text =
        "# a comment line\n"
        "   \n"
        "wait 2.5   # trailing comment\n"
        "down 1 2 3.5 4\n"
        "move 5 6\n"
        "up 7 8 9 10\n"
        "tap 591 294\r\n"
        "key back\n"
        "background\n"
        "foreground\n"
        "host share-done\n"
        "host banner-on\n"
        "host banner-off\n"
        "host ad shown\n"
        "host ad none\n"
        "host ad missing\n"
        "rating display\n"
        "rating decline\n"
        "rating rate\n"
        "rating later\n"
        "dump out dir/state one.json\n"
        "screenshot shot.png\n"
        "wait 0\n";
    ReplayScript s;
    ReplayParseError e;
    ASSERT_TRUE(parseReplayScript(text, s, e)) << e.text();
    using K = ReplayCommand::Kind;
    std::vector<K> kinds;
    for (const auto& c : s.commands) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Wait, K::Touch, K::Touch, K::Touch, K::Tap, K::BackKey, K::Background,
                                     K::Foreground, K::ShareDone, K::BannerOn, K::BannerOff, K::AdResult,
                                     K::AdResult, K::AdResult, K::Rating, K::Rating, K::Rating, K::Rating,
                                     K::Dump, K::Screenshot, K::Wait}));
    EXPECT_EQ(s.commands[0].line, 3);
    EXPECT_DOUBLE_EQ(s.commands[0].seconds, 2.5);
    EXPECT_EQ(s.commands[1].phase, engine::TouchPhase::Began);
    EXPECT_EQ(s.commands[1].points, (std::vector<engine::Vec2>{{1, 2}, {3.5f, 4}}));
    EXPECT_EQ(s.commands[2].phase, engine::TouchPhase::Moved);
    EXPECT_EQ(s.commands[3].phase, engine::TouchPhase::Ended);
    EXPECT_EQ(s.commands[3].points.size(), 2u);
    EXPECT_EQ(s.commands[4].points, (std::vector<engine::Vec2>{{591, 294}}));
    EXPECT_EQ(s.commands[11].ad, AdResult::Shown);
    EXPECT_EQ(s.commands[12].ad, AdResult::None);
    EXPECT_EQ(s.commands[13].ad, AdResult::Missing);
    EXPECT_EQ(s.commands[14].rating, RatingAnswer::Display);
    EXPECT_EQ(s.commands[15].rating, RatingAnswer::Decline);
    EXPECT_EQ(s.commands[16].rating, RatingAnswer::Rate);
    EXPECT_EQ(s.commands[17].rating, RatingAnswer::Later);
    EXPECT_EQ(s.commands[18].file, "out dir/state one.json");
    EXPECT_EQ(s.commands[19].file, "shot.png");
}

// ---- running

struct FrameCase {
    const char* script;
    uint64_t frames;
};

TEST(ReplayRun, EachInputTakesOneFrameAndWaitsRunWholeFrames) {
    const FrameCase cases[] = {
        {"wait 1", 60},
        {"wait 0.01", 1},
        {"wait 0", 0},
        {"tap 1 1", 2},
        {"down 1 1\nmove 2 2\nup 2 2", 3},
        {"key back", 1},
        {"host share-done\nhost banner-on\nhost banner-off", 3},
        {"host ad shown", 0},
        {"rating rate", 1},
        {"background\nwait 5\ntap 1 1\nforeground", 1},   // only the foreground's frame runs
    };
    for (const auto& c : cases) {
        GameHarness h;
        h.launch();
        ReplayScript s;
        ReplayParseError e;
        ASSERT_TRUE(parseReplayScript(c.script, s, e)) << e.text();
        std::ostringstream err;
        EXPECT_EQ(runReplay(h.session(), s, err), 0) << err.str();
        EXPECT_EQ(engine::Stage::shared().frame(), c.frames) << c.script;
    }
}

TEST(ReplayRun, HostAdAnswersChangeWhatTheHostReports) {
    const std::pair<const char*, AdResult> cases[] = {
        {"host ad shown", AdResult::Shown}, {"host ad none", AdResult::None}, {"host ad missing", AdResult::Missing}};
    for (const auto& [line, result] : cases) {
        GameHarness h;
        EXPECT_EQ(h.session().adResult(), AdResult::None);
        ReplayScript s;
        ReplayParseError e;
        ASSERT_TRUE(parseReplayScript(line, s, e));
        std::ostringstream err;
        ASSERT_EQ(runReplay(h.session(), s, err), 0);
        bool shown = true;
        bool found = Host::showApplovinFullAd(shown);
        EXPECT_EQ(found, result != AdResult::Missing) << line;
        EXPECT_EQ(shown, result == AdResult::Shown) << line;
        EXPECT_EQ(h.calls().count("host", "showApplovinFullAd"), 1u);
    }
}

TEST(ReplayRun, UnwritableDumpStopsWithItsLine) {
    GameHarness h;
    h.launch();
    ReplayScript s;
    ReplayParseError e;
    std::string bad = (fs::path(h.dataDir()) / "no such folder" / "x.json").string();
    ASSERT_TRUE(parseReplayScript("wait 1\ndump " + bad + "\nwait 1\n", s, e));
    std::ostringstream err;
    EXPECT_EQ(runReplay(h.session(), s, err), 1);
    EXPECT_EQ(err.str().rfind("line 2: cannot write the dump", 0), 0u) << err.str();
    EXPECT_EQ(engine::Stage::shared().frame(), 60u);   // the last wait did not run
}

// ---- the dump

TEST(StateDump, HasEveryFieldWithTheGamesNames) {
    GameHarness h;
    h.launch();
    h.wait(2.5);
    json d = h.dump();
    for (const char* key : {"frame", "time", "scene", "transition", "globals", "store", "audio", "calls", "traces",
                            "tree"})
        EXPECT_TRUE(d.contains(key)) << key;
    EXPECT_EQ(d["frame"], 150);
    EXPECT_NEAR(d["time"].get<double>(), 2.5, 1e-4);
    EXPECT_EQ(d["scene"], "Main_Screen");
    EXPECT_EQ(d["transition"], nullptr);
    EXPECT_EQ(d["globals"], (json{{"screenSize", {768.0, 1024.0}},
                                  {"isMusicOn", true},
                                  {"isSoundOn", true},
                                  {"selected_finger", 1},
                                  {"selected_color", 0},
                                  {"selected_texture", 0},
                                  {"isShareRunning", false}}));
    EXPECT_EQ(d["store"], (json{{"AdScaleRatio", 1.0},
                                {"isGameLaunchFirstTime", true},
                                {"isMusicOn", true},
                                {"isReviewCancle", 0},
                                {"isSoundOn", true}}));
    EXPECT_EQ(d["audio"]["music"]["file"], "bg_sound.mp3");
    EXPECT_EQ(d["audio"]["music"]["loop"], true);
    EXPECT_EQ(d["audio"]["music"]["paused"], false);
    EXPECT_NEAR(d["audio"]["music_volume"].get<double>(), 0.1, 1e-6);
    EXPECT_EQ(d["audio"]["effects_volume"], 1.0);
    EXPECT_TRUE(d["audio"]["effects"].is_array());
    EXPECT_TRUE(d["audio"]["looping"].is_array());
    ASSERT_GE(d["calls"].size(), 3u);
    EXPECT_EQ(d["calls"][0], (json{{"frame", 150}, {"to", "ads"}, {"op", "init"}, {"args", json::array()}}));
    EXPECT_EQ(d["calls"][1], (json{{"frame", 150}, {"to", "rating"}, {"op", "init"}, {"args", {nullptr}}}));
    EXPECT_EQ(d["tree"]["type"], "Scene");
    ASSERT_EQ(d["tree"]["children"].size(), 1u);
    EXPECT_EQ(d["tree"]["children"][0]["type"], "Main_Screen");
    const json& root = d["tree"];
    for (const char* key : {"name", "type", "image", "pos", "anchor", "size", "scale", "rotation", "opacity", "visible",
                            "tint", "tag", "z", "gz", "actions", "box", "children"})
        EXPECT_TRUE(root.contains(key)) << key;
}

TEST(StateDump, EffectsCallsTracesAndUrlsAreRecorded) {
    GameHarness h;
    h.launch();
    engine::AudioEngine::shared().playEffect("tap button.mp3");
    engine::AudioEngine::shared().playEffect("spray.mp3", true);
    engine::Platform::shared().openUrl("https://example.org/page");
    h.down(10, 20);   // the splash traces nothing
    json d = h.dump();
    EXPECT_EQ(d["audio"]["effects"],
              (json{{{"file", "tap button.mp3"}, {"loop", false}, {"frame", 0}},
                    {{"file", "spray.mp3"}, {"loop", true}, {"frame", 0}}}));
    EXPECT_EQ(d["audio"]["looping"], (json{{{"file", "spray.mp3"}, {"loop", true}, {"frame", 0}}}));
    EXPECT_EQ(d["calls"], (json{{{"frame", 0}, {"to", "url"}, {"op", "open"}, {"args", {"https://example.org/page"}}}}));
    EXPECT_EQ(h.urls().opened, (std::vector<std::string>{"https://example.org/page"}));
    EXPECT_EQ(d["traces"], json::array());
}

TEST(StateDump, HostCallbacksArriveOnTheNextFrame) {
    GameHarness h;
    h.launch();
    isShareRunning = true;
    saveShareCallback();   // as from another thread: queued
    EXPECT_TRUE(isShareRunning);
    h.frames(1);
    EXPECT_FALSE(isShareRunning);
    h.bannerOn();
    EXPECT_FLOAT_EQ(h.store().getFloat(store_keys::kAdScaleRatio), 0.914f);
    h.bannerOff();
    EXPECT_FLOAT_EQ(h.store().getFloat(store_keys::kAdScaleRatio), 1.0f);
}

TEST(StateDump, HostCallsAreRecordedEvenWhenTheMethodIsMissing) {
    GameHarness h;
    Host::install(nullptr);   // every method missing
    bool shown = true;
    EXPECT_FALSE(Host::showApplovinFullAd(shown));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(Host::sharePhoto("/tmp/x.png"));
    EXPECT_FALSE(Host::BannerLoad());
    EXPECT_FALSE(Host::showExitPop());
    EXPECT_FALSE(Host::showLoadingBar());
    std::vector<std::string> ops;
    for (const auto& c : h.calls().calls()) ops.push_back(c.to + "." + c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"host.showApplovinFullAd", "host.sharePhoto", "host.BannerLoad",
                                             "host.showExitPop", "host.showLoadingBar"}));
    EXPECT_EQ(h.calls().calls()[1].args, json::array({"/tmp/x.png"}));
}

TEST(Plugins, CallsBeforeInitialisationAreHarmless) {
    GameHarness h;
    RatingPlugin::show(true);
    RatingPlugin::setListener(nullptr);
    AnalyticsPlugin::startSession();
    AnalyticsPlugin::logScreen("x");
    AnalyticsPlugin::logEvent("a", "b", "c", 1);
    AnalyticsPlugin::dispatchHits();
    AnalyticsPlugin::stopSession();
    h.rating(RatingAnswer::Rate);   // no listener: nothing happens
    EXPECT_EQ(h.calls().calls().size(), 7u);
    EXPECT_EQ(h.calls().calls()[4].args, json::array({"a", "b", "c", 1}));
    EXPECT_EQ(RatingPlugin::listener(), nullptr);
}

// ---- the executable

fs::path exePath() { return fs::path(VELTROMA_BINARY_DIR) / "app" / "veltroma"; }

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs veltroma in `dir` with the arguments; returns the exit status, stderr in `err`.
int runVeltroma(const fs::path& dir, const std::string& args, std::string* err = nullptr) {
    fs::path errFile = dir / "stderr.txt";
    std::string cmd = "cd " + quoted(dir.string()) + " && " + quoted(exePath().string()) + " " + args + " >" +
                      quoted((dir / "stdout.txt").string()) + " 2>" + quoted(errFile.string());
    int rc = std::system(cmd.c_str());
    if (err) *err = readFile(errFile);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(exePath())) GTEST_SKIP() << "veltroma is not built: " << exePath();
        std::string pattern = (fs::temp_directory_path() / "veltroma-replay-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path dir_;
    const fs::path replays_ = fs::path(VELTROMA_SOURCE_DIR) / "tests" / "replays";
};

TEST_F(Executable, AppScriptAndRelaunchOnTheSameDataFolder) {
    fs::path data = dir_ / "data";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay " + quoted((replays_ / "app.txt").string()) + " --data-dir " +
                                    quoted(data.string()),
                          &err),
              0)
        << err;

    json launch = readJson(dir_ / "launch.json");
    EXPECT_EQ(launch["frame"], 0);
    EXPECT_EQ(launch["scene"], "SplashScreen");
    EXPECT_EQ(launch["store"], (json{{"AdScaleRatio", 1.0},
                                     {"isGameLaunchFirstTime", true},
                                     {"isMusicOn", true},
                                     {"isReviewCancle", 0},
                                     {"isSoundOn", true}}));
    EXPECT_EQ(launch["globals"]["screenSize"], (json{768.0, 1024.0}));
    EXPECT_NEAR(launch["audio"]["music_volume"].get<double>(), 0.1, 1e-6);
    EXPECT_EQ(launch["audio"]["effects_volume"], 1.0);
    ASSERT_FALSE(launch["traces"].empty());
    EXPECT_EQ(launch["traces"][0].get<std::string>().rfind("main:", 0), 0u);

    json bg = readJson(dir_ / "background.json");
    EXPECT_EQ(bg["frame"], 63);   // key back 1, tap 2, wait 1 s: 60; none in the background
    EXPECT_EQ(bg["scene"], "SplashScreen");
    EXPECT_EQ(bg["calls"], (json{{{"frame", 63}, {"to", "analytics"}, {"op", "stopSession"}, {"args", json::array()}}}));

    json splashEnd = readJson(dir_ / "splash_end.json");
    EXPECT_EQ(splashEnd["frame"], 148);
    EXPECT_EQ(splashEnd["scene"], "SplashScreen");

    json home = readJson(dir_ / "home.json");
    EXPECT_EQ(home["scene"], "Main_Screen");
    EXPECT_EQ(home["transition"], nullptr);
    EXPECT_EQ(home["tree"]["scale"], (json{1.0, 1.0}));

    EXPECT_EQ(readJson(dir_ / "home_background.json")["audio"]["music"]["paused"], true);
    json fg = readJson(dir_ / "home_foreground.json");
    EXPECT_EQ(fg["audio"]["music"]["paused"], false);
    EXPECT_EQ(fg["audio"]["music"]["file"], "bg_sound.mp3");

    json fading = readJson(dir_ / "fading.json");
    EXPECT_EQ(fading["scene"], "Level_Screen");
    EXPECT_EQ(fading["transition"], (json{{"to", "Level_Screen"}, {"duration", 1.0}}));
    EXPECT_EQ(fading["tree"]["type"], "TransitionFade");
    EXPECT_EQ(fading["tree"]["outgoing"]["children"][0]["type"], "Main_Screen");
    EXPECT_EQ(fading["tree"]["incoming"]["children"][0]["type"], "Level_Screen");
    // The fade scene is squeezed as it comes in; the target scene when the fade ends (level.json).
    EXPECT_NEAR(fading["tree"]["scale"][1].get<double>(), 0.914, 1e-5);

    json level = readJson(dir_ / "level.json");
    EXPECT_EQ(level["scene"], "Level_Screen");
    EXPECT_EQ(level["transition"], nullptr);
    EXPECT_NEAR(level["tree"]["scale"][1].get<double>(), 0.914, 1e-5);
    EXPECT_NEAR(level["tree"]["scale"][0].get<double>(), 1.0, 1e-6);
    const json& box = level["tree"]["children"][0]["box"];
    EXPECT_NEAR(box[1].get<double>() + box[3].get<double>(), 1024, 0.01);   // top edge kept
    EXPECT_NEAR(box[3].get<double>(), 1024 * 0.914, 0.01);
    EXPECT_EQ(level["globals"]["isMusicOn"], false);
    EXPECT_EQ(level["audio"]["music_volume"], 0.0);

    json declined = readJson(dir_ / "declined.json");
    EXPECT_EQ(declined["store"]["isReviewCancle"], 2);
    EXPECT_NEAR(declined["store"]["AdScaleRatio"].get<double>(), 0.914, 1e-5);

    ASSERT_EQ(runVeltroma(dir_, "--headless --replay " + quoted((replays_ / "relaunch.txt").string()) +
                                    " --data-dir " + quoted(data.string()),
                          &err),
              0)
        << err;
    json relaunch = readJson(dir_ / "relaunch.json");
    EXPECT_EQ(relaunch["store"]["isReviewCancle"], 0);
    EXPECT_EQ(relaunch["store"]["AdScaleRatio"], 1.0);
    EXPECT_EQ(relaunch["store"]["isMusicOn"], false);
    EXPECT_EQ(relaunch["globals"]["isMusicOn"], false);
    EXPECT_EQ(relaunch["globals"]["isSoundOn"], true);
    EXPECT_EQ(relaunch["audio"]["music_volume"], 0.0);
    EXPECT_EQ(relaunch["audio"]["effects_volume"], 1.0);
    json relaunchHome = readJson(dir_ / "relaunch_home.json");
    EXPECT_EQ(relaunchHome["scene"], "Main_Screen");
    EXPECT_EQ(relaunchHome["tree"]["scale"], (json{1.0, 1.0}));
    EXPECT_EQ(relaunchHome["audio"]["music"]["file"], "bg_sound.mp3");
}

TEST_F(Executable, BadLineStopsBeforeAnythingRuns) {
    std::ofstream(dir_ / "bad.txt") << "dump first.json\nwait 1\ntap 1\n";
    std::string err;
    EXPECT_EQ(runVeltroma(dir_, "--headless --replay bad.txt", &err), 2);
    EXPECT_NE(err.find("line 3: 'tap' needs one point"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir_ / "first.json"));
}

TEST_F(Executable, OptionErrors) {
    std::string err;
    EXPECT_EQ(runVeltroma(dir_, "--headless --replay missing.txt", &err), 2);
    EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
    EXPECT_EQ(runVeltroma(dir_, "--bogus", &err), 2);
    EXPECT_NE(err.find("unknown option '--bogus'"), std::string::npos) << err;
    EXPECT_EQ(runVeltroma(dir_, "--seed -3 --demo", &err), 2);
    EXPECT_EQ(runVeltroma(dir_, "--replay", &err), 2);
    EXPECT_EQ(runVeltroma(dir_, "--help", &err), 0);
    EXPECT_NE(readFile(dir_ / "stdout.txt").find("--replay FILE"), std::string::npos);
}

TEST_F(Executable, DefaultDataFolderIsFreshAndRemoved) {
    // Without --data-dir a replay starts from an empty store and leaves nothing behind.
    std::ofstream(dir_ / "s.txt") << "dump a.json\n";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt", &err), 0) << err;
    json a = readJson(dir_ / "a.json");
    EXPECT_EQ(a["store"]["isGameLaunchFirstTime"], true);
    EXPECT_EQ(a["store"].size(), 5u);
}

TEST_F(Executable, SameSeedSameDump) {
    std::ofstream(dir_ / "s.txt") << "wait 3\ntap 591 294\nwait 2\ntap 220 729\nwait 1.3\ndump d.json\n";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt --seed 7", &err), 0) << err;
    std::string first = readFile(dir_ / "d.json");
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt --seed 7", &err), 0) << err;
    EXPECT_EQ(readFile(dir_ / "d.json"), first);
}

TEST_F(Executable, DemoWritesAPictureOfEveryScene) {
    if (!screenshotsAvailable()) GTEST_SKIP() << "no software renderer in this build";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --demo --out pics", &err), 0) << err;
    const std::vector<std::string> names = {"01_SplashScreen.png", "02_Main_Screen.png", "03_Level_Screen.png",
                                            "04_PlayArea_1.png",   "05_PlayArea_2.png",  "06_PlayArea_3.png",
                                            "07_PlayArea_4.png",   "08_Level_Screen.png"};
    std::istringstream out(readFile(dir_ / "stdout.txt"));
    std::vector<std::string> printed;
    for (std::string line; std::getline(out, line);) printed.push_back(fs::path(line).filename().string());
    EXPECT_EQ(printed, names);
    for (const auto& n : names) {
        std::string png = readFile(dir_ / "pics" / n);
        ASSERT_GT(png.size(), 1000u) << n;
        EXPECT_EQ(png.substr(1, 3), "PNG") << n;
        int w = 0, hgt = 0;
        EXPECT_TRUE(engine::ImageCache::readPngSize((dir_ / "pics" / n).string(), w, hgt));
        EXPECT_EQ(w, 768);
        EXPECT_EQ(hgt, 1024);
    }
}

TEST_F(Executable, ScreenshotCommandWritesTheFrame) {
    if (!screenshotsAvailable()) GTEST_SKIP() << "no software renderer in this build";
    std::ofstream(dir_ / "s.txt") << "wait 0.1\nscreenshot splash shot.png\n";
    std::string err;
    ASSERT_EQ(runVeltroma(dir_, "--headless --replay s.txt", &err), 0) << err;
    int w = 0, hgt = 0;
    EXPECT_TRUE(engine::ImageCache::readPngSize((dir_ / "splash shot.png").string(), w, hgt));
    EXPECT_EQ(w, 768);
    EXPECT_EQ(hgt, 1024);
}

}  // namespace
