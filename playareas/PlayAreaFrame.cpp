// PlayAreaFrame.cpp - the frame shared by the four salon steps.
//
//   build       base layer, listeners, background, next_button, finger, tray, sparkle, panel
//   touches     one touch of the event in the layer's space, traces, the step's hooks
//   lock        touch_listener off / on, "enableTouch"
//   next        reveal-and-pulse, tap rule, next step after 1 s
//   back key    level selection, fade of 0.7 s
//   call steps  changeImage / changeZOrder / changeTag with values bound at creation
#include "PlayAreaFrame.h"

#include <cstdio>

#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Audio.h"
#include "engine/core/Scene.h"
#include "engine/widgets/ParticleSystem.h"
#include "IdleHint.h"
#include "SettingPanel.h"

using namespace engine;

namespace {

constexpr const char* kTapSound = "tap button.mp3";
// "Repeat without end" as the pulses count it.
constexpr uint32_t kPulseForever = 4294967295u;

float times(double f, float s) { return static_cast<float>(f * static_cast<double>(s)); }

}  // namespace

std::string numberedFile(const char* pattern, int n) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}

// ---- build

bool PlayAreaFrame::initFrame(const PlayAreaStyle& style) {
    if (!Layer::init()) return false;
    style_ = style;

    if (style_.ownBackKey) {
        keypad_listener = addBackKeyListener(this);
        scheduleOnce([this] { enableKeypad(); }, 1.0f, "enableKeypad");
    }
    touch_listener = addTouchListener(this);

    background = addImage("PlayArea_bg.png", 384, 512, {0.5f, 0.5f}, 0, "background");
    next_button = addImage("Next_1.png", 707, 962, {0.5f, 0.5f}, style_.nextButtonZ, "next_button");
    next_button->setVisible(false);

    if (style_.nailColors) {
        for (int i = 0; i < 21; ++i) nail_colors[i] = kNailColors[i];
    }

    finger = addImage(numberedFile("PL_finger_%d.png", globals().selected_finger), 352, 129, {0.5f, 0.0f}, 0, "finger");
    return true;
}

Sprite* PlayAreaFrame::addImage(const std::string& file, float x, float y, Vec2 anchor, int z,
                                const std::string& name) {
    Sprite* sprite = Sprite::create(file);
    sprite->setName(name);
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(designPos(x, y));
    sprite->setScale(designScale());
    addChild(sprite, z);
    return sprite;
}

void PlayAreaFrame::addBottomPanel() {
    bottom_panel = addImage("PL1_panle.png", 384, 0, {0.5f, 0.0f}, 0, "bottom_panel");
}

Sprite* PlayAreaFrame::addPaintedNail() {
    // A colour outside the table (none is ever written) is drawn untinted.
    const int color = globals().selected_color >= 0 && globals().selected_color <= 20 ? globals().selected_color : 0;
    nail = addImage("PL2_Nail.png", 347, 406, {0.5f, 0.0f}, 0, "nail");
    nail->setColor(nail_colors[color]);
    return addImage(numberedFile("PL2_Texture_%d.png", globals().selected_texture), 347, 406, {0.5f, 0.0f}, 0, "nail_texture");
}

void PlayAreaFrame::addSparkle() {
    sparkle = addStoppedSparkle(this, 384, 512, 99);
}

void PlayAreaFrame::addSettingPanel() {
    // Above the step's own nodes (its tools, lists and buttons, and the layer itself), so that a
    // touch reaches the hint before the step's rules; under the effects (z 99) and the panels.
    idle_hint = IdleHint::create([this] { showHint(); });
    addChild(idle_hint, 98);
    setting_panel = SettingPanel::create();
    if (!setting_panel) return;
    setting_panel->setName("setting_panel");
    setting_panel->setPosition(designPos(-320, 450));
    addChild(setting_panel, 100);
}

// ---- touches

Vec2 PlayAreaFrame::pointOf(const std::vector<Touch*>& touches) {
    return touchPoint(this, touches, style_.firstTouch);
}

void PlayAreaFrame::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    touchBeganAt(pointOf(touches));
}

void PlayAreaFrame::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    Vec2 p = pointOf(touches);
    touchMovedAt(p);
    traceTouchMoved(p);
}

void PlayAreaFrame::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    Vec2 p = pointOf(touches);
    touchEndedAt(p);
    if (style_.traceTouchEnd) traceTouchEndedPlayArea(p);
}

// ---- back key

void PlayAreaFrame::onKeyReleased(KeyCode key, Event*) {
    if (!style_.ownBackKey || !isBackKey(key)) return;
    if (keypad_listener) keypad_listener->setEnabled(false);
    goOn(style_.scene, Move::backKey);
}

void PlayAreaFrame::enableKeypad() {
    if (keypad_listener) keypad_listener->setEnabled(true);
}

// ---- touch lock

void PlayAreaFrame::Set_TouchOff(float delay) {
    if (touch_listener) touch_listener->setEnabled(false);
    if (delay != 0.0f) scheduleOnce([this] { Set_TouchOn(); }, delay, "enableTouch");
}

void PlayAreaFrame::Set_TouchOn() {
    if (touch_listener) touch_listener->setEnabled(true);
}

void PlayAreaFrame::lockForGood() {
    if (style_.touchLockOperations) {
        Set_TouchOff(0.0f);
    } else if (touch_listener) {
        touch_listener->setEnabled(false);
    }
}

// ---- Next button

void PlayAreaFrame::revealNextButton(float delay) {
    const float s = designScale();
    Action* pulse = Sequence::create({ScaleTo::create(0.2f, times(1.1, s)), ScaleTo::create(0.2f, s)});
    next_button->runAction(
        Sequence::create({DelayTime::create(delay), Show::create(), Repeat::create(pulse, kPulseForever)}));
}

bool PlayAreaFrame::tapNextButton(Vec2 p) {
    if (!next_button) return false;
    if (!next_button->getBoundingBox().containsPoint(p) || next_button->getNumberOfRunningActions() != 1) return false;
    const float s = designScale();
    next_button->stopAllActions();
    playEffectOnce(kTapSound);
    next_button->runAction(Sequence::create({ScaleTo::create(0.3f, times(1.1, s)), ScaleTo::create(0.3f, s)}));
    lockForGood();
    scheduleMove(this, "home_Effect", 1.0f, [this] { home_Effect(); });
    return true;
}

// ---- call steps

void PlayAreaFrame::changeImage(Sprite* node, const std::string& file) {
    if (node) node->setTexture(file);
}

void PlayAreaFrame::changeZOrder(Node* node, int z) {
    if (node) node->setLocalZOrder(z);
}

void PlayAreaFrame::changeTag(Node* node, int tag) {
    if (node) node->setTag(tag);
}

CallFunc* PlayAreaFrame::callChangeImage(Sprite* node, const std::string& file) {
    return CallFunc::create([this, node, file] { changeImage(node, file); });
}

CallFunc* PlayAreaFrame::callChangeZOrder(Node* node, int z) {
    return CallFunc::create([this, node, z] { changeZOrder(node, z); });
}

CallFunc* PlayAreaFrame::callChangeTag(Node* node, int tag) {
    return CallFunc::create([this, node, tag] { changeTag(node, tag); });
}
