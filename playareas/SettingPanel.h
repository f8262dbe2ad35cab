// SettingPanel.h - the fold-out settings menu in the top-left corner of every salon step: a gear
// that is always there and, folded out to its right, back to level selection, the music switch and
// share a screenshot. The back key leads to the title screen. It is a child of a play area, never
// a scene of its own.
#pragma once

#include <string>

#include "engine/core/Events.h"
#include "engine/core/Layer.h"
#include "engine/widgets/Menu.h"

class SettingPanel : public engine::Layer {
public:
    // Button tags.
    static constexpr int kGearTag = 101;
    static constexpr int kLevelTag = 102;
    static constexpr int kMusicTag = 103;
    static constexpr int kShareTag = 104;
    // The screenshot handed to the share sheet, in the app's writable folder.
    static constexpr const char* kShareImage = "Saved_Image.png";

    static SettingPanel* create();
    bool init() override;

    // The back key: the title screen through a fade of 0.7 s.
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    void enableKeypad();   // keyboard switch on ("enableKeypad", 1 s after the build)
    // Buttons 2 to 4 take taps again / no more (the gear always does).
    void enablePanel();
    void disablePanel();
    // The callback of all four buttons, by tag.
    void settingAction(engine::MenuItemImage* button);
    // End of the share path: the engine's screen capture is done.
    void afterCaptured(bool succeeded, const std::string& path);
    // The jelly bounce of a pressed button.
    void jellyEffect(engine::MenuItemImage* button);
    // On to level selection, fade of 1 s ("navigationLevel", 0.5 s after the level button).
    void navigationLevel();

    engine::EventListenerKeyboard* keypadListener() const { return keypad_listener; }

    // Numbered 1..4 (entry 0 unused): 1 gear_button, 2 level_button, 3 music_button, 4 share_button.
    // Owned by panel_menu; each carries that name as its debug name.
    engine::MenuItemImage* panel_buttons[5] = {};
    engine::Menu* panel_menu = nullptr;
    // Buttons 2 to 4 are folded out (or folding out).
    bool panel_open = false;

private:
    void restartEnablePanel(float delay);
    void foldOut();
    void foldIn();
    void startShare(engine::MenuItemImage* button);
};
