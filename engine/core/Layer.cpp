// Layer.cpp - the full-screen node and its keyboard switch.
#include "engine/core/Layer.h"

#include "engine/core/Stage.h"

namespace engine {

// Sizes the node to the stage's design size with its anchor and position at the origin, and turns
// key events into calls to onKeyPressed and onKeyReleased while the keyboard is enabled.
bool Layer::init() {
    if (!Node::init()) return false;
    setContentSize(engine::stage().getDesignSize());
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    return true;
}

Layer::~Layer() = default;

void Layer::setKeyboardEnabled(bool on) {
    if (on == keyboardEnabled_) return;
    keyboardEnabled_ = on;
    EventDispatcher& d = engine::stage().dispatcher();
    if (keypad_listener) {
        d.removeEventListener(keypad_listener);
        keypad_listener = nullptr;
    }
    if (!on) return;
    EventListenerKeyboard* l = EventListenerKeyboard::create();
    // The callbacks hold a bare this, so the listener must not outlive the layer.
    l->onKeyPressed = [this](KeyCode k, Event* e) { onKeyPressed(k, e); };
    l->onKeyReleased = [this](KeyCode k, Event* e) { onKeyReleased(k, e); };
    d.addEventListenerWithSceneGraphPriority(l, this);
    keypad_listener = l;
}

}  // namespace engine
