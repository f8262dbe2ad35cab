// Events.h - touches, key codes and the three kinds of listener.
//
// Listeners are registered on a node with scene-graph priority (EventDispatcher): the node drawn on
// top is asked first. A listener receives events only while it is enabled and its node is running
// and not inside a fade. One-by-one listeners take a touch in their began callback (return true);
// only a taker gets that touch's moves and end. A swallowing taker hides the touch from every
// listener after it. All-at-once listeners get, after the one-by-one ones, the touches of the event
// that were not swallowed (nothing when none is left).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Node;

// One finger (or the mouse, id 0). Locations are in design space, origin bottom left ("GL").
class Touch {
public:
    Touch() = default;
    Touch(int id, Vec2 location) : id_(id), location_(location), start_(location), previous_(location) {}
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // The location in view coordinates: design units with the origin at the top left, y down.
    Vec2 getLocationInView() const;
    void moveTo(Vec2 location) { previous_ = location_; location_ = location; }

private:
    int id_ = 0;
    Vec2 location_, start_, previous_;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Key codes. The back key (Escape on the desktop, the Android back key) is code 6.
enum class KeyCode : int { None = 0, Back = 6, Escape = 6, F11 = 100, B = 101, Other = 999 };

class Event {
public:
    // Stops the event from reaching the listeners after the current one.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    bool stopped_ = false;
};

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard };
    explicit EventListener(Type t) : type_(t) {}
    Type type() const { return type_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    Node* node() const { return node_; }       // set by the dispatcher at registration
    void setNode(Node* n) { node_ = n; }
    bool isRegistered() const { return registered_; }
    void setRegistered(bool r) { registered_ = r; }
    virtual EventListener* clone() const = 0;

private:
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    bool init() { return true; }
    EventListenerTouchOneByOne* clone() const override;   // same callbacks and swallow flag, unregistered

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }

    // Touch ids this listener took and that have not ended yet (kept by the dispatcher).
    std::vector<int> claimed;

private:
    bool swallow_ = false;
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static EventListenerTouchAllAtOnce* create();
    EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
    bool init() { return true; }
    EventListenerTouchAllAtOnce* clone() const override;

    using Handler = std::function<void(const std::vector<Touch*>&, Event*)>;
    Handler onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
    bool init() { return true; }
    EventListenerKeyboard* clone() const override;

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

}  // namespace engine
