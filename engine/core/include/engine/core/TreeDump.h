// TreeDump.h - a node tree as JSON, for the state dump and for tests that look at a whole scene.
//
// Each node: {"name", "type", "image", "pos", "anchor", "size", "scale", "rotation", "opacity",
// "visible", "tint", "tag", "z", "gz", "actions", "box", "children"} plus what the node type adds
// through Node::describe ("percent" for bars, "offset" for scroll views, "emitting" for particles,
// "enabled" for menu items). "box" is the world-space bounding box in design space [x, y, w, h];
// "scale" is [sx, sy]; "tint" is [r, g, b]; "image" is the file name or null. "children" are in
// drawing order: local z, then the order they were added (or last given their z).
#pragma once

#include <nlohmann/json.hpp>

namespace engine {

class Node;

nlohmann::json dumpTree(const Node* root);

// The first node under root (root included, depth first) whose debug name is `name`.
Node* findByName(Node* root, const std::string& name);

}  // namespace engine
