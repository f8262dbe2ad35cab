// The bridge: interstitial and rating prompt, review states across launches, analytics names, the
// share flag, the banner's view scale, and host callbacks arriving from other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "core/CallLog.h"
#include "core/CommanBridge.h"
#include "core/Globals.h"
#include "core/HostActivity.h"
#include "core/Plugins.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Layer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "screens/Level_Screen.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

namespace {

using namespace store_keys;

CommanBridge* bridge() { return CommanBridge::getInstance(); }

int reviewState() { return engine::store().getInt(kIsReviewCancle); }

std::size_t prompts() { return callLog().count("rating", "show"); }

// The analytics screen names logged so far, in order.
std::vector<std::string> screensLogged() {
    std::vector<std::string> out;
    for (const auto& c : callLog().calls())
        if (c.to == "analytics" && c.op == "logScreen") out.push_back(c.args.at(0).get<std::string>());
    return out;
}

// Index of the first call to `to`/`op` at or after `from`; -1 when none.
int indexOf(const std::string& to, const std::string& op, std::size_t from = 0) {
    const auto& calls = callLog().calls();
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].to == to && calls[i].op == op) return static_cast<int>(i);
    return -1;
}

int traceCount(const std::string& line) {
    const auto& t = engine::logger().traces();
    return static_cast<int>(std::count(t.begin(), t.end(), line));
}

// A scene with an empty layer: the bridge needs nothing more from the running scene.
engine::Scene* plainScene() {
    engine::Scene* s = engine::Scene::create();
    s->addChild(engine::Layer::create());
    return s;
}

// The app's state after launch, with a plain scene running instead of the splash.
void startPlain(GameHarness& h) {
    h.session().launch(plainScene);
}

// A fresh folder for a store that outlives one session.
class DataDir {
public:
    DataDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "veltroma-bridge-XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? tmpl : "";
    }
    ~DataDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

SessionOptions sessionIn(const std::string& dir) {
    SessionOptions o;
    o.dataDir = dir;
    o.assetsDir = VELTROMA_TEST_ASSETS;
    o.quiet = true;
    return o;
}

// A launch of the real app that gets past the splash, so the plugins and the bridge are started.
void launchPastSplash(GameSession& s) {
    s.launch();
    s.wait(3.0);
}

// ------------------------------------------------------------------ interstitial and prompt

struct AdCase {
    const char* name;
    AdResult ad;
    bool prompt;            // the rating prompt follows (review state 0)
    bool methodTrace;       // "ShowApplovinFullAd" is logged
    const char* resultTrace;
};

void PrintTo(const AdCase& c, std::ostream* os) { *os << c.name; }

class InterstitialTest : public ::testing::TestWithParam<AdCase> {};

