// SettingPanel.cpp - the settings panel.
//
//   build          keyboard, the four buttons (three hidden and disabled) in one menu
//   gear           fold out / fold in, each button spaced by its own image width
//   level, music   level selection 0.5 s later; the game-wide music switch
//   share          hide the panel, full height, capture, then the host's share sheet
#include "SettingPanel.h"

#include "core/CommanBridge.h"
#include "core/GameApplication.h"
#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

using namespace engine;

namespace {

constexpr const char* kTapSound = "tap button.mp3";
constexpr const char* kMusicOnImage = "setting_3.png";
constexpr const char* kMusicOffImage = "Setting_3_off.png";
constexpr const char* kButtonNames[5] = {"", "gear_button", "level_button", "music_button", "share_button"};

void setButtonImage(MenuItemImage* b, const char* file) {
    b->setNormalImage(file);
    b->setPressedImage(file);
}

// Puts the running scene back to the banner's height after the capture's full-height frame.
void restoreBannerScale() {
    float ratio = engine::store().getFloat(store_keys::kAdScaleRatio);
    if (ratio < 1.0f) {
        if (Scene* running = engine::stage().scenes().getRunningScene()) running->setScaleY(ratio);
    }
}

}  // namespace

SettingPanel* SettingPanel::create() { return createLayer<SettingPanel>(); }

bool SettingPanel::init() {
    if (!Layer::init()) return false;

    scheduleOnce([this] { enableKeypad(); }, 1.0f, "enableKeypad");
    keypad_listener = addBackKeyListener(this);

    panel_open = false;

    const float s = designScale();
    for (int i = 1; i <= 4; ++i) {
        std::string file = "setting_" + std::to_string(i) + ".png";
        MenuItemImage* b = MenuItemImage::create(file, file, [this](MenuItemImage* item) { settingAction(item); });
        b->setName(kButtonNames[i]);
        b->setScale(s);
        b->setTag(100 + i);
        b->setPosition(designPos(384, 512));
        if (i > 1) {
            b->setVisible(false);
            b->setEnabled(false);
        }
        panel_buttons[i] = b;
    }

    // Share first, gear last: the gear is drawn above the three others while they are folded in.
    panel_menu = Menu::createWithArray({panel_buttons[4], panel_buttons[3], panel_buttons[2], panel_buttons[1]});
    panel_menu->setName("panel_menu");
    panel_menu->setPosition(0, 0);
    addChild(panel_menu);

    if (!globals().isMusicOn) setButtonImage(panel_buttons[3], kMusicOffImage);

    disablePanel();
    return true;
}

void SettingPanel::enableKeypad() { setKeyboardEnabled(true); }

void SettingPanel::onKeyReleased(KeyCode key, Event*) {
    if (!isBackKey(key)) return;
    setKeyboardEnabled(false);
    goOn(SceneId::SettingPanel, Move::backKey);
}

void SettingPanel::enablePanel() {
    for (int i = 2; i <= 4; ++i) panel_buttons[i]->setEnabled(true);
}

void SettingPanel::disablePanel() {
    for (int i = 2; i <= 4; ++i) panel_buttons[i]->setEnabled(false);
}

void SettingPanel::restartEnablePanel(float delay) {
    unschedule("enablePanel");
    scheduleOnce([this] { enablePanel(); }, delay, "enablePanel");
}

void SettingPanel::jellyEffect(MenuItemImage* button) {
    const float px = POSX(), py = POSY();
    button->runAction(Sequence::create({ScaleTo::create(0.1f, static_cast<float>(0.9 * px), py),
                                        ScaleTo::create(0.1f, px, static_cast<float>(0.9 * py)),
                                        ScaleTo::create(0.1f, designScale())}));
}

void SettingPanel::navigationLevel() { goOn(SceneId::SettingPanel, Move::navigationLevel); }

void SettingPanel::settingAction(MenuItemImage* button) {
    switch (button->getTag()) {
    case kGearTag:
        playEffectOnce(kTapSound);
        jellyEffect(button);
        if (panel_open) foldIn();
        else foldOut();
        break;

    case kLevelTag:
        playEffectOnce(kTapSound);
        ENGINE_TRACE("level");
        disablePanel();
        restartEnablePanel(0.3f);
        jellyEffect(button);
        scheduleMove(this, "navigationLevel", 0.5f, [this] { navigationLevel(); });
        break;

    case kMusicTag:
        ENGINE_TRACE("sound");
        jellyEffect(button);
        if (globals().isMusicOn) {
            // Only switching off clicks: switching on lets the music speak for itself.
            playEffectOnce(kTapSound);
            setButtonImage(button, kMusicOffImage);
            GameApplication::setMusicStatus(0.0f);
        } else {
            setButtonImage(button, kMusicOnImage);
            GameApplication::setMusicStatus(1.0f);
        }
        disablePanel();
        restartEnablePanel(0.3f);
        break;

    case kShareTag:
        if (!globals().isShareRunning) startShare(button);
        break;

    default:
        break;
    }
}

// Each of the three buttons moves 1.2 image widths per place to the right of where it stands now,
// so a fold-out that interrupts a fold-in starts from where the buttons stopped.
void SettingPanel::foldOut() {
    panel_open = true;
    disablePanel();
    restartEnablePanel(0.5f);
    for (int i = 1; i <= 3; ++i) {
        MenuItemImage* b = panel_buttons[i + 1];
        b->stopAllActions();
        b->setVisible(true);
        Vec2 at = b->getPosition();
        double w = b->getContentSize().width;
        double x = at.x + 1.2 * i * w * POSX();
        b->runAction(MoveTo::create(static_cast<float>(0.1 * i), {static_cast<float>(x), at.y}));
    }
}

void SettingPanel::foldIn() {
    panel_open = false;
    disablePanel();
    Vec2 gear = panel_buttons[1]->getPosition();
    for (int i = 1; i <= 3; ++i) {
        MenuItemImage* b = panel_buttons[i + 1];
        b->stopAllActions();
        b->runAction(Sequence::create({MoveTo::create(static_cast<float>(0.1 * i), gear), Hide::create()}));
    }
}

void SettingPanel::startShare(MenuItemImage* button) {
    playEffectOnce(kTapSound);
    jellyEffect(button);
    disablePanel();
    restartEnablePanel(0.3f);
    CommanBridge::getInstance()->showLoadingBar();
    ENGINE_TRACE("share");

    // The picture shows the play area alone, at full height even under a banner.
    setVisible(false);
    if (Scene* running = engine::stage().scenes().getRunningScene()) running->setScaleY(1.0f);

    // Set before the capture is asked for, so that a capture that reports back at once finds it.
    globals().isShareRunning = true;
    // The panel is kept alive until the capture reports back, whatever happens to the scene.
    RefPtr<SettingPanel> self(this);
    engine::stage().captureScreen([self](bool ok, const std::string& path) { self->afterCaptured(ok, path); },
                                  kShareImage);
}

void SettingPanel::afterCaptured(bool succeeded, const std::string& path) {
    if (succeeded) {
        ENGINE_TRACE(" screen shot%s", path.c_str());
        CommanBridge::getInstance()->openShareSheet(path);
    } else {
        // No picture, no share sheet: nothing will report this share done, so it ends here.
        globals().isShareRunning = false;
    }
    restoreBannerScale();
    setVisible(true);
}
