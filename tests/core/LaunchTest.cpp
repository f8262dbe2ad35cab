// Launch on different stores, the two audio switches, background and foreground.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/GameApplication.h"
#include "core/Globals.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "support/FullDisk.h"
#include "support/OrdinaryUser.h"
#include "support/GameHarness.h"

namespace {

using namespace store_keys;

// Writes values into the harness's store as a previous run would have left them, then launches.
struct PreviousRun {
    std::optional<bool> firstTime, music, sound;
    std::optional<int> review;
    std::optional<float> adScale;
};

void seedStore(engine::Store& s, const PreviousRun& p) {
    if (p.firstTime) s.setBool(kIsGameLaunchFirstTime, *p.firstTime);
    if (p.music) s.setBool(kIsMusicOn, *p.music);
    if (p.sound) s.setBool(kIsSoundOn, *p.sound);
    if (p.review) s.setInt(kIsReviewCancle, *p.review);
    if (p.adScale) s.setFloat(kAdScaleRatio, *p.adScale);
    s.flush();
    // Read back from disk, as a new process would.
    s.open(s.dataDir());
}

TEST(Launch, EmptyStoreWritesFirstLaunchDefaults) {
    GameHarness h;
    h.launch();
    auto& s = h.store();
    EXPECT_TRUE(s.getBool(kIsGameLaunchFirstTime));
    EXPECT_TRUE(s.getBool(kIsMusicOn));
    EXPECT_TRUE(s.getBool(kIsSoundOn));
    ASSERT_TRUE(s.has(kIsReviewCancle));
    EXPECT_EQ(s.getInt(kIsReviewCancle), 0);
    EXPECT_FLOAT_EQ(s.getFloat(kAdScaleRatio), 1.0f);
    EXPECT_EQ(s.values().size(), 5u);
    EXPECT_FLOAT_EQ(h.audio().getBackgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(h.audio().getEffectsVolume(), 1.0f);
    EXPECT_TRUE(globals().isMusicOn);
    EXPECT_TRUE(globals().isSoundOn);

    // Everything is on disk, not only in memory.
    engine::store().open(h.dataDir());
    EXPECT_TRUE(s.getBool(kIsGameLaunchFirstTime));
    EXPECT_EQ(s.values().size(), 5u);
}

TEST(Launch, EveryStoreWriteIsFlushed) {
    GameHarness h;
    int before = h.store().flushCount();
    h.launch();
    // AdScaleRatio, the four first-launch keys in one write, then the two switches.
    EXPECT_EQ(h.store().flushCount() - before, 4);
}

// A first launch on a disk that has room for a store of two keys only (a tiny tmpfs): the next
// launch, on a disk with room, plays with the music and the sound on and keeps them on.
TEST(Launch, AFirstLaunchOnADiskThatFillsUpLeavesTheSwitchesOn) {
    if (!FullDisk(1 << 20).ok()) GTEST_SKIP() << "the file-size limit cannot be set here";
    char pattern[] = "/tmp/veltroma-launch-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    SessionOptions o;
    o.dataDir = dir;
    o.assetsDir = VELTROMA_TEST_ASSETS;
    o.quiet = true;
    const std::size_t room =
        engine::Store::serialize({{kAdScaleRatio, 1.0f}, {kIsGameLaunchFirstTime, true}}).size();
    {
        GameSession first(o);
        FullDisk disk(room);
        first.launch();
    }
    {
        GameSession again(o);
        again.launch();
        EXPECT_TRUE(globals().isMusicOn);
        EXPECT_TRUE(globals().isSoundOn);
        EXPECT_FLOAT_EQ(engine::audio().getBackgroundMusicVolume(), 0.1f);
        EXPECT_FLOAT_EQ(engine::audio().getEffectsVolume(), 1.0f);
        engine::store().open(dir);   // what is on disk
        EXPECT_TRUE(engine::store().getBool(kIsMusicOn));
        EXPECT_TRUE(engine::store().getBool(kIsSoundOn));
        EXPECT_TRUE(engine::store().getBool(kIsGameLaunchFirstTime));
    }
    std::filesystem::remove_all(dir);
}

// A store that is there but cannot be read (mode 000, as an ordinary user): the game plays with
// the default settings, says so once, and writes nothing over the file or beside it.
TEST(Launch, AStoreThatCannotBeReadIsLeftAlone) {
    char pattern[] = "/tmp/veltroma-unreadable-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string stored = engine::Store::serialize(
        {{kIsGameLaunchFirstTime, true}, {kIsMusicOn, false}, {kIsSoundOn, true}, {kIsReviewCancle, 1}});
    const std::string file = (dir / "store.dat").string();
    { std::ofstream(file, std::ios::binary) << stored; }
    ::chmod(file.c_str(), 0);
    ASSERT_TRUE(ordinary_user::handOver(dir.c_str()) && ordinary_user::handOver(file.c_str()));
    const int status = ordinary_user::run([&] {
        // A checkout in a private folder (mktemp -d) keeps its built assets from that user.
        if (::access(VELTROMA_TEST_ASSETS, R_OK | X_OK) != 0) return ordinary_user::kCannot;
        SessionOptions o;
        o.dataDir = dir.string();
        o.assetsDir = VELTROMA_TEST_ASSETS;
        o.quiet = true;
        GameSession s(o);
        s.launch();
        s.wait(3.0);   // the splash, its plugins, the title screen
        GameApplication::setMusicStatus(0.0f);
        int bad = 0;
        if (s.sceneName() != "Main_Screen") bad |= 1;
        if (engine::logger().warningCount() != 1) bad |= 2;
        if (engine::logger().lastWarning().find("cannot be read") == std::string::npos) bad |= 4;
        if (globals().isMusicOn || !globals().isSoundOn) bad |= 8;   // the defaults, then the player's own switch
        return bad;
    });
    if (status == ordinary_user::kCannot) GTEST_SKIP() << "cannot become an ordinary user here, or one who reads the assets";
    EXPECT_EQ(status, 0) << "failed checks (bits): " << status;
    ::chmod(file.c_str(), 0600);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stored);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "store.dat") << "written beside it";
    std::filesystem::remove_all(dir);
}

