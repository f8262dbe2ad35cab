// PlayArea_3.h - the third salon step, drying. The nail painted in step 2 sits under a nail dryer
// hanging from the top edge. A press on the dryer's button switches it on, the button turns like a
// timer knob to 90 degrees in 1 s and back in 5 s, and the dryer switches off. The first press
// starts the Next button's reveal (it shows 6 s later); Next leads to the decoration step and asks
// the host for an interstitial on the way. The dryer hums while it runs.
#pragma once

#include <cstdint>

#include "engine/core/Geometry.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "PlayAreaFrame.h"

class PlayArea_3 : public PlayAreaFrame {
public:
    static PlayArea_3* create();
    static engine::Scene* createScene();
    bool init() override;

    // The decoration step through a fade of 1 s, then an interstitial request.
    void home_Effect() override;
    // The hum ends when the scene leaves the stage, whatever the dryer is doing.
    void onExit() override;

    // ---- members (nodes belong to the node tree; these pointers do not own them)
    // nail (frame member): "PL2_Nail.png" tinted with nail_colors[selected_color].
    // "PL2_Texture_%d.png" with selected_texture, over the nail.
    engine::Sprite* nail_texture = nullptr;
    // "PL3_nail_dryer_off.png" when off, "PL3_nail_dryer_onn.png" when on.
    engine::Sprite* dryer = nullptr;
    // "PL3_button.png": turns while the dryer runs.
    engine::Sprite* dryer_button = nullptr;
    // "PL3_towel.png" on the tray.
    engine::Sprite* towel = nullptr;
    // The looping hum of a running dryer; 0 when it is off.
    uint32_t hum_sound = 0;

protected:
    void touchBeganAt(engine::Vec2 p) override;
    // Until the first press, the dryer's button pulses.
    void showHint() override;

private:
    void stopHum();
};
