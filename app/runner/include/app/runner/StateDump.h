// StateDump.h - the whole observable state of the running game as one JSON object: frame, time,
// scene, transition, globals, store, audio, calls to the outside, debug traces and the node tree.
// docs/replay.md describes every field.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Scene;
}

// Class name of a scene's layer (its first child that is a layer); "" for none.
std::string sceneLayerName(const engine::Scene* scene);

// Bytes that are not UTF-8 (in store keys, names, traces, call arguments) come out as U+FFFD, so
// the dump can always be written as JSON.
nlohmann::json dumpState();
// dumpState() as JSON text (indent as nlohmann::json::dump). Never throws on the game's strings.
std::string dumpStateText(int indent = -1);
