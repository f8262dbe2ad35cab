// Event storms over the whole game: seeded random input (touches with several fingers, points far
// off the screen, moves and ends without a beginning, back keys, background and foreground, the
// host's callbacks and the rating plugin's, waits, during fades too) mixed with a player's moves, and
// after every event the game's invariants. A failing seed prints the shortest replay script found.
//
// ./test runs a few seeds of 20,000 events; VELTROMA_LONG_TESTS=1 runs 200,000 events a seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "core/Globals.h"
#include "reliability/Reliability.h"

namespace reliability_test {
namespace {

using K = ReplayCommand::Kind;

std::vector<uint64_t> stormSeeds() {
    if (longTests()) return {1, 2, 3, 4};
    return {1, 2, 3};
}

std::size_t stormEvents() { return longTests() ? 200000 : 20000; }

// What a failing storm prints: the failure, and the shortest script found, saved to a file.
std::string report(const StormResult& r, uint64_t seed) {
    std::string file = (std::filesystem::temp_directory_path() / ("veltroma-storm-seed" + std::to_string(seed) + ".txt")).string();
    std::string header = "# storm seed " + std::to_string(seed) + ": " + r.failure + "\n# after " +
                         std::to_string(r.eventsRun) + " events; shrunk to " + std::to_string(r.reproducer.size()) +
                         " in " + std::to_string(r.shrinkTrials) + " trials\n# veltroma --headless --replay " + file +
                         " --seed " + std::to_string(seed) + "\n";
    std::ofstream(file) << header << r.reproducerScript;
    return "\n" + header + r.reproducerScript;
}

std::string coverage(const StormResult& r) {
    std::string out;
    for (const auto& [name, n] : r.scenesEntered) out += " " + name + "=" + std::to_string(n);
    return out;
}

class Storm : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Storm, TheGameKeepsItsInvariantsThroughoutAStormOfEvents) {
    StormOptions o;
    o.seed = GetParam();
    o.events = stormEvents();
    StormResult r = runStorm(o);
    std::printf("storm seed %llu: %zu events, %llu frames, at most %d stickers; scenes entered:%s\n",
                static_cast<unsigned long long>(o.seed), r.eventsRun, static_cast<unsigned long long>(r.frames),
                r.stickersMax, coverage(r).c_str());
    ASSERT_FALSE(r.failed) << report(r, o.seed);
    EXPECT_EQ(r.eventsRun, o.events);
    // The storm went through the whole game, not just the title screen.
    for (const char* scene : {"Main_Screen", "Level_Screen", "PlayArea_1", "PlayArea_2", "PlayArea_3", "PlayArea_4"})
        EXPECT_GT(r.scenesEntered[scene], 0) << scene << " never reached";
    EXPECT_GT(r.stickersMax, 0);
    ::testing::Test::RecordProperty("events", static_cast<int>(r.eventsRun));
    ::testing::Test::RecordProperty("frames", static_cast<int>(r.frames));
}

INSTANTIATE_TEST_SUITE_P(Seeds, Storm, ::testing::ValuesIn(stormSeeds()),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

// ---- the shrinker and the reproducer

TEST(StormShrinker, APlantedFaultShrinksToAShortScriptThatStillReproducesIt) {
    StormOptions o;
    o.seed = 7;
    o.events = 4000;
    o.extraCheck = [](GameSession& s) {
        return s.sceneName() == "Level_Screen" ? std::string("planted: level selection reached") : std::string();
    };
    StormResult r = runStorm(o);
    ASSERT_TRUE(r.failed);
    EXPECT_EQ(r.failure, "planted: level selection reached");
    ASSERT_FALSE(r.reproducer.empty());
    EXPECT_LT(r.reproducer.size(), 40u) << r.reproducerScript;
    EXPECT_LT(r.reproducer.size(), r.eventsRun);

    // The printed script is the reproducer, and it reproduces.
    ReplayScript parsed;
    ReplayParseError error;
    ASSERT_TRUE(parseReplayScript(r.reproducerScript, parsed, error)) << error.text();
    ASSERT_EQ(parsed.commands.size(), r.reproducer.size());
    EXPECT_EQ(replayAndCheck(parsed.commands, o.seed, "", o.extraCheck), "planted: level selection reached");

    // Shortest: without any one of its events the fault is gone (a tap, the waits that let the
    // title screen bring its play button in).
    for (std::size_t i = 0; i < parsed.commands.size(); ++i) {
        std::vector<ReplayCommand> fewer = parsed.commands;
        fewer.erase(fewer.begin() + static_cast<long>(i));
        EXPECT_EQ(replayAndCheck(fewer, o.seed, "", o.extraCheck), "") << "event " << i << " is not needed:\n"
                                                                         << r.reproducerScript;
    }
}

TEST(StormShrinker, ACrashIsCaughtInTheChildAndShrunkToTheEventsThatCauseIt) {
    StormOptions o;
    o.seed = 11;
    o.events = 3000;
    // Dies when the banner squeeze arrives while the title screen runs.
    o.extraCheck = [](GameSession& s) {
        if (s.sceneName() == "Main_Screen" && engine::store().getFloat("AdScaleRatio") < 1.0f) std::abort();
        return std::string();
    };
    StormResult r = runStorm(o);
    ASSERT_TRUE(r.failed);
    EXPECT_EQ(Invariants::kindOf(r.failure), "crash") << r.failure;
    ASSERT_FALSE(r.reproducer.empty());
    EXPECT_LT(r.reproducer.size(), 20u) << r.reproducerScript;
    int banners = 0;
    for (const ReplayCommand& c : r.reproducer) banners += c.kind == K::BannerOn;
    EXPECT_EQ(banners, 1) << r.reproducerScript;
}

TEST(StormShrinker, DeltaDebuggingKeepsExactlyTheEventsThatMatter) {
    std::vector<ReplayCommand> events;
    for (int i = 0; i < 5000; ++i) events.push_back(waitFrames(i % 7));
    events[1234] = simple(K::BackKey);
    events[4321] = simple(K::BannerOn);
    // Fails when a back key comes before a banner.
    auto fails = [](const std::vector<ReplayCommand>& cmds) {
        bool back = false;
        for (const ReplayCommand& c : cmds) {
            if (c.kind == K::BackKey) back = true;
            if (c.kind == K::BannerOn && back) return true;
        }
        return false;
    };
    int trials = 0;
    std::vector<ReplayCommand> out = shrink(events, fails, 10000, 60, &trials);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, K::BackKey);
    EXPECT_EQ(out[1].kind, K::BannerOn);
    EXPECT_LT(trials, 200);
}

TEST(ReplayFormat, EveryCommandPrintsAsALineThatParsesBackToTheSameCommand) {
    std::vector<ReplayCommand> commands = {
        waitFrames(0), waitFrames(1), waitFrames(37), waitFrames(5184000),
        touch(engine::TouchPhase::Began, {{0, 0}}),
        touch(engine::TouchPhase::Moved, {{-100000.0f, 99999.99f}, {0.1f, 1023.999f}}),
        touch(engine::TouchPhase::Ended, {{-0.0f, 1e-7f}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12},
                                          {13, 14}, {15, 16}, {17, 18}}),
        tapAt({591.123456f, 294.987654f}), simple(K::BackKey), simple(K::Background), simple(K::Foreground),
        simple(K::ShareDone), simple(K::BannerOn), simple(K::BannerOff)};
    // Fingers by id, and ends without points (the fingers end where they are).
    int finger = 0;
    for (engine::TouchPhase phase : {engine::TouchPhase::Began, engine::TouchPhase::Moved, engine::TouchPhase::Ended,
                                     engine::TouchPhase::Cancelled}) {
        ReplayCommand c = touch(phase, {{12.5f, -40}});
        c.finger = finger;
        finger += 3;
        commands.push_back(c);
    }
    for (engine::TouchPhase phase : {engine::TouchPhase::Ended, engine::TouchPhase::Cancelled}) {
        commands.push_back(touch(phase, {}));
        ReplayCommand one = touch(phase, {});
        one.finger = 9;
        commands.push_back(one);
    }
    commands.push_back(touch(engine::TouchPhase::Cancelled, {{1, 2}, {3, 4}}));
    for (AdResult a : {AdResult::Shown, AdResult::None, AdResult::Missing}) {
        ReplayCommand c = simple(K::AdResult);
        c.ad = a;
        commands.push_back(c);
    }
    for (RatingAnswer a : {RatingAnswer::Display, RatingAnswer::Decline, RatingAnswer::Rate, RatingAnswer::Later}) {
        ReplayCommand c = simple(K::Rating);
        c.rating = a;
        commands.push_back(c);
    }
    ReplayScript parsed;
    ReplayParseError error;
    const std::string text = formatScript(commands);
    ASSERT_TRUE(parseReplayScript(text, parsed, error)) << error.text() << "\n" << text;
    ASSERT_EQ(parsed.commands.size(), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const ReplayCommand& a = commands[i];
        const ReplayCommand& b = parsed.commands[i];
        SCOPED_TRACE(formatCommand(a));
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.seconds, b.seconds);
        EXPECT_EQ(std::llround(a.seconds * 60), std::llround(b.seconds * 60));
        if (a.kind == K::Touch) {
            EXPECT_EQ(a.phase, b.phase);
        }
        EXPECT_EQ(a.finger, b.finger);
        ASSERT_EQ(a.points.size(), b.points.size());
        for (std::size_t k = 0; k < a.points.size(); ++k) {
            EXPECT_EQ(a.points[k].x, b.points[k].x);
            EXPECT_EQ(a.points[k].y, b.points[k].y);
        }
        if (a.kind == K::AdResult) {
            EXPECT_EQ(a.ad, b.ad);
        }
        if (a.kind == K::Rating) {
            EXPECT_EQ(a.rating, b.rating);
        }
    }
}

// ---- the invariants catch what they are about

TEST(Invariants, CatchAStoreWriteWithoutAFlushAndAGlobalOutOfRange) {
    GameSession s(sessionOptions(1));
    relaxStore();
    Invariants inv;
    s.launch();
    s.wait(3);
    ASSERT_EQ(inv.check(s), "");

    engine::store().setInt("isReviewCancle", 1);   // not flushed
    EXPECT_EQ(Invariants::kindOf(inv.check(s)), "store") << inv.check(s);
    engine::store().flush();
    EXPECT_EQ(inv.check(s), "");

    engine::store().setFloat("AdScaleRatio", 0.5f);
    engine::store().flush();
    EXPECT_EQ(Invariants::kindOf(inv.check(s)), "store");
    engine::store().setFloat("AdScaleRatio", 1.0f);
    engine::store().flush();

    globals().selected_finger = 5;
    EXPECT_EQ(inv.check(s), "globals: globals().selected_finger is 5");
    globals().selected_finger = 1;
    globals().selected_texture = 9;
    EXPECT_EQ(inv.check(s), "globals: globals().selected_texture is 9");
    globals().selected_texture = 0;
    EXPECT_EQ(inv.check(s), "");
}

}  // namespace
}  // namespace reliability_test
