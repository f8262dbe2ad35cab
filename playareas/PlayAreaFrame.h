// PlayAreaFrame.h - what the four salon steps share: the background, the chosen hand, the Next
// button with its reveal-and-pulse and its tap rule, the touch lock, the back key, the call-step
// operations used inside action sequences, and the settings panel on top.
//
// A step derives from PlayAreaFrame and builds itself in this order:
//
//   bool PlayArea_N::init() {
//       if (!initFrame(kStyle)) return false;   // base layer, listeners, background, next_button,
//                                                // (nail colours,) finger
//       ... the step's nail and own nodes, addBottomPanel() where it belongs ...
//       addSparkle();                            // steps that have one
//       addSettingPanel();                       // last: the idle hint, then the settings panel,
//                                                // drawn above everything else
//       return true;
//   }
//
// Touches: the frame's three touch handlers read one touch of the event (the last, or the first
// when the style says so), convert it into the layer's space, write the debug traces and hand the
// point to touchBeganAt / touchMovedAt / touchEndedAt, which a step overrides. Every hit test of a
// step is made with that point against bounding boxes in the layer's space.
//
// Every node the frame makes carries its member name as its debug name ("next_button", ...).
#pragma once

#include <string>
#include <vector>

#include "core/SceneFlow.h"
#include "engine/core/Actions.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"

namespace engine {
class ParticleSystem;
}
class IdleHint;
class SettingPanel;

// How a step departs from the common frame.
struct PlayAreaStyle {
    // The step itself: the scene the back key and the Next button leave.
    SceneId scene = SceneId::PlayArea_1;
    // Steps 1 to 3: an own back-key handler (level selection), its listener in keypad_listener and
    // the "enableKeypad" timer. Step 4 has none: its back key reaches only the settings panel.
    bool ownBackKey = true;
    // Step 4 reads the first touch of an event; the others read the last.
    bool firstTouch = false;
    // Steps 1 to 3 trace the end point of a touch ("Vec2(%3.0f*POSX, %3.0f*POSY)").
    bool traceTouchEnd = true;
    // Steps 1 to 3 lock touches with Set_TouchOff(0) when Next is tapped; step 4 just switches
    // touch_listener off.
    bool touchLockOperations = true;
    // next_button's local z-order: 10 in step 3, 0 elsewhere.
    int nextButtonZ = 0;
    // Fill nail_colors from the colour table during the build (steps 2 to 4).
    bool nailColors = false;
};

class PlayAreaFrame : public engine::Layer {
public:
    // ---- touch handlers: read the touch, trace, then hand the point on
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    // The back key (steps with their own handler): keypad_listener off, then level selection
    // through a fade of 0.7 s. It works whatever the touch lock and the animations are doing.
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    // Switches keypad_listener back on ("enableKeypad", 1 s after the build).
    void enableKeypad();

    // ---- the touch lock
    // Switches touch_listener off; with a delay other than 0 the one-shot timer "enableTouch"
    // switches it on again after `delay` seconds. A lock of 0 lasts until the scene is left.
    // While it is off the step gets no touch event at all, including the end of a touch that
    // began before the lock.
    void Set_TouchOff(float delay);
    void Set_TouchOn();

    // ---- the next step
    // Replaces the running scene by the next step (a fade of 1 s); runs under "home_Effect".
    virtual void home_Effect() = 0;

    // ---- the Next button
    // Starts the reveal-and-pulse: wait `delay` s, show, then pulse for ever (1.1·s and back in
    // 0.2 s each). From the moment it starts the button has exactly one running action.
    void revealNextButton(float delay);
    // The tap rule: `p` in next_button's bounding box while it runs exactly one action (its
    // reveal has started, waiting included). On a tap: stop its actions, "tap button.mp3", a
    // press (1.1·s and back in 0.3 s each), touches locked for good, "home_Effect" after 1 s
    // (dropped when another move is asked for meanwhile: the back key, the level button).
    // Returns true when the touch was the tap.
    bool tapNextButton(engine::Vec2 p);

    // ---- call-step operations, run from inside action sequences
    virtual void changeImage(engine::Sprite* node, const std::string& file);
    void changeZOrder(engine::Node* node, int z);
    void changeTag(engine::Node* node, int tag);
    // Call steps for a sequence; node and value are bound now, whatever the members hold later.
    engine::CallFunc* callChangeImage(engine::Sprite* node, const std::string& file);
    engine::CallFunc* callChangeZOrder(engine::Node* node, int z);
    engine::CallFunc* callChangeTag(engine::Node* node, int tag);

    engine::EventListenerKeyboard* keypadListener() const { return keypad_listener; }
    const PlayAreaStyle& style() const { return style_; }

    // ---- members (nodes belong to the node tree; these pointers do not own them)
    engine::EventListenerTouchAllAtOnce* touch_listener = nullptr;
    SettingPanel* setting_panel = nullptr;
    // The node that follows a moving touch (step 1's held tool); null when none.
    engine::Node* dragged_item = nullptr;
    engine::Sprite* background = nullptr;
    engine::Sprite* finger = nullptr;
    engine::Sprite* next_button = nullptr;
    engine::Sprite* nail = nullptr;
    engine::Sprite* bottom_panel = nullptr;
    engine::ParticleSystem* sparkle = nullptr;
    // Shows what comes next after a while without a touch (showHint); any touch ends it.
    IdleHint* idle_hint = nullptr;
    // The nail colour table (steps 2 to 4 fill it during the build).
    engine::Color3B nail_colors[21] = {};

protected:
    // Builds the common beginning: the base layer (false when that fails), keypad_listener with
    // its "enableKeypad" timer (own back key), touch_listener (live at once), background,
    // next_button (hidden), nail_colors (when the style asks), finger.
    bool initFrame(const PlayAreaStyle& style);
    // "PL1_panle.png" at (384, 0), anchor (0.5, 0).
    void addBottomPanel();
    // The nail as step 2 left it (steps 3 and 4): nail is "PL2_Nail.png" tinted with
    // nail_colors[selected_color]; returns "PL2_Texture_%d.png" of selected_texture over it.
    engine::Sprite* addPaintedNail();
    // "New_Event_Complete.plist" at (384, 512), z-order 99, stopped.
    void addSparkle();
    // The idle hint (z-order 98: its listener is asked before the step's), then a new settings
    // panel at (-320, 450), z-order 100.
    void addSettingPanel();
    // The step's hint, 5 s after the last touch (IdleHint.h): what the child could do next, or
    // nothing once the step is done.
    virtual void showHint() {}
    // A sprite of `file` at design point (x, y), anchor `anchor`, scale s, added at z-order `z`,
    // with `name` as its debug name.
    engine::Sprite* addImage(const std::string& file, float x, float y, engine::Vec2 anchor, int z,
                             const std::string& name);

    // The step's reactions to the touch point in the layer's space.
    virtual void touchBeganAt(engine::Vec2 p) {}
    virtual void touchMovedAt(engine::Vec2 p) {}
    virtual void touchEndedAt(engine::Vec2 p) {}

private:
    engine::Vec2 pointOf(const std::vector<engine::Touch*>& touches);
    // The Next tap's lock: Set_TouchOff(0), or touch_listener off for a step without lock
    // operations.
    void lockForGood();

    PlayAreaStyle style_;
};

// "%d" in `pattern` replaced by n ("PL1_Nail_%d.png", 5 -> "PL1_Nail_5.png").
std::string numberedFile(const char* pattern, int n);