TEST(Launch, ViewFrameRateDesignSizeAndGlAttributes) {
    GameHarness h;
    h.launch();
    auto& stage = engine::stage();
    ASSERT_NE(stage.getView(), nullptr);
    EXPECT_EQ(stage.getView()->getDesignResolutionSize(), (engine::Size{768, 1024}));
    EXPECT_FLOAT_EQ(stage.getView()->getContentScaleFactor(), 1.0f);
    EXPECT_DOUBLE_EQ(stage.getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(globals().screenSize, (engine::Size{768, 1024}));
    auto a = stage.getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
    EXPECT_EQ(h.sceneName(), "SplashScreen");
    EXPECT_FALSE(h.inFade());
}

struct StoredRun {
    const char* what;
    PreviousRun before;
    bool musicOn, soundOn;
    float musicVolume, effectsVolume;
    int reviewAfter;
};

class LaunchOnStore : public ::testing::TestWithParam<StoredRun> {};

TEST_P(LaunchOnStore, RestoresSwitchesAndReviewState) {
    const StoredRun& c = GetParam();
    GameHarness h;
    seedStore(h.store(), c.before);
    h.launch();
    EXPECT_EQ(globals().isMusicOn, c.musicOn);
    EXPECT_EQ(globals().isSoundOn, c.soundOn);
    EXPECT_EQ(h.store().getBool(kIsMusicOn), c.musicOn);
    EXPECT_EQ(h.store().getBool(kIsSoundOn), c.soundOn);
    EXPECT_FLOAT_EQ(h.audio().getBackgroundMusicVolume(), c.musicVolume);
    EXPECT_FLOAT_EQ(h.audio().getEffectsVolume(), c.effectsVolume);
    EXPECT_EQ(h.store().getInt(kIsReviewCancle), c.reviewAfter);
    EXPECT_FLOAT_EQ(h.store().getFloat(kAdScaleRatio), 1.0f);
    EXPECT_TRUE(h.store().getBool(kIsGameLaunchFirstTime));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchOnStore,
    ::testing::Values(
        StoredRun{"music_off", {true, false, true, 0, 1.0f}, false, true, 0.0f, 1.0f, 0},
        StoredRun{"sound_off", {true, true, false, 0, 1.0f}, true, false, 0.1f, 0.0f, 0},
        StoredRun{"both_off", {true, false, false, 0, 1.0f}, false, false, 0.0f, 0.0f, 0},
        StoredRun{"declined_last_run", {true, true, true, 2, 1.0f}, true, true, 0.1f, 1.0f, 0},
        StoredRun{"rated", {true, true, true, 1, 1.0f}, true, true, 0.1f, 1.0f, 1},
        StoredRun{"banner_left_over", {true, true, true, 0, 0.914f}, true, true, 0.1f, 1.0f, 0},
        // A store that lost the first-launch flag is a first launch again: the switches come back on
        // and the review state is set to 0 even after a rating.
        StoredRun{"wiped_flag", {std::nullopt, false, false, 1, 0.914f}, true, true, 0.1f, 1.0f, 0},
        // What a first launch cut short left (the flag written, the switches not yet): a switch
        // that was never written is on, as a first launch would have made it.
        StoredRun{"first_launch_cut_short", {true, std::nullopt, std::nullopt, std::nullopt, 1.0f}, true, true, 0.1f,
                  1.0f, 0},
        StoredRun{"sound_never_written", {true, false, std::nullopt, 0, 1.0f}, false, true, 0.0f, 1.0f, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Launch, StoreWithMusicOffStillPlaysTheTitleMusicSilently) {
    GameHarness h;
    seedStore(h.store(), {true, false, true, 0, 1.0f});
    h.launch();
    h.wait(3.0);
    ASSERT_EQ(h.sceneName(), "Main_Screen");
    EXPECT_EQ(h.audio().musicFile(), "bg_sound.mp3");
    EXPECT_TRUE(h.audio().musicPlaying());
    EXPECT_FLOAT_EQ(h.audio().getBackgroundMusicVolume(), 0.0f);
}

struct SwitchCase {
    float value;
    bool on;
    float musicVolume, effectsVolume;
};

class Switches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, NonZeroIsOnAndIsPersisted) {
    const SwitchCase& c = GetParam();
    GameHarness h;
    h.launch();
    GameApplication::setMusicStatus(c.value);
    EXPECT_EQ(globals().isMusicOn, c.on);
    EXPECT_EQ(h.store().getBool(store_keys::kIsMusicOn), c.on);
    EXPECT_FLOAT_EQ(h.audio().getBackgroundMusicVolume(), c.musicVolume);
    GameApplication::setSoundStatus(c.value);
    EXPECT_EQ(globals().isSoundOn, c.on);
    EXPECT_EQ(h.store().getBool(store_keys::kIsSoundOn), c.on);
    EXPECT_FLOAT_EQ(h.audio().getEffectsVolume(), c.effectsVolume);
    // Flushed: a new process sees it.
    h.store().open(h.dataDir());
    EXPECT_EQ(h.store().getBool(store_keys::kIsMusicOn), c.on);
    EXPECT_EQ(h.store().getBool(store_keys::kIsSoundOn), c.on);
}

INSTANTIATE_TEST_SUITE_P(Values, Switches,
                         ::testing::Values(SwitchCase{1.0f, true, 0.1f, 1.0f}, SwitchCase{0.0f, false, 0.0f, 0.0f},
                                           SwitchCase{0.5f, true, 0.1f, 1.0f}, SwitchCase{-1.0f, true, 0.1f, 1.0f}));

TEST(Switches, SoundOffStillStartsEffects) {
    GameHarness h;
    h.launch();
    GameApplication::setSoundStatus(0.0f);
    engine::audio().playEffect("tap button.mp3");
    EXPECT_EQ(h.effectsStarted("tap button.mp3"), 1);
    EXPECT_FLOAT_EQ(h.audio().getEffectsVolume(), 0.0f);
    EXPECT_FLOAT_EQ(h.audio().getBackgroundMusicVolume(), 0.1f);
}

// ---- background and foreground

TEST(Lifecycle, BackgroundPausesMusicAndStopsTime) {
    GameHarness h;
    h.launch();
    h.wait(3.0);
    ASSERT_EQ(h.sceneName(), "Main_Screen");
    ASSERT_TRUE(h.audio().musicPlaying());
    auto& stage = engine::stage();
    double t = stage.time();
    uint64_t f = stage.frame();

    h.background();
    EXPECT_TRUE(h.audio().musicPaused());
    EXPECT_TRUE(stage.isAnimationStopped());
    EXPECT_EQ(h.calls().count("analytics", "stopSession"), 1u);
    h.wait(10.0);
    EXPECT_DOUBLE_EQ(stage.time(), t);
    EXPECT_EQ(stage.frame(), f);

    h.foreground();
    EXPECT_FALSE(h.audio().musicPaused());
    EXPECT_TRUE(h.audio().musicPlaying());
    EXPECT_FALSE(stage.isAnimationStopped());
    EXPECT_EQ(h.calls().count("analytics", "startSession"), 1u);
    EXPECT_EQ(h.audio().musicFile(), "bg_sound.mp3");
}

TEST(Lifecycle, OrderOfTheHookCalls) {
    GameHarness h;
    h.launch();
    h.background();
    h.foreground();
    std::vector<std::string> ops;
    for (const auto& c : h.calls().calls()) ops.push_back(c.to + "." + c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"analytics.stopSession", "analytics.startSession"}));
}

