// Long sessions: play-through after play-through in one process, from level selection through the
// four salon steps and back. After each the engine holds what it held after the first (nodes,
// listeners, timers, actions, cached images), and resident memory stops growing. One whole run of
// the executable goes under valgrind's memcheck.
//
// ./test plays 20 times; VELTROMA_LONG_TESTS=1 plays 500 times.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/CallLog.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "reliability/Reliability.h"

#if defined(__SANITIZE_ADDRESS__)
#define RELIAB_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RELIAB_SANITIZED 1
#endif
#endif

namespace reliability_test {
namespace {

namespace fs = std::filesystem;

// Lets the scene's entrance finish (slides, pulses), so that every measurement is taken at the
// same moment of level selection.
void settle(GameSession& s) { s.wait(4); }

// The records the game keeps for the state dump and the tests (calls to the outside, traces,
// effects started) are bounded logs, not the game's state: they are emptied between play-throughs
// so that they do not count as growth.
void clearRecords() {
    callLog().clear();
    engine::audio().resetRecords();
    engine::logger().clear();
}

TEST(LongSession, EveryPlayThroughLeavesTheEngineAsTheFirstLeftIt) {
    const int playThroughs = longTests() ? 500 : 20;
    GameSession s(sessionOptions(5));
    relaxStore();
    engine::audio().setBackend(std::make_unique<SilentAudioBackend>());
    s.launch();
    Invariants invariants;
    auto check = [&] { return invariants.check(s); };

    // The same choices every time (design, swatch, item), so that the same images are used.
    auto playOnce = [&](int i) {
        Player player(42);
        std::vector<std::string> seen;
        std::string bad = playThrough(s, player, check, 20000, &seen);
        EXPECT_EQ(bad, "") << "play-through " << i;
        return bad.empty() && std::find(seen.begin(), seen.end(), "PlayArea_4") != seen.end();
    };

    ASSERT_TRUE(playOnce(1));
    settle(s);
    clearRecords();
    const EngineCounts baseline = countEngine();
    std::size_t warmRss = 0;
    for (int i = 2; i <= playThroughs; ++i) {
        ASSERT_TRUE(playOnce(i));
        settle(s);
        clearRecords();
        EngineCounts now = countEngine();
        ASSERT_EQ(now, baseline) << "after play-through " << i << ":\n  now:      " << describe(now)
                                 << "\n  baseline: " << describe(baseline);
        if (i == 10) warmRss = residentBytes();
    }
    const std::size_t endRss = residentBytes();
    const long growth = warmRss ? static_cast<long>(endRss) - static_cast<long>(warmRss) : 0;
    std::printf("%d play-throughs, %llu frames; engine after each: %s; resident memory %zu KiB after 10, %zu KiB "
                "after %d (growth %ld KiB)\n",
                playThroughs, static_cast<unsigned long long>(engine::stage().frame()),
                describe(baseline).c_str(), warmRss / 1024, endRss / 1024, playThroughs, growth / 1024);
    ::testing::Test::RecordProperty("play_throughs", playThroughs);
    ::testing::Test::RecordProperty("rss_growth_kib", static_cast<int>(growth / 1024));
#ifndef RELIAB_SANITIZED
    // Allocators of the sanitizers keep freed memory in quarantine; only a plain build measures.
    if (longTests()) {
        EXPECT_LT(growth, 1024 * 1024) << "resident memory grew by " << growth / 1024 << " KiB";
    }
#endif
}

// The whole demo (launch to the end of the fourth step and back) under memcheck: no invalid read or
// write, no use of uninitialised memory, no leak.
TEST(LongSession, TheDemoRunsCleanUnderValgrind) {
#ifdef RELIAB_SANITIZED
    GTEST_SKIP() << "the executable of a sanitizer build cannot run under valgrind";
#else
    if (std::system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
    const fs::path exe = fs::path(VELTROMA_BINARY_DIR) / "app" / "veltroma";
    if (!fs::exists(exe)) GTEST_SKIP() << exe << " is not built";
    std::string logTemplate = (fs::temp_directory_path() / "veltroma-valgrind-XXXXXX").string();
    const int fd = ::mkstemp(logTemplate.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    const fs::path log = logTemplate;
    const std::string cmd = "VELTROMA_ASSETS='" + std::string(VELTROMA_TEST_ASSETS) +
                            "' valgrind --error-exitcode=1 --leak-check=full "
                            "--log-file='" + log.string() + "' '" + exe.string() + "' --headless --demo >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream in(log);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ec;
    fs::remove(log, ec);
    ASSERT_TRUE(WIFEXITED(status)) << report;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "valgrind found errors:\n" << report;
#endif
}

}  // namespace
}  // namespace reliability_test
