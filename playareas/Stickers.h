// Stickers.h - the one-by-one touch listener the decoration step clones for every sticker and every
// sticker-panel button. Its handlers are told the node the listener is registered on, so one
// prototype serves any number of nodes: each clone answers for its own node.
//
// The sticker methods of PlayArea_4 (addStiker, the sticker and panel handlers) live in
// Stickers.cpp.
#pragma once

#include <functional>

#include "engine/core/Events.h"

namespace engine {
class Node;
}

class NodeTouchListener : public engine::EventListenerTouchOneByOne {
public:
    static NodeTouchListener* create();
    NodeTouchListener();
    // Same handlers and swallow flag, unregistered.
    NodeTouchListener* clone() const override;

    // Touch began: take the touch (true) or leave it.
    std::function<bool(engine::Node*, engine::Touch*)> began;
    std::function<void(engine::Node*, engine::Touch*)> moved;
    std::function<void(engine::Node*, engine::Touch*)> ended;
    std::function<void(engine::Node*, engine::Touch*)> cancelled;
};
