// A game killed with SIGKILL while it writes its settings starts again with a complete store.
//
// The child plays the real game on one data folder and flushes the store as fast as the game does
// it: banner callbacks (the stored squeeze ratio), rating answers (the review state), background
// and foreground. The parent kills it at a random moment, then launches the game again on the same
// folder: the main file is complete (no fallback, no warning) and every value has its type.
//
// ./test kills 60 times; VELTROMA_LONG_TESTS=1 kills 1,000 times.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "core/Globals.h"
#include "engine/core/Log.h"
#include "engine/core/Store.h"
#include "reliability/Reliability.h"
#include "support/TextFile.h"

namespace reliability_test {
namespace {

using text_file::readFile;

namespace fs = std::filesystem;

// Plays until it is killed. Writes one byte to `ready` once the launch has flushed.
[[noreturn]] void flushForever(const std::string& dataDir, uint64_t seed, int ready) {
    SessionOptions o = sessionOptions(seed);
    o.dataDir = dataDir;
    GameSession s(o);
    s.launch();
    const bool told = ::write(ready, "r", 1) == 1;
    ::close(ready);
    if (!told) ::_exit(2);
    const RatingAnswer answers[] = {RatingAnswer::Later, RatingAnswer::Decline, RatingAnswer::Rate,
                                    RatingAnswer::Display};
    for (unsigned i = 0;; ++i) {
        s.bannerOn();
        s.rating(answers[i % 4]);
        s.bannerOff();
        if (i % 8 == 0) {
            s.background();
            s.foreground();
        }
    }
}

TEST(KilledGame, AGameKilledWhileItFlushesStartsAgainWithACompleteStore) {
    const int trials = longTests() ? 1000 : 60;
    const fs::path dir = fs::temp_directory_path() / ("veltroma-killed-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 rng(7321);
    int kills = 0;
    for (int trial = 0; trial < trials; ++trial) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            flushForever(dir.string(), static_cast<uint64_t>(trial) + 1, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "trial " << trial << ": the child did not launch";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(rng() % 30000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial << ": the child ended by itself";
        ++kills;

        // The main file itself is complete.
        std::map<std::string, engine::Store::Value> onDisk;
        ASSERT_TRUE(engine::Store::parse(readFile(dir / "store.dat"), onDisk)) << "trial " << trial;
        ASSERT_TRUE(onDisk.count(store_keys::kIsGameLaunchFirstTime)) << "trial " << trial;

        // The game starts on it without a warning, remembers its first launch, and every stored
        // value has its type and range.
        SessionOptions o = sessionOptions(99);
        o.dataDir = dir.string();
        GameSession again(o);
        engine::logger().clear();
        again.launch();
        again.frames(2);
        EXPECT_EQ(engine::logger().warningCount(), 0u)
            << "trial " << trial << ": " << engine::logger().lastWarning();
        EXPECT_TRUE(engine::store().getBool(store_keys::kIsGameLaunchFirstTime)) << "trial " << trial;
        Invariants invariants;
        ASSERT_EQ(invariants.check(again), "") << "trial " << trial;
    }
    fs::remove_all(dir);
    ::testing::Test::RecordProperty("kills", kills);
    EXPECT_EQ(kills, trials);
}

// A first launch killed at any moment: the next launch plays with the music and the sound on.
// The child tells the parent it is about to make its session, so the kills fall from the opening
// of the store to well after the first scene.
TEST(KilledGame, AFirstLaunchKilledAtAnyMomentLeavesTheMusicAndSoundOn) {
    const int trials = longTests() ? 400 : 60;
    const fs::path dir = fs::temp_directory_path() / ("veltroma-first-" + std::to_string(::getpid()));
    std::mt19937 rng(4099);
    int cutShort = 0;   // kills that left a store without every first-launch key
    for (int trial = 0; trial < trials; ++trial) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            const bool told = ::write(ready[1], "r", 1) == 1;
            ::close(ready[1]);
            if (!told) ::_exit(2);
            SessionOptions o = sessionOptions(static_cast<uint64_t>(trial) + 1);
            o.dataDir = dir.string();
            GameSession s(o);   // durable: each flush reaches the disk, as in the game
            s.launch();
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "trial " << trial;
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(rng() % 40000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        std::map<std::string, engine::Store::Value> onDisk;
        if (engine::Store::parse(readFile(dir / "store.dat"), onDisk) && onDisk.size() < 5) ++cutShort;

        SessionOptions o = sessionOptions(99);
        o.dataDir = dir.string();
        GameSession again(o);
        again.launch();
        again.frames(2);
        ASSERT_TRUE(globals().isMusicOn) << "trial " << trial;
        ASSERT_TRUE(globals().isSoundOn) << "trial " << trial;
        EXPECT_TRUE(engine::store().getBool(store_keys::kIsMusicOn)) << "trial " << trial;
        EXPECT_TRUE(engine::store().getBool(store_keys::kIsSoundOn)) << "trial " << trial;
    }
    fs::remove_all(dir);
    ::testing::Test::RecordProperty("cut_short", cutShort);
}

}  // namespace
}  // namespace reliability_test
