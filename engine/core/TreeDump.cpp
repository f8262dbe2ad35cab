// TreeDump.cpp - node trees as JSON.
#include "engine/core/TreeDump.h"

#include "engine/core/Node.h"

namespace engine {

namespace {

// Turns a node and its descendants into nested JSON objects, and finds a node by name in such a
// tree. Each object gets the common values first, then whatever the node's own describe() writes,
// and last its children, dumped by recursion. Nothing is cached, so a dump shows the tree as it is
// at the call.
nlohmann::json pair(float a, float b) { return nlohmann::json::array({a, b}); }

}  // namespace

nlohmann::json dumpTree(const Node* root) {
    // A null root becomes JSON null, not an empty object.
    if (!root) return nullptr;
    nlohmann::json j;
    j["name"] = root->getName();
    j["type"] = root->typeName();
    j["image"] = nullptr;
    j["pos"] = pair(root->getPositionX(), root->getPositionY());
    j["anchor"] = pair(root->getAnchorPoint().x, root->getAnchorPoint().y);
    j["size"] = pair(root->getContentSize().width, root->getContentSize().height);
    j["scale"] = pair(root->getScaleX(), root->getScaleY());
    j["rotation"] = root->getRotation();
    j["opacity"] = root->getOpacity();
    j["visible"] = root->isVisible();
    const Color3B c = root->getColor();
    j["tint"] = nlohmann::json::array({c.r, c.g, c.b});
    j["tag"] = root->getTag();
    j["z"] = root->getLocalZOrder();
    j["gz"] = root->getGlobalZOrder();
    j["actions"] = root->getNumberOfRunningActions();
    const Size cs = root->getContentSize();
    const Rect box = root->getNodeToWorldTransform().applyToRect({0, 0, cs.width, cs.height});
    j["box"] = nlohmann::json::array({box.origin.x, box.origin.y, box.size.width, box.size.height});
    root->describe(j);
    // Starts as an array so that a leaf gives [] and not null, which a default-made json would be.
    nlohmann::json kids = nlohmann::json::array();
    // In drawing order (local z, then order of arrival), as the picture shows them.
    for (const Node* child : root->sortedChildren()) kids.push_back(dumpTree(child));
    j["children"] = std::move(kids);
    return j;
}

// Depth first, a node before its children: with duplicate names, a match deep under the first
// child wins over the second child itself. The order is that of getChildren(), not the drawing
// order.
Node* findByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (Node* child : root->getChildren())
        if (Node* hit = findByName(child, name)) return hit;
    return nullptr;
}

}  // namespace engine
