// InputQueue.h - the stage's part that holds input between frames: touch and key events queued by
// a driver (in view coordinates) and dispatched at the next step, and the touches that are down.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Geometry.h"

namespace engine {

class EventDispatcher;
class Node;

class InputQueue {
public:
    // Touch locations in view coordinates (design units, origin top left, y down), with their ids.
    void queueTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& idsAndViewPoints);
    void queueKey(KeyCode key, bool pressed);
    bool empty() const { return queued_.empty(); }
    // Touches down now (began and not yet ended or cancelled), as the events delivered so far say.
    std::size_t touchesDown() const { return down_.size(); }

    // ---- the stage's frame
    // Delivers every event queued so far, in order, to the trees `roots()` names as each event
    // comes (none while a fade runs: the event is dropped). Touch locations go through `toGL`.
    void dispatch(EventDispatcher& dispatcher, const std::function<std::vector<Node*>()>& roots,
                  const std::function<Vec2(Vec2)>& toGL);
    // Forgets what is queued and which touches are down.
    void clear();

private:
    struct Queued {
        bool isKey;
        TouchPhase phase;
        std::vector<std::pair<int, Vec2>> touches;
        KeyCode key;
        bool pressed;
    };
    std::vector<Queued> queued_;
    std::vector<Queued> batch_;     // scratch: the input of this step
    std::vector<Touch> down_;       // touches currently down, by id
};

}  // namespace engine