TEST_P(InterstitialTest, PromptOnlyWhenNoAdWasShown) {
    const AdCase& c = GetParam();
    GameHarness h;
    startPlain(h);
    bridge()->loadPlugins();
    h.setAdResult(c.ad);
    engine::logger().clear();
    callLog().clear();

    bridge()->showFullAd();

    EXPECT_EQ(callLog().count("host", "showApplovinFullAd"), 1u);
    EXPECT_EQ(prompts(), c.prompt ? 1u : 0u);
    EXPECT_EQ(traceCount("ShowApplovinFullAd"), c.methodTrace ? 1 : 0);
    EXPECT_EQ(traceCount(c.resultTrace), 1);
    if (c.prompt) {
        // Forced on screen, then its analytics screen, then the hits are sent at once.
        const int show = indexOf("rating", "show");
        ASSERT_GE(show, 0);
        EXPECT_EQ(callLog().calls()[show].args, nlohmann::json::array({true}));
        const int screen = indexOf("analytics", "logScreen", show);
        ASSERT_GT(screen, show);
        EXPECT_EQ(callLog().calls()[screen].args,
                  nlohmann::json::array({"Glimmerdell_Android_showReviewPopUp"}));
        EXPECT_EQ(indexOf("analytics", "dispatchHits", screen), screen + 1);
    } else {
        EXPECT_TRUE(screensLogged().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    AdResults, InterstitialTest,
    ::testing::Values(AdCase{"Shown", AdResult::Shown, false, true, "full ad result = 1"},
                      AdCase{"NoAd", AdResult::None, true, true, "full ad result = 0"},
                      // A host without the method counts as showing no ad, and says nothing about it.
                      AdCase{"MethodMissing", AdResult::Missing, true, false, "full ad result = 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Interstitial, PromptAtEveryRequestWhileTheStateStaysZero) {
    GameHarness h;
    startPlain(h);
    bridge()->loadPlugins();
    h.setAdResult(AdResult::None);
    for (int i = 1; i <= 4; ++i) {
        bridge()->showFullAd();
        h.frames(1);
        // Dismissed without an answer that calls back: the state stays 0.
        EXPECT_EQ(reviewState(), 0);
        EXPECT_EQ(prompts(), static_cast<std::size_t>(i));
    }
    // An ad shown in between does not prompt; the next ad-less request does again.
    h.setAdResult(AdResult::Shown);
    bridge()->showFullAd();
    EXPECT_EQ(prompts(), 4u);
    h.setAdResult(AdResult::None);
    bridge()->showFullAd();
    EXPECT_EQ(prompts(), 5u);
}

TEST(Interstitial, EveryLevelSelectionBuildRequestsOne) {
    GameHarness h;
    startPlain(h);
    bridge()->loadPlugins();
    h.setAdResult(AdResult::Missing);
    for (int i = 1; i <= 2; ++i) {
        scenario::replaceScene(Level_Screen::createScene(), -1);
        h.frames(1);
        ASSERT_EQ(h.sceneName(), "Level_Screen");
        EXPECT_EQ(callLog().count("host", "showApplovinFullAd"), static_cast<std::size_t>(i));
        EXPECT_EQ(prompts(), static_cast<std::size_t>(i));
    }
}

// ------------------------------------------------------------------ review state across launches

struct AnswerCase {
    const char* name;
    RatingAnswer answer;
    int stateAfter;          // stored right after the answer
    const char* screen;      // analytics screen of the answer
    int stateNextLaunch;
    bool promptNextLaunch;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ReviewStateTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ReviewStateTest, AnswerMovesTheStateAndTheNextLaunchResetsPutOff) {
    const AnswerCase& c = GetParam();
    DataDir dir;
    ASSERT_FALSE(dir.path().empty());
    {
        GameSession s(sessionIn(dir.path()));
        launchPastSplash(s);
        ASSERT_EQ(reviewState(), 0);   // first launch
        ASSERT_EQ(RatingPlugin::listener(), bridge());
        s.setAdResult(AdResult::None);
        bridge()->showFullAd();
        ASSERT_EQ(prompts(), 1u);

        const int flushes = engine::store().flushCount();
        s.rating(c.answer);
        EXPECT_EQ(reviewState(), c.stateAfter);
        EXPECT_EQ(engine::store().flushCount(), flushes + 1);
        const auto screens = screensLogged();
        ASSERT_EQ(screens.size(), 2u);
        EXPECT_EQ(screens[1], c.screen);
        EXPECT_EQ(indexOf("analytics", "dispatchHits", indexOf("analytics", "logScreen") + 2) >= 0, true);

        // No prompt for the rest of this run.
        bridge()->showFullAd();
        bridge()->showFullAd();
        EXPECT_EQ(prompts(), 1u);
    }
    {
        GameSession s(sessionIn(dir.path()));
        s.launch();
        EXPECT_EQ(reviewState(), c.stateNextLaunch);
        s.wait(3.0);
        s.setAdResult(AdResult::None);
        bridge()->showFullAd();
        EXPECT_EQ(prompts(), c.promptNextLaunch ? 1u : 0u);
    }
    if (c.stateNextLaunch == 1) {
        // Rated stays rated, launch after launch.
        GameSession s(sessionIn(dir.path()));
        launchPastSplash(s);
        EXPECT_EQ(reviewState(), 1);
        bridge()->showFullAd();
        EXPECT_EQ(prompts(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReviewStateTest,
    ::testing::Values(AnswerCase{"Rate", RatingAnswer::Rate, 1, "Glimmerdell_Android_onRate", 1, false},
                      AnswerCase{"Decline", RatingAnswer::Decline, 2, "Glimmerdell_Android_onDeclineToRate", 0, true},
                      AnswerCase{"Later", RatingAnswer::Later, 2, "Glimmerdell_Android_onRemindLater", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReviewState, DisplayChangesNothing) {
    GameHarness h;
    startPlain(h);
    bridge()->loadPlugins();
    const int flushes = h.store().flushCount();
    h.rating(RatingAnswer::Display);
    EXPECT_EQ(reviewState(), 0);
    EXPECT_EQ(h.store().flushCount(), flushes);
    EXPECT_TRUE(screensLogged().empty());
}

// ------------------------------------------------------------------ start-up and host calls

TEST(Bridge, OneInstanceForEveryCaller) {
    GameHarness h;
    CommanBridge* a = CommanBridge::getInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CommanBridge::getInstance(), a);
    // Never part of a scene.
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST(Bridge, LoadPluginsLoadsTheBannerTurnsTrackingOnAndListens) {
    GameHarness h;
    startPlain(h);
    callLog().clear();
    bridge()->loadPlugins();
    const int banner = indexOf("host", "BannerLoad");
    const int tracking = indexOf("analytics", "enableAdvertisingTracking");
    const int listener = indexOf("rating", "setListener");
    ASSERT_EQ(banner, 0);
    ASSERT_EQ(tracking, 1);
    ASSERT_EQ(listener, 2);
    EXPECT_EQ(callLog().calls()[tracking].args, nlohmann::json::array({true}));
    EXPECT_EQ(RatingPlugin::listener(), static_cast<RatingListener*>(bridge()));
}

TEST(Bridge, EachOperationCallsItsHostMethod) {
    GameHarness h;
    startPlain(h);
    callLog().clear();
    bridge()->showExitDialog();
    bridge()->showLoadingBar();
    bridge()->loadBanner();
    bridge()->openShareSheet("/data/Saved_Image.png");
    std::vector<std::string> ops;
    for (const auto& c : callLog().calls()) ops.push_back(c.to + "." + c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"host.showExitPop", "host.showLoadingBar", "host.BannerLoad",
                                             "analytics.logEvent", "host.sharePhoto"}));
    const auto& calls = callLog().calls();
    EXPECT_EQ(calls[3].args, nlohmann::json::array({"Glimmerdell", "/data/Saved_Image.png", "openShareSheet", 1}));
    EXPECT_EQ(calls[4].args, nlohmann::json::array({"/data/Saved_Image.png"}));
}

// A host with every method missing: nothing happens, nothing is reported, and the interstitial
// counts as not shown.
TEST(Bridge, HostWithoutMethodsIsSilent) {
    GameHarness h;
    startPlain(h);
    Host::install(std::make_unique<HostActivity>());
    bridge()->loadPlugins();
    const std::size_t warnings = engine::logger().warningCount();
    bridge()->showExitDialog();
    bridge()->showLoadingBar();
    bridge()->openShareSheet("x.png");
    bridge()->showFullAd();
    h.frames(2);
    EXPECT_EQ(engine::logger().warningCount(), warnings);
    EXPECT_EQ(prompts(), 1u);
    EXPECT_EQ(traceCount("ShowApplovinFullAd"), 0);
}

// ------------------------------------------------------------------ share flag

TEST(Share, SaveShareCallbackEndsTheShare) {
    GameHarness h;
    startPlain(h);
    globals().isShareRunning = true;
    saveShareCallback();
    // Queued: nothing changes before the next frame.
    EXPECT_TRUE(globals().isShareRunning);
    h.frames(1);
    EXPECT_FALSE(globals().isShareRunning);
    // A second report is harmless.
    h.shareDone();
    EXPECT_FALSE(globals().isShareRunning);
}

// ------------------------------------------------------------------ view scale

TEST(ViewScale, BannerSqueezesTheRunningSceneOverOneSecondAndLaterScenesAtOnce) {
    GameHarness h;
    startPlain(h);
    engine::Scene* first = h.scene();
    ASSERT_NE(first, nullptr);
    const int flushes = h.store().flushCount();

    h.bannerOn();   // resetviewscale, then one frame
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 0.914f);
    EXPECT_EQ(h.store().flushCount(), flushes + 1);
    h.wait(0.5);
    EXPECT_LT(first->getScaleY(), 0.99f);
    EXPECT_GT(first->getScaleY(), 0.92f);
    EXPECT_FLOAT_EQ(first->getScaleX(), 1.0f);
    h.wait(0.6);
    EXPECT_FLOAT_EQ(first->getScaleY(), 0.914f);

    // Persisted: a store read back from disk has it.
    engine::store().open(h.dataDir());
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 0.914f);

    // Every later scene starts squeezed, without an animation.
    scenario::replaceScene(plainScene(), -1);
    h.frames(1);
    engine::Scene* second = h.scene();
    ASSERT_NE(second, first);
    EXPECT_FLOAT_EQ(second->getScaleY(), 0.914f);
    EXPECT_EQ(second->getNumberOfRunningActions(), 0);
    scenario::replaceScene(plainScene(), 1.0f);
    h.wait(1.1);
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 0.914f);

    // resetviewscale1: the running scene grows back over 1 s, new scenes are full height.
    engine::Scene* third = h.scene();
    h.bannerOff();
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 1.0f);
    h.wait(0.5);
    EXPECT_GT(third->getScaleY(), 0.92f);
    EXPECT_LT(third->getScaleY(), 0.99f);
    h.wait(0.6);
    EXPECT_FLOAT_EQ(third->getScaleY(), 1.0f);
    scenario::replaceScene(plainScene(), -1);
    h.frames(1);
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 1.0f);
}

// A fade draws its two scenes, not itself: the banner coming or going while one runs reaches the
// scene on screen and the one coming in.
TEST(ViewScale, BannerChangeDuringAFadeReachesBothScenes) {
    GameHarness h;
    startPlain(h);
    engine::Scene* outgoing = h.scene();
    scenario::replaceScene(plainScene(), 3.0f);
    h.frames(2);
    ASSERT_TRUE(h.inFade());
    engine::Scene* incoming = h.session().targetScene();
    ASSERT_NE(incoming, outgoing);

    h.bannerOn();
    h.wait(1.1);
    ASSERT_TRUE(h.inFade());   // still the first half: the outgoing scene is the one shown
    EXPECT_FLOAT_EQ(outgoing->getScaleY(), 0.914f);
    EXPECT_FLOAT_EQ(incoming->getScaleY(), 0.914f);

    h.bannerOff();
    h.wait(2.0);
    ASSERT_FALSE(h.inFade());
    EXPECT_EQ(h.scene(), incoming);
    EXPECT_FLOAT_EQ(incoming->getScaleY(), 1.0f);
}

TEST(ViewScale, NoRunningSceneIsHarmless) {
    GameHarness h;
    resetviewscale();
    h.frames(1);
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 0.914f);
}

// ------------------------------------------------------------------ threads

// The host calls back from its own threads; every callback reaches the bridge on the main thread,
// at the start of a frame, in the order it was made.
TEST(Threads, CallbacksFromAnotherThreadArriveOnTheMainThreadInOrder) {
    GameHarness h;
    startPlain(h);
    const std::thread::id mainId = std::this_thread::get_id();
    constexpr int kRounds = 300;

    // What the main thread sees, recorded by markers posted right after each callback.
    struct Seen {
        int round;
        int kind;   // 0 share done, 1 banner on, 2 banner off
        float ratio;
        bool shareRunning;
        bool onMain;
    };
    std::vector<Seen> seen;   // touched only on the main thread
    std::atomic<bool> done{false};

    std::thread host([&] {
        for (int i = 0; i < kRounds; ++i) {
            const int kind = i % 3;
            if (kind == 0) {
                // Mark a share as running (on the main thread) just before the host reports it done.
                engine::stage().postToMainThread([] { globals().isShareRunning = true; });
                saveShareCallback();
            } else if (kind == 1) {
                resetviewscale();
            } else {
                resetviewscale1();
            }
            engine::stage().postToMainThread([&seen, i, kind, mainId] {
                seen.push_back({i, kind, engine::store().getFloat(kAdScaleRatio), globals().isShareRunning,
                                std::this_thread::get_id() == mainId});
            });
            if (i % 50 == 0) std::this_thread::yield();
        }
        done = true;
    });
    int frames = 0;
    while (!done.load() && frames < 100000) {
        h.frames(1);
        ++frames;
    }
    host.join();
    h.frames(1);

    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRounds));
    for (int i = 0; i < kRounds; ++i) {
        const Seen& s = seen[i];
        ASSERT_EQ(s.round, i);
        EXPECT_TRUE(s.onMain);
        if (s.kind == 0) {
            EXPECT_FALSE(s.shareRunning) << "round " << i;
        } else {
            EXPECT_FLOAT_EQ(s.ratio, s.kind == 1 ? 0.914f : 1.0f) << "round " << i;
        }
    }
}

