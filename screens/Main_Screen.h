// Main_Screen.h - the title screen: background music, the animated model and title, and three
// controls that slide in two seconds after the build (play, the music switch, more apps).
// Tapping the title plays its jingle again; the back key asks the host for its exit dialog.
#pragma once

#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

namespace engine {
class ParticleSystem;
}

class Main_Screen : public engine::Layer {
public:
    static Main_Screen* create();
    static engine::Scene* createScene();
    bool init() override;

    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    // The back key: the host's exit dialog, then the keyboard rests for a second.
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    // Timer targets, each under the key of its own name.
    void enableKeypad();   // keyboard switch on
    void first_effect();   // the entrance of the title and the three controls
    void title_Sound();    // the title jingle
    void touch_true();     // touches work again
    void openLink();       // the makers' page: the host's more-apps link (HostLinks)
    void home_Effect();    // on to level selection, fade of 1 s

    // The keyboard-listener slot, for inspection.
    engine::EventListenerKeyboard* keypadListener() const { return keypad_listener; }

    // Nodes (owned by the node tree; each carries its member name as its debug name).
    engine::Sprite* background = nullptr;
    engine::Sprite* model = nullptr;
    engine::Sprite* title = nullptr;
    engine::Sprite* more_button = nullptr;
    engine::Sprite* sound_button = nullptr;
    engine::Sprite* play_button = nullptr;
    engine::ParticleSystem* sparkle = nullptr;
    // Follows a moving touch when set; the title screen never sets it.
    engine::Node* dragged_item = nullptr;
    // A control was hit: new touches are ignored until touch_true.
    bool touch_locked = false;
};
