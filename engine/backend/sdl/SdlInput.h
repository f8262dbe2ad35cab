// SdlInput.h - SDL events to stage input.
//
// The mouse's left button is touch 0; each SDL finger is a touch of its own (ids 1, 2, ... handed
// out while the finger is down). Finger events of one phase that arrive together (one poll of the
// event queue) become one touch event with several touches. Mouse events that SDL makes up from
// touches are ignored, so a finger is never counted twice. Points go from window coordinates to
// drawable pixels (high-DPI windows have more pixels than coordinates), into the rectangle the
// picture is shown in (setPicture) and then through the view's exact fit into design units.
// A touch that begins outside the picture (on the backdrop around it) is ignored; one that began
// inside and moves out stays on the picture's edge.
//
// Keys: Escape and the Android back key are the back key; B is KeyCode::B; F11 toggles fullscreen
// (and is not forwarded); every other key is KeyCode::Other. Key repeats are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Letterbox.h"

union SDL_Event;

namespace engine {

class Stage;

class SdlInput {
public:
    // What the window driver has to do about an event, besides the input queued on the stage.
    enum class Action { None, Quit, Background, Foreground, ToggleFullscreen, Resized };

    // The window's size in screen coordinates and its drawable size in pixels.
    void setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    // Where the picture is, in drawable pixels; empty (the default) means the whole drawable.
    void setPicture(const PixelRect& picture) { picture_ = picture; }

    // Queues the event's input on the stage (finger events may wait for flush()).
    Action handle(const SDL_Event& event, Stage& stage);
    // Queues the finger events gathered so far as one touch event.
    void flush(Stage& stage);

    bool mouseDown() const { return mouseDown_; }
    // Background and Foreground are returned once per change: a minimise followed by SDL's
    // will-enter-background, or a restore after a restore, asks for nothing more.
    bool inBackground() const { return background_; }
    std::size_t fingersDown() const { return fingers_.size(); }

private:
    Action toBackground(bool on);
    // Drawable pixels to view coordinates; nothing when `mustHit` and the point is off the picture.
    std::optional<Vec2> pixelToView(float px, float py, bool mustHit, Stage& stage) const;
    std::optional<Vec2> windowToView(float x, float y, bool mustHit, Stage& stage) const;
    std::optional<Vec2> normalizedToView(float x, float y, bool mustHit, Stage& stage) const;
    PixelRect picture() const;
    int touchIdFor(int64_t finger, bool allocate);

    int winW_ = 0, winH_ = 0, drawW_ = 0, drawH_ = 0;
    PixelRect picture_;
    bool mouseDown_ = false;
    bool background_ = false;
    std::vector<std::pair<int64_t, int>> fingers_;   // SDL finger id -> touch id
    bool batching_ = false;
    TouchPhase batchPhase_ = TouchPhase::Began;
    std::vector<std::pair<int, Vec2>> batch_;
};

}  // namespace engine
