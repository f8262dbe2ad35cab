// PointerInput.cpp - pointers and keys of the page to the stage.
#include "PointerInput.h"

#include <algorithm>

#include "engine/core/Stage.h"

namespace engine {

PixelRect PointerInput::picture() const {
    if (!picture_.empty()) return picture_;
    return {0, 0, width_, height_};
}

std::optional<Vec2> PointerInput::toView(float px, float py, bool mustHit, Stage& stage) const {
    const PixelRect box = picture();
    if (mustHit && !box.empty() && !box.contains(px, py)) return std::nullopt;
    const Vec2 in = box.empty() ? Vec2{px, py} : clampIntoBox(box, px, py);
    View* view = stage.getView();
    return view ? view->framePointToView(in) : in;
}

int PointerInput::touchIdFor(Kind kind, int pointerId, bool allocate) {
    for (const Pointer& p : pointers_)
        if (p.kind == kind && p.pointerId == pointerId) return p.touchId;
    if (!allocate) return -1;
    int id = 0;
    if (kind == Kind::Finger) {
        // The lowest free id from 1 up (0 is the mouse).
        id = 1;
        while (std::any_of(pointers_.begin(), pointers_.end(), [&](const Pointer& p) { return p.touchId == id; })) ++id;
    } else if (std::any_of(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return p.touchId == 0; })) {
        return -1;   // a second mouse while the first is down
    }
    pointers_.push_back({kind, pointerId, id});
    return id;
}

void PointerInput::flush(Stage& stage) {
    if (batching_ && !batch_.empty()) stage.input().queueTouches(batchPhase_, batch_);
    batch_.clear();
    batching_ = false;
}

void PointerInput::pointer(TouchPhase phase, Kind kind, int pointerId, float px, float py, Stage& stage) {
    const bool began = phase == TouchPhase::Began;
    if (began && touchIdFor(kind, pointerId, false) >= 0) return;   // already down
    // A pointer put down on the backdrop is not a touch of the game at all.
    std::optional<Vec2> at = toView(px, py, began, stage);
    if (!at) return;
    const int id = touchIdFor(kind, pointerId, began);
    if (id < 0) return;   // a move or lift of a pointer we never saw go down
    const bool inBatch = std::any_of(batch_.begin(), batch_.end(), [&](const auto& p) { return p.first == id; });
    if (batching_ && (batchPhase_ != phase || inBatch)) flush(stage);
    batching_ = true;
    batchPhase_ = phase;
    batch_.emplace_back(id, *at);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
        pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                       [&](const Pointer& p) { return p.kind == kind && p.pointerId == pointerId; }),
                        pointers_.end());
}

void PointerInput::key(KeyCode code, bool pressed, Stage& stage) {
    flush(stage);   // the touches before it go first
    stage.input().queueKey(code, pressed);
}

}  // namespace engine
