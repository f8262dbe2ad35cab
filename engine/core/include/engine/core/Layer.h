// Layer.h - a full-screen node (content size = design size, anchor (0, 0)) with the virtual touch
// and key handlers that screens override, and the layer's keyboard switch.
#pragma once

#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Node.h"

namespace engine {

class Layer : public Node {
public:
    static Layer* create() { return makeAutoreleased<Layer>(); }
    bool init() override;
    ~Layer() override;

    // Handlers that a screen's listeners call (the layer registers none of these by itself).
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {}
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {}
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {}
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {}
    virtual void onKeyPressed(KeyCode key, Event* event) {}
    virtual void onKeyReleased(KeyCode key, Event* event) {}

    // The layer's keyboard switch, off when the layer is made. Switching it on (from off)
    // unregisters the listener in `keypad_listener` and registers in its place the layer's standard
    // keyboard listener, which calls onKeyPressed/onKeyReleased. Switching it off (from on)
    // unregisters that listener and empties `keypad_listener`. Setting the state it already has
    // does nothing.
    void setKeyboardEnabled(bool on);
    bool isKeyboardEnabled() const { return keyboardEnabled_; }

protected:
    // The layer's keyboard-listener slot: a screen puts its own listener here when it is built;
    // the keyboard switch replaces the content.
    EventListenerKeyboard* keypad_listener = nullptr;

private:
    bool keyboardEnabled_ = false;
};

}  // namespace engine