// ------------------------------------------------------------------ the replay runner

TEST(Replay, HostAndRatingCommandsReachTheBridge) {
    GameHarness h;
    h.launch();
    const char* text =
        "wait 3\n"
        "host banner-on\n"
        "wait 1.2\n"
        "rating decline\n"
        "host share-done\n";
    ReplayScript script;
    ReplayParseError error;
    ASSERT_TRUE(parseReplayScript(text, script, error)) << error.text();
    globals().isShareRunning = true;
    std::ostringstream err;
    ASSERT_EQ(runReplay(h.session(), script, err), 0) << err.str();
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 0.914f);
    EXPECT_FLOAT_EQ(h.scene()->getScaleY(), 0.914f);
    EXPECT_EQ(reviewState(), 2);
    EXPECT_EQ(screensLogged(), std::vector<std::string>{"Glimmerdell_Android_onDeclineToRate"});
    EXPECT_FALSE(globals().isShareRunning);
}

// ------------------------------------------------------------------ the call record

TEST(CallRecord, ALongSessionKeepsTheLatestCallsWithinItsBound) {
    GameHarness h;
    CallLog& log = callLog();
    log.clear();
    for (std::size_t i = 0; i < CallLog::kMaxCalls * 3 + 7; ++i) log.record("host", "op" + std::to_string(i));
    EXPECT_LE(log.calls().size(), CallLog::kMaxCalls);
    EXPECT_GE(log.calls().size(), CallLog::kMaxCalls * 9 / 10);
    EXPECT_EQ(log.calls().back().op, "op" + std::to_string(CallLog::kMaxCalls * 3 + 6));
    log.clear();
}

}  // namespace
