// Level_Screen.h - the choice of one of the four hand designs. Four thumbnails slide in from the
// sides; a tap on one records the design and leads on to the first salon step. A home button leads
// back to the title screen. Every build asks the host for an interstitial. A hand whose nail was
// finished before shows its latest finished nail, small, in a frame on its card.
#pragma once

#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

namespace engine {
class ParticleSystem;
}

class Level_Screen : public engine::Layer {
public:
    static Level_Screen* create();
    static engine::Scene* createScene();
    bool init() override;

    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    // The back key: back to the title screen, fade of 0.7 s.
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    void enableKeypad();   // keyboard switch on ("enableKeypad")
    void home_Effect();    // back to the title screen, fade of 1 s ("home_Effect")
    // On to the first salon step, fade of 1 s. Runs under the key "GoLevel"; it plays no sound.
    void title_Sound();

    engine::EventListenerKeyboard* keypadListener() const { return keypad_listener; }

    // Nodes (owned by the node tree; each carries its member name as its debug name).
    engine::Sprite* background = nullptr;
    // Numbered 1..4 like the designs; entry 0 is unused.
    engine::Sprite* thumbnails[5] = {};
    engine::Vec2 thumbnail_pos[5] = {};
    // The frame with the latest finished nail on card n (a child of the card); nullptr when that
    // hand has none yet.
    engine::Sprite* card_nails[5] = {};
    engine::Sprite* home_button = nullptr;
    engine::ParticleSystem* sparkle = nullptr;
    // Follows a moving touch when set; level selection never sets it.
    engine::Node* dragged_item = nullptr;
    // Set by the first hit (home or a design); stays set for the rest of the screen's life.
    bool touch_locked = false;
};
