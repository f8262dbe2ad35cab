// SdlInput.cpp - mouse, fingers, keys and window events to the stage.
#include "SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Stage.h"

namespace engine {

void SdlInput::setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    winW_ = windowWidth;
    winH_ = windowHeight;
    drawW_ = drawableWidth;
    drawH_ = drawableHeight;
}

Vec2 SdlInput::windowToView(float x, float y, Stage& stage) const {
    // Window coordinates to drawable pixels, then the view's exact fit.
    float px = winW_ > 0 ? x * drawW_ / winW_ : x;
    float py = winH_ > 0 ? y * drawH_ / winH_ : y;
    View* view = stage.getView();
    return view ? view->framePointToView({px, py}) : Vec2{px, py};
}

Vec2 SdlInput::normalizedToView(float x, float y, Stage& stage) const {
    View* view = stage.getView();
    if (!view) return {x, y};
    return view->framePointToView({x * drawW_, y * drawH_});
}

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
    if (background_ == on) return Action::None;
    background_ = on;
    return on ? Action::Background : Action::Foreground;
}

void SdlInput::flush(Stage& stage) {
    if (batching_ && !batch_.empty()) stage.queueTouches(batchPhase_, batch_);
    batch_.clear();
    batching_ = false;
}

SdlInput::Action SdlInput::handle(const SDL_Event& e, Stage& stage) {
    switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
        const int64_t finger = e.tfinger.fingerId;
        const int id = touchIdFor(finger, phase == TouchPhase::Began);
        if (id < 0) return Action::None;   // a move or lift of a finger we never saw go down
        const bool inBatch = std::any_of(batch_.begin(), batch_.end(), [&](auto& p) { return p.first == id; });
        if (batching_ && (batchPhase_ != phase || inBatch)) flush(stage);
        batching_ = true;
        batchPhase_ = phase;
        batch_.emplace_back(id, normalizedToView(e.tfinger.x, e.tfinger.y, stage));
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
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
        mouseDown_ = true;
        stage.queueTouches(TouchPhase::Began, {{0, windowToView(float(e.button.x), float(e.button.y), stage)}});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
        stage.queueTouches(TouchPhase::Moved, {{0, windowToView(float(e.motion.x), float(e.motion.y), stage)}});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        stage.queueTouches(TouchPhase::Ended, {{0, windowToView(float(e.button.x), float(e.button.y), stage)}});
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) break;
        const bool pressed = e.type == SDL_KEYDOWN;
        const SDL_Keycode sym = e.key.keysym.sym;
        if (sym == SDLK_F11) return pressed ? Action::ToggleFullscreen : Action::None;
        KeyCode code = KeyCode::Other;
        if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
            code = KeyCode::Back;
        else if (sym == SDLK_b)
            code = KeyCode::B;
        stage.queueKey(code, pressed);
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: return toBackground(true);
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: return toBackground(false);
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
