// InputQueue.cpp - queued touches and keys, and their dispatch at the next step.
#include "engine/core/InputQueue.h"

#include <algorithm>

#include "engine/core/EventDispatcher.h"

namespace engine {

// Collects touches and keys as they arrive and hands them to the dispatcher in the same order when
// dispatch runs. down_ carries each finger's Touch from one event to the next, from its first
// event until it has ended or been cancelled. View points are converted to scene coordinates at
// dispatch, not when queued.
void InputQueue::queueTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& idsAndViewPoints) {
    if (idsAndViewPoints.empty()) return;
    Queued in{};
    in.isKey = false;
    in.phase = phase;
    in.touches = idsAndViewPoints;
    queued_.push_back(std::move(in));
}

void InputQueue::queueKey(KeyCode key, bool pressed) {
    Queued in{};
    in.isKey = true;
    in.key = key;
    in.pressed = pressed;
    queued_.push_back(std::move(in));
}

void InputQueue::dispatch(EventDispatcher& dispatcher, const std::function<std::vector<Node*>()>& roots,
                          const std::function<Vec2(Vec2)>& toGL) {
    if (queued_.empty()) return;
    // Events queued by a callback land in the emptied queued_ and wait for the next dispatch, so
    // the loop never walks a list that is growing.
    batch_.swap(queued_);
    for (Queued& in : batch_) {
        // No event reaches any scene while a fade runs; it is dropped, not kept for later.
        const std::vector<Node*> to = roots();
        const bool deliver = !to.empty();
        if (in.isKey) {
            if (deliver) dispatcher.dispatchKey(to, in.key, in.pressed);
            continue;
        }
        // Update the touches first (the table may grow), then take stable pointers.
        for (const auto& entry : in.touches) {
            const int id = entry.first;
            const Vec2 p = toGL(entry.second);
            auto it = std::find_if(down_.begin(), down_.end(), [id](const Touch& t) { return t.getId() == id; });
            // A move or end for an unknown finger starts a Touch at that point; a second Began
            // replaces the old Touch, so no earlier position carries over.
            if (in.phase == TouchPhase::Began || it == down_.end()) {
                if (it != down_.end()) *it = Touch(id, p);
                else down_.emplace_back(id, p);
            } else {
                it->moveTo(p);
            }
        }
        std::vector<Touch*> list;
        list.reserve(in.touches.size());
        for (const auto& entry : in.touches) {
            for (Touch& t : down_)
                if (t.getId() == entry.first) { list.push_back(&t); break; }
        }
        // down_ was updated even if nobody receives the event, so later events still find current
        // positions.
        if (deliver) dispatcher.dispatchTouches(to, in.phase, list);
        // Ended touches are erased only after dispatch, because list points into down_.
        if (in.phase == TouchPhase::Ended || in.phase == TouchPhase::Cancelled) {
            for (const auto& entry : in.touches) {
                const int id = entry.first;
                down_.erase(std::remove_if(down_.begin(), down_.end(), [id](const Touch& t) { return t.getId() == id; }),
                            down_.end());
            }
        }
    }
    batch_.clear();
}

void InputQueue::clear() {
    queued_.clear();
    down_.clear();
}

}  // namespace engine
