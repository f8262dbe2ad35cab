// Events.cpp - touches and listener factories.
#include "engine/core/Events.h"

#include "engine/core/Stage.h"

namespace engine {

// Creates and copies the three kinds of event listener, and converts a touch's location to view
// coordinates through the current stage. New listeners go to the autorelease pool, so a caller
// must retain one or register it with the dispatcher to keep it.
Vec2 Touch::getLocationInView() const { return engine::stage().convertToView(location_); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return makeAutoreleased<EventListenerTouchOneByOne>();
}

// Copies the handlers and the two settings but not claims, node or registration, so the copy
// starts unregistered and can be added to another node.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    auto* l = create();
    l->onTouchBegan = onTouchBegan;
    l->onTouchMoved = onTouchMoved;
    l->onTouchEnded = onTouchEnded;
    l->onTouchCancelled = onTouchCancelled;
    l->setSwallowTouches(swallow_);
    l->setEnabled(isEnabled());
    return l;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return makeAutoreleased<EventListenerTouchAllAtOnce>();
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const {
    auto* l = create();
    l->onTouchesBegan = onTouchesBegan;
    l->onTouchesMoved = onTouchesMoved;
    l->onTouchesEnded = onTouchesEnded;
    l->onTouchesCancelled = onTouchesCancelled;
    l->setEnabled(isEnabled());
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() { return makeAutoreleased<EventListenerKeyboard>(); }

EventListenerKeyboard* EventListenerKeyboard::clone() const {
    auto* l = create();
    l->onKeyPressed = onKeyPressed;
    l->onKeyReleased = onKeyReleased;
    l->setEnabled(isEnabled());
    return l;
}

}  // namespace engine
