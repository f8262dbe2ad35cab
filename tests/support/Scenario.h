// Scenario.h - small helpers for scenario tests on top of GameHarness.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Node.h"
#include "support/GameHarness.h"

namespace engine {
class Scene;
}

namespace scenario {

// Replaces the running scene as a move of the game does (applied between frames, the later request
// of a frame wins); fadeSeconds < 0: at once, no fade.
void replaceScene(engine::Scene* next, float fadeSeconds);

// Effects started since the harness was made whose file name is `file`.
int effectsStarted(const GameHarness& h, const std::string& file);
// Effects started since the given frame (inclusive) with this file name.
int effectsStartedSince(const GameHarness& h, const std::string& file, uint64_t frame);
// Traces equal to `line`.
int traceCount(const GameHarness& h, const std::string& line);
// The centre of a node's world-space bounding box (design space): where to tap it.
engine::Vec2 centreOf(const engine::Node* node);
// The node's world-space bounding box (design space).
engine::Rect worldBox(const engine::Node* node);
// Taps the centre of the node with this debug name; false (and nothing tapped) when there is none.
bool tapNode(GameHarness& h, const std::string& debugName);
// Runs the commands of a replay script (a path under the source tree, such as
// "tests/replays/full_game.txt") up to and including line `lastLine`, on the harness's session as
// the replay runner would, leaving out its dumps and screenshots. False, with the reason in
// `error`, when the script cannot be read or a command fails.
bool playScript(GameHarness& h, const std::string& sourcePath, int lastLine, std::string& error);
// Waits in frames until the harness is no longer in a fade and no replacement is pending, at most
// `maxSeconds`; true when it settled.
bool waitForSettled(GameHarness& h, double maxSeconds = 5.0);

}  // namespace scenario
