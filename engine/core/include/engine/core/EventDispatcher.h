// EventDispatcher.h - delivers touches and keys to listeners by scene-graph priority.
//
// Priority: listeners are asked in the reverse of the drawing order of their nodes within the
// running scene (local z-orders and insertion order; global z is not considered), so the node drawn
// on top is asked first and a layer's own listener after all of its children's. Within one node,
// one-by-one listeners come before all-at-once ones; then order of registration.
// Keyboard listeners are all called (nothing is swallowed), in the same order.
//
// Registering retains the listener; removing (or destroying its node) releases it. Listeners may
// be added, removed, enabled or disabled from inside callbacks: changes take effect for the next
// listener asked.
#pragma once

#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Ref.h"

namespace engine {

class Node;

class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void removeEventListener(EventListener* listener);
    // Unregisters every listener of the node (called when a node is destroyed).
    void removeEventListenersForNode(Node* node);
    // Listeners registered on this node (for inspection).
    std::vector<EventListener*> listenersForNode(Node* node) const;
    std::size_t listenerCount() const { return listeners_.size(); }

    // Dispatches one touch event to the listeners whose nodes are under `root`.
    void dispatchTouches(Node* root, TouchPhase phase, const std::vector<Touch*>& touches);
    void dispatchKey(Node* root, KeyCode key, bool pressed);
    // The same over several trees, given in drawing order (the stage passes the running scene,
    // then its overlay): the tree drawn last is asked first, and swallowing carries across trees.
    void dispatchTouches(const std::vector<Node*>& roots, TouchPhase phase, const std::vector<Touch*>& touches);
    void dispatchKey(const std::vector<Node*>& roots, KeyCode key, bool pressed);
    // Forgets every listener (Stage::reset): each is unregistered and released.
    void removeAll();

private:
    std::vector<EventListener*> orderedFor(Node* root) const;
    std::vector<RefPtr<EventListener>> orderedFor(const std::vector<Node*>& roots) const;
    std::vector<RefPtr<EventListener>> listeners_;
};

}  // namespace engine
