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

nlohmann::json dumpState();
