// Reliability.h - tools of the reliability suite: the game's invariants, a player that moves the
// game on from wherever it stands, seeded event storms with a shrinker that prints the shortest
// replay script of a failure, and counts of what the engine holds (leak checks).
//
// Everything is driven through GameSession and ReplayCommand, so whatever a storm did can be
// printed as a replay script and run again with `veltroma --headless --replay FILE --seed N`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/runner/GameSession.h"
#include "app/runner/ReplayScript.h"
#include "engine/core/Audio.h"
#include "engine/core/Geometry.h"
#include "reliability/ReplayFormat.h"

namespace engine {
class Layer;
class Node;
class Scene;
}

namespace reliability_test {

// Names the tools and their tests use throughout.
using engine::Node;
using engine::Scene;
using engine::Stage;
using engine::TouchPhase;
using engine::Vec2;
using K = ReplayCommand::Kind;

// VELTROMA_LONG_TESTS=1 asks for the full forms of the long tests.
bool longTests();

// ---- what the tools share: the scenes on screen and what they show
// The layers of a scene (its children that are layers).
std::vector<engine::Layer*> layersOf(engine::Scene* scene);
// The scenes drawn now: a fade's two, else the running one.
std::vector<engine::Scene*> shownScenes();
// The tags of the decoration step's stickers, in the order they were added.
std::vector<int> stickerTags(engine::Layer* layer);
// The centre of a node's world box (design space): where to tap it.
engine::Vec2 centreOf(const engine::Node* n);
// Visible nodes of the target scene whose debug name starts with `prefix` and whose box lies on
// the screen.
std::vector<engine::Node*> onScreen(GameSession& s, const std::string& prefix);

// ---- sessions
// Options of the suite's sessions: the built assets (or `assetsDir`), quiet warnings, the seed of
// the game's random generator.
SessionOptions sessionOptions(uint64_t seed, const std::string& assetsDir = "");
// Makes the store skip its fsyncs (storms flush thousands of times; the replace stays atomic).
void relaxStore();
// Runs one command on the session (the replay runner's own delivery). False when it failed.
bool run(GameSession& s, const ReplayCommand& c);

// Command makers.
ReplayCommand waitFrames(int frames);
ReplayCommand touch(engine::TouchPhase phase, std::vector<engine::Vec2> points);
ReplayCommand tapAt(engine::Vec2 p);
ReplayCommand simple(ReplayCommand::Kind kind);

// ---- invariants
// What must hold after every event once the game has launched: one running scene (a fade holds
// exactly its two scenes) of a known class; the stickers of the decoration step numbered
// 1..sticker_count without a gap; selected_finger 1..4, selected_color 0..20, selected_texture 1..8
// (0 until the painting step has been built once); the switches equal to their stored values; only
// known store keys, each of its type and range, and the file on disk equal to the values in memory
// (every write is followed by a flush).
class Invariants {
public:
    // "" when everything holds, else "<kind>: <what is wrong>".
    std::string check(GameSession& s);
    // The part before ':' of a failure ("stickers", "globals", ...).
    static std::string kindOf(const std::string& failure);

private:
    bool paintingBuilt_ = false;
};

// ---- the player
// Moves the game on from wherever it stands: the play button, a hand design, the three tools of
// the first step, a swatch, the dryer, an item, the Next button; waits through the splash and fades.
class Player {
public:
    explicit Player(uint64_t seed) : rng_(seed) {}
    // The next few commands (never empty). Points are in design space and follow the banner squeeze.
    std::vector<ReplayCommand> plan(GameSession& s);

private:
    std::vector<ReplayCommand> planPlayArea1(GameSession& s);
    std::vector<ReplayCommand> planPlayArea2(GameSession& s);
    std::vector<ReplayCommand> planPlayArea3(GameSession& s);
    std::vector<ReplayCommand> planPlayArea4(GameSession& s);
    std::mt19937_64 rng_;
};

// Plays from wherever the session stands until it is back at level selection after the decoration
// step, settled (no fade). `check` runs after every command (may be empty). Returns "" or what
// went wrong (stuck, a failed check).
std::string playThrough(GameSession& s, Player& player, const std::function<std::string()>& check = {},
                        int maxCommands = 20000, std::vector<std::string>* scenesSeen = nullptr);

// ---- engine counts (leak checks)
struct EngineCounts {
    std::size_t nodes = 0;          // nodes alive in the process
    std::size_t treeNodes = 0;      // nodes in the running tree
    std::size_t listeners = 0;      // listeners registered with the dispatcher
    std::size_t timers = 0;         // pending one-shot timers in the running tree
    std::size_t actions = 0;        // running actions in the running tree
    std::size_t activeNodes = 0;    // entries in the stage's active lists
    std::size_t images = 0;         // images in the cache
    bool operator==(const EngineCounts&) const = default;
};
EngineCounts countEngine();
std::string describe(const EngineCounts& c);

// Resident set size of this process in bytes (0 when unknown).
std::size_t residentBytes();

// An audio backend that plays and records nothing (like a device's): long runs use it so that the
// null backend's call record does not count as the game's memory.
class SilentAudioBackend : public engine::AudioBackend {
public:
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void setMusicVolume(float) override {}
    unsigned playEffect(const std::string&, bool loop, float, float, float) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned) override {}
    void resumeEffect(unsigned) override {}
    void stopAllEffects() override { looping_.clear(); }
    void setEffectsVolume(float) override {}
    bool isEffectPlaying(unsigned id) const override;

private:
    unsigned next_ = 1;
    std::vector<unsigned> looping_;
};

// ---- storms
struct StormOptions {
    uint64_t seed = 1;
    std::size_t events = 20000;
    std::string assetsDir;          // "" = the built assets
    // An extra check run after every event besides the invariants ("" = fine); the shrinker's own
    // tests use it to plant a fault.
    std::function<std::string(GameSession&)> extraCheck;
    // Shrinking limits.
    int maxShrinkTrials = 1500;
    double maxShrinkSeconds = 120;
};

struct StormResult {
    bool failed = false;
    std::string failure;                      // "<kind>: <message>" or "crash: ..."
    std::size_t eventsRun = 0;                // events delivered before the failure (all when none)
    uint64_t frames = 0;                      // frames run
    std::map<std::string, int> scenesEntered; // class name -> times it became the target scene
    int stickersMax = 0;                      // most stickers seen at once
    std::vector<ReplayCommand> reproducer;    // the shrunk event list (when failed)
    std::string reproducerScript;             // formatScript(reproducer)
    int shrinkTrials = 0;
};

// Generates and runs one storm in a child process (a crash is a failure like any other); on a
// failure shrinks the event list with delta debugging, each trial in a child process too.
StormResult runStorm(const StormOptions& options);

// Replays `commands` in a fresh session (in this process), checking after every one. Returns the
// first failure ("" when none) and its index.
std::string replayAndCheck(const std::vector<ReplayCommand>& commands, uint64_t seed, const std::string& assetsDir,
                           const std::function<std::string(GameSession&)>& extraCheck, std::size_t* failedAt = nullptr);

// Delta debugging, then (for short lists) the removal of whole ranges: a short sublist for which
// `fails` holds, from which no single event and no range of events can go (within the budget).
// `fails` must hold for `input`.
std::vector<ReplayCommand> shrink(std::vector<ReplayCommand> input,
                                  const std::function<bool(const std::vector<ReplayCommand>&)>& fails, int maxTrials,
                                  double maxSeconds, int* trials = nullptr);

}  // namespace reliability_test
