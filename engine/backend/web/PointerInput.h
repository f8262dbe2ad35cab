// PointerInput.h - the page's pointer events and keys to stage input.
//
// The browser reports the mouse, fingers and pens alike as pointers with ids of its own. The mouse's
// main button is touch 0, as on the desktop; each finger or pen is a touch of its own (ids 1, 2, ...
// handed out while it is down), so several fingers are several touches. Points come in canvas pixels
// (the page's coordinates times the device pixel ratio), go into the rectangle the picture is shown
// in (setPicture) and then through the view's exact fit into design units. A pointer that goes down
// on the backdrop around the picture is not a touch of the game; one that went down on the picture
// and moves off it stays on its edge.
//
// Events of one phase that arrive between two frames become one touch event with several touches,
// unless a finger comes twice; anything else keeps the order of events.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Letterbox.h"

namespace engine {

class Stage;

class PointerInput {
public:
    enum class Kind { Mouse, Finger };   // a pen is a finger

    // The canvas's size in pixels, and where the picture is in it (empty: the whole canvas).
    void setCanvas(int pixelWidth, int pixelHeight) { width_ = pixelWidth, height_ = pixelHeight; }
    void setPicture(const PixelRect& picture) { picture_ = picture; }

    // One pointer event at canvas pixel (px, py). For the mouse, only its main button is passed.
    void pointer(TouchPhase phase, Kind kind, int pointerId, float px, float py, Stage& stage);
    // A key went down or up (repeats are not passed).
    void key(KeyCode code, bool pressed, Stage& stage);
    // Queues the touches gathered since the last frame (call before each frame).
    void flush(Stage& stage);

    std::size_t pointersDown() const { return pointers_.size(); }

private:
    std::optional<Vec2> toView(float px, float py, bool mustHit, Stage& stage) const;
    PixelRect picture() const;
    int touchIdFor(Kind kind, int pointerId, bool allocate);

    int width_ = 0, height_ = 0;
    PixelRect picture_;
    struct Pointer {
        Kind kind;
        int pointerId;
        int touchId;
    };
    std::vector<Pointer> pointers_;
    bool batching_ = false;
    TouchPhase batchPhase_ = TouchPhase::Began;
    std::vector<std::pair<int, Vec2>> batch_;
};

}  // namespace engine