TEST(Lifecycle, TimersStandStillInTheBackground) {
    // A one-shot timer of 1 s, half-way through when the app leaves: it fires half a second after
    // the app comes back, however long it was away.
    GameHarness h;
    h.launch();
    int fired = 0;
    h.layer()->scheduleOnce([&] { ++fired; }, 1.0f, "probe");
    h.wait(0.5);
    h.background();
    h.wait(30.0);
    EXPECT_EQ(fired, 0);
    h.foreground();   // one frame
    h.wait(0.45);
    EXPECT_EQ(fired, 0);
    h.wait(0.05);
    EXPECT_EQ(fired, 1);
}

TEST(Lifecycle, LoopingEffectIsNotPausedByTheBackground) {
    GameHarness h;
    h.launch();
    engine::audio().playEffect("dryer.mp3", true);
    h.background();
    EXPECT_EQ(h.audio().loopingEffects().size(), 1u);
    h.foreground();
    EXPECT_EQ(h.audio().loopingEffects().size(), 1u);
}

TEST(Lifecycle, RepeatedBackgroundForegroundKeepsTheScene) {
    GameHarness h;
    h.launch();
    h.wait(3.0);
    engine::Layer* before = h.layer();
    for (int i = 0; i < 5; ++i) {
        h.background();
        h.foreground();
    }
    EXPECT_EQ(h.layer(), before);
    EXPECT_FALSE(h.audio().musicPaused());
    EXPECT_EQ(h.calls().count("analytics", "stopSession"), 5u);
    EXPECT_EQ(h.calls().count("analytics", "startSession"), 5u);
}

}  // namespace
