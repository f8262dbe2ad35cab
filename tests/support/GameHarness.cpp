/*
 * Builds gestures, counts and waits for scenario tests on top of one GameSession, which the
 * harness owns. Gestures go through the harness's input calls, so they advance frames as they run,
 * while the counting helpers only read the audio records and the global logger. Scripts bypass the
 * harness and run directly on its session.
 */
#include "support/GameHarness.h"

#include "core/SceneSkeleton.h"

#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "support/Scenario.h"

namespace {

SessionOptions harnessOptions() {
    SessionOptions o;
    o.assetsDir = VELTROMA_TEST_ASSETS;
    o.seed = 1;
    o.quiet = true;
    o.durableStore = false;
    return o;
}

}  // namespace

GameHarness::GameHarness() : session_(std::make_unique<GameSession>(harnessOptions())) {}

GameHarness::~GameHarness() = default;

void GameHarness::launch() { session_->launch(); }

void GameHarness::drag(engine::Vec2 from, engine::Vec2 to, int steps) {
    down(from.x, from.y);
    // Zero or negative steps become one, which avoids a division by zero and still gives a move at
    // `to` before the up.
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        // With 10 steps t goes 0.1, 0.2 and so on to exactly 1; with the down and the up that
        // makes 12 frames.
        float t = static_cast<float>(i) / static_cast<float>(steps);
        move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    up(to.x, to.y);
}

std::vector<std::string> GameHarness::traces() const {
    const auto& t = engine::logger().traces();
    return {t.begin(), t.end()};
}

int GameHarness::effectsStarted(const std::string& file) const { return scenario::effectsStarted(*this, file); }

namespace scenario {

// The leading :: picks the game's global function; without it this would call itself without end.
void replaceScene(engine::Scene* next, float fadeSeconds) { ::replaceScene(next, fadeSeconds); }

// Frame numbers are unsigned, so starting from 0 lets every effect through.
int effectsStarted(const GameHarness& h, const std::string& file) { return effectsStartedSince(h, file, 0); }

int effectsStartedSince(const GameHarness& h, const std::string& file, uint64_t frame) {
    int n = 0;
    for (const auto& e : h.audio().effectsStarted())
        if (e.file == file && e.frame >= frame) ++n;
    return n;
}

int traceCount(const GameHarness& h, const std::string& line) {
    int n = 0;
    for (const auto& t : engine::logger().traces())
        if (t == line) ++n;
    return n;
}

engine::Rect worldBox(const engine::Node* node) {
    if (!node) return {};
    engine::Size s = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect({0, 0, s.width, s.height});
}

engine::Vec2 centreOf(const engine::Node* node) {
    engine::Rect r = worldBox(node);
    return {r.midX(), r.midY()};
}

bool tapNode(GameHarness& h, const std::string& debugName) {
    engine::Node* n = h.find(debugName);
    if (!n) return false;
    h.tap(centreOf(n));
    return true;
}

bool playScript(GameHarness& h, const std::string& sourcePath, int lastLine, std::string& error) {
    ReplayScript script;
    if (!loadReplayFile(std::string(VELTROMA_SOURCE_DIR) + "/" + sourcePath, script, error)) return false;
    for (const ReplayCommand& c : script.commands) {
        // Stops at the first command past the limit, so later ones never run.
        if (c.line > lastLine) break;
        // Its dumps and pictures are the script's own business, not the test's.
        if (c.kind == ReplayCommand::Kind::Dump || c.kind == ReplayCommand::Kind::Screenshot) continue;
        if (!runReplayCommand(h.session(), c, error)) return false;
    }
    return true;
}

bool waitForSettled(GameHarness& h, double maxSeconds) {
    auto& stage = engine::stage();
    // Rounds to whole frames: 5.0 seconds gives 300.
    int limit = static_cast<int>(maxSeconds * 60 + 0.5);
    for (int i = 0; i <= limit; ++i) {
        if (!h.inFade() && !stage.scenes().hasPendingReplacement()) return true;
        // The last pass only checks, so 300 frames get 301 checks and a limit of 0 still gets one.
        if (i < limit) h.frames(1);
    }
    return false;
}

}  // namespace scenario
