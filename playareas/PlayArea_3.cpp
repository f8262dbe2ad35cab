// PlayArea_3.cpp - drying.
//
//   build        frame (Next at z-order 10, nail colours), painted nail, tray and towels, dryer and button
//   touch began  Next, else a press on the idle dryer button: a 6 s run with its hum, the Next
//                reveal once
//   hint         until the first press, the dryer's button pulses
//   exit         the hum stops with the scene
#include "PlayArea_3.h"

#include "core/CommanBridge.h"
#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Audio.h"
#include "IdleHint.h"

using namespace engine;

namespace {

constexpr PlayAreaStyle kStyle{.scene = SceneId::PlayArea_3, .nextButtonZ = 10, .nailColors = true};

constexpr const char* kDryerOff = "PL3_nail_dryer_off.png";
constexpr const char* kDryerOn = "PL3_nail_dryer_onn.png";
constexpr const char* kHumSound = "dryer_hum.mp3";

}  // namespace

PlayArea_3* PlayArea_3::create() { return createLayer<PlayArea_3>(); }

Scene* PlayArea_3::createScene() { return createSceneWith<PlayArea_3>(); }

bool PlayArea_3::init() {
    if (!initFrame(kStyle)) return false;

    nail_texture = addPaintedNail();

    addBottomPanel();
    // Folded towels on the tray, under the hand: nothing in this step touches them.
    towel = addImage("PL3_towel.png", 384, 112, {0.5f, 0.5f}, 0, "towel");

    dryer = addImage(kDryerOff, 384, 1024, {0.5f, 1.0f}, 0, "dryer");
    dryer_button = addImage("PL3_button.png", 386, 713, {0.5f, 0.5f}, 0, "dryer_button");

    addSettingPanel();
    return true;
}

void PlayArea_3::home_Effect() {
    goOn(SceneId::PlayArea_3, Move::home_Effect);
    CommanBridge::getInstance()->showFullAd();
}

void PlayArea_3::touchBeganAt(Vec2 p) {
    if (tapNextButton(p)) return;
    if (!dryer_button->getBoundingBox().containsPoint(p) || dryer_button->getNumberOfRunningActions() != 0) return;

    playEffectOnce("tap button.mp3");
    // The hum loops from the press until the dryer switches off (or the scene goes).
    hum_sound = engine::audio().playEffect(kHumSound, true, 1.0f, 0.0f, 1.0f);
    dryer_button->runAction(Sequence::create({callChangeImage(dryer, kDryerOn), RotateTo::create(1.0f, 90.0f),
                                              RotateTo::create(5.0f, 0.0f), callChangeImage(dryer, kDryerOff),
                                              CallFunc::create([this] { stopHum(); })}));
    if (next_button->getNumberOfRunningActions() == 0) revealNextButton(6.0f);
}

void PlayArea_3::showHint() {
    // The Next button's reveal starts with the first press.
    const bool pressed = next_button->isVisible() || next_button->getNumberOfRunningActions() != 0;
    if (!pressed && idle_hint) idle_hint->pulse(dryer_button);
}

void PlayArea_3::stopHum() {
    if (hum_sound == 0) return;
    engine::audio().stopEffect(hum_sound);
    hum_sound = 0;
}

void PlayArea_3::onExit() {
    stopHum();
    PlayAreaFrame::onExit();
}
