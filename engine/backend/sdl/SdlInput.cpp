// SdlInput.cpp - mouse, fingers, keys and window events to the stage.
#include "SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Stage.h"

namespace engine {

// The window size is only used as a divisor and the drawable size as a multiplier, so the four
// values must describe the same moment. The driver's updateSizes() passes them together with the
// new picture.
void SdlInput::setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    winW_ = windowWidth;
    winH_ = windowHeight;
    drawW_ = drawableWidth;
    drawH_ = drawableHeight;
}

// Before setSizes() this is an empty box, which pixelToView() takes as "no hit test, no clamping".
PixelRect SdlInput::picture() const {
    if (!picture_.empty()) return picture_;
    return {0, 0, drawW_, drawH_};
}

// Nothing is returned only for a point off the picture with `mustHit`. Without it, an outside
// point is clamped into the box, so a drag that leaves the picture goes on.
std::optional<Vec2> SdlInput::pixelToView(float px, float py, bool mustHit, Stage& stage) const {
    const PixelRect box = picture();
    if (mustHit && !box.empty() && !box.contains(px, py)) return std::nullopt;
    const Vec2 in = box.empty() ? Vec2{px, py} : clampIntoBox(box, px, py);
    View* view = stage.getView();
    return view ? view->framePointToView(in) : in;
}

// A window 800 wide with a drawable of 1600 turns x = 100 into pixel 200. A window size of 0
// leaves the value unscaled, which avoids dividing by zero.
std::optional<Vec2> SdlInput::windowToView(float x, float y, bool mustHit, Stage& stage) const {
    // Window coordinates to drawable pixels first (high-DPI windows).
    const float px = winW_ > 0 ? x * drawW_ / winW_ : x;
    const float py = winH_ > 0 ? y * drawH_ / winH_ : y;
    return pixelToView(px, py, mustHit, stage);
}

// SDL gives finger positions as fractions of the window, so 0.5 on a drawable 1600 wide is pixel
// 800 and the window size is not needed.
std::optional<Vec2> SdlInput::normalizedToView(float x, float y, bool mustHit, Stage& stage) const {
    return pixelToView(x * drawW_, y * drawH_, mustHit, stage);
}

// Returns -1 for an unknown finger unless `allocate`. With ids 1 and 3 in use, a new finger gets
// 2.
int SdlInput::touchIdFor(int64_t finger, bool allocate) {
    for (auto& [f, id] : fingers_)
        if (f == finger) return id;
    if (!allocate) return -1;
    // The lowest free id from 1 up (0 is the mouse).
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& p) { return p.second == id; })) ++id;
    fingers_.emplace_back(finger, id);
    return id;
}

SdlInput::Action SdlInput::toBackground(bool on) {
    // background_ starts false, so a restore before any minimise returns None.
    if (background_ == on) return Action::None;
    background_ = on;
    return on ? Action::Background : Action::Foreground;
}

// Must also run once the event queue is drained, as the driver's loop does, or the last fingers
// would wait for a later event.
void SdlInput::flush(Stage& stage) {
    if (batching_ && !batch_.empty()) stage.input().queueTouches(batchPhase_, batch_);
    batch_.clear();
    batching_ = false;
}

// Finger events are gathered and return from the first switch; other events flush that batch, then
// go through the second.
SdlInput::Action SdlInput::handle(const SDL_Event& e, Stage& stage) {
    switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
        const int64_t finger = e.tfinger.fingerId;
        const bool began = phase == TouchPhase::Began;
        // A finger put down on the backdrop is not a touch of the game at all.
        std::optional<Vec2> at = normalizedToView(e.tfinger.x, e.tfinger.y, began, stage);
        if (!at) return Action::None;
        // Only a finger going down may take an id. One refused on the backdrop has none, so its
        // later moves and lift are dropped.
        const int id = touchIdFor(finger, began);
        if (id < 0) return Action::None;   // a move or lift of a finger we never saw go down
        const bool inBatch = std::any_of(batch_.begin(), batch_.end(), [&](auto& p) { return p.first == id; });
        // One batch holds one phase and each id once: two moves of finger 1 become two touch
        // events, in order.
        if (batching_ && (batchPhase_ != phase || inBatch)) flush(stage);
        batching_ = true;
        batchPhase_ = phase;
        batch_.emplace_back(id, *at);
        // The id is freed once the lift is in the batch. A new finger may reuse it at once, since
        // its Began phase flushes the Ended batch first.
        if (phase == TouchPhase::Ended)
            fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [&](auto& p) { return p.first == finger; }),
                           fingers_.end());
        return Action::None;
    }
    default:
        break;
    }
    // Anything else keeps the order of events: the fingers gathered so far go first.
    flush(stage);
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
        // A click on the backdrop around the picture does nothing.
        std::optional<Vec2> at = windowToView(float(e.button.x), float(e.button.y), true, stage);
        if (!at) break;
        mouseDown_ = true;
        stage.input().queueTouches(TouchPhase::Began, {{0, *at}});
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
        // With `mustHit` false there is a point even off the picture, so the result is used
        // unchecked.
        stage.input().queueTouches(TouchPhase::Moved, {{0, *windowToView(float(e.motion.x), float(e.motion.y), false, stage)}});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        // A release off the picture still ends the touch.
        mouseDown_ = false;
        stage.input().queueTouches(TouchPhase::Ended, {{0, *windowToView(float(e.button.x), float(e.button.y), false, stage)}});
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) break;
        const bool pressed = e.type == SDL_KEYDOWN;
        const SDL_Keycode sym = e.key.keysym.sym;
        // The release is swallowed too, so one press toggles once.
        if (sym == SDLK_F11) return pressed ? Action::ToggleFullscreen : Action::None;
        KeyCode code = KeyCode::Other;
        if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
            code = KeyCode::Back;
        else if (sym == SDLK_b)
            code = KeyCode::B;
        stage.input().queueKey(code, pressed);
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: return toBackground(true);
        case SDL_WINDOWEVENT_RESTORED:
        // A minimised window can come back maximised, so this counts as a return to the foreground
        // as well.
        case SDL_WINDOWEVENT_MAXIMIZED: return toBackground(false);
        // SDL can send both for one resize; the driver then just reads the sizes again.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: return Action::Resized;
        default: break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND: return toBackground(true);
    case SDL_APP_DIDENTERFOREGROUND: return toBackground(false);
    case SDL_QUIT:
    case SDL_APP_TERMINATING: return Action::Quit;
    default: break;
    }
    return Action::None;
}

}  // namespace engine
