// Main_Screen.cpp - the title screen.
//
//   build          music, listeners, the nodes, the controls hidden off screen, timers
//   first_effect   the entrance (2 s after the build) and the title's hop
//   touches        the music switch, play, more apps, the title, in that order
//   back key       the exit dialog
#include "Main_Screen.h"

#include "core/CommanBridge.h"
#include "core/GameApplication.h"
#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/HostActivity.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Audio.h"
#include "engine/core/Platform.h"
#include "engine/widgets/ParticleSystem.h"

using namespace engine;

namespace {

constexpr const char* kTapSound = "tap button.mp3";
constexpr const char* kSparkleSound = "particle_sparkle.mp3";
constexpr const char* kTitleJingle = "title.mp3";
constexpr const char* kMusicOnImage = "sounodn1.png";
constexpr const char* kMusicOffImage = "soundof1.png";

// A full-screen image or a button: placed in design space, scaled (POSX, POSY).
Sprite* addScreenSprite(Layer* layer, const char* file, const char* name, float x, float y) {
    Sprite* s = Sprite::create(file);
    s->setName(name);
    s->setPosition(designPos(x, y));
    s->setScale(POSX(), POSY());
    layer->addChild(s);
    return s;
}

}  // namespace

Main_Screen* Main_Screen::create() { return createLayer<Main_Screen>(); }

engine::Scene* Main_Screen::createScene() { return createSceneWith<Main_Screen>(); }

bool Main_Screen::init() {
    if (!Layer::init()) return false;

    engine::audio().stopAllEffects();
    // Asked to play again at every visit; the music switch only sets its volume.
    engine::audio().playBackgroundMusic("bg_sound.mp3", true);

    addTouchListener(this);
    scheduleOnce([this] { enableKeypad(); }, 1.0f, "enableKeypad");
    keypad_listener = addBackKeyListener(this);

    background = addScreenSprite(this, "main_background.png", "background", 384, 512);

    model = Sprite::create("model_1.png");
    model->setName("model");
    model->setAnchorPoint({0, 0});
    model->setPosition(designPos(0, 0));
    model->setScale(POSX(), POSY());
    addChild(model);
    model->runAction(RepeatForever::create(Animate::create({"model_1.png", "model_2.png"}, 0.5f)));

    // The title waits above the screen until the entrance.
    title = addScreenSprite(this, "main_title1.png", "title", 435, 1925);
    title->runAction(RepeatForever::create(Animate::create({"main_title1.png", "main_title2.png"}, 1.0f)));

    more_button = addScreenSprite(this, "moreapp1.png", "more_button", 694, 430);

    sound_button = addScreenSprite(this, kMusicOnImage, "sound_button", 480, 408);
    sound_button->setTexture(globals().isMusicOn ? kMusicOnImage : kMusicOffImage);

    play_button = addScreenSprite(this, "play1.png", "play_button", 591, 294);
    Sprite* overlay = Sprite::create("play2.png");
    overlay->setName("play_button_overlay");
    overlay->setPosition({96, 96});   // in the button's own units
    play_button->addChild(overlay);
    overlay->runAction(RepeatForever::create(Animate::create({"play2.png", "play3.png"}, 0.5f)));

    // The three controls hide off screen until the entrance: play below, more apps to the right,
    // the music switch to the left. They move there now, not at the first step of the actions: the
    // splash hands over without a fade, so the screen's first frame is seen.
    play_button->setPosition(play_button->getPosition() + Vec2{0, -1000 * POSY()});
    more_button->setPosition(more_button->getPosition() + Vec2{500 * POSX(), 0});
    sound_button->setPosition(sound_button->getPosition() + Vec2{-500 * POSX(), 0});

    sparkle = addStoppedSparkle(this, 365, 555, 100);
    if (sparkle) sparkle->setGlobalZOrder(100);

    scheduleOnce([this] { first_effect(); }, 2.0f, "first_effect");
    return true;
}

void Main_Screen::first_effect() {
    title->runAction(MoveTo::create(0.5f, designPos(455, 866)));
    play_button->runAction(MoveBy::create(0.5f, {0, 1000 * POSY()}));
    more_button->runAction(MoveBy::create(0.5f, {-500 * POSX(), 0}));
    sound_button->runAction(MoveBy::create(0.5f, {500 * POSX(), 0}));
    // A little hop every 1.4 s, on the spot (height in design units).
    title->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(1.0f), JumpBy::create(0.4f, {0, 0}, 10, 1)})));
    scheduleOnce([this] { title_Sound(); }, 1.0f, "title_Sound");
}

void Main_Screen::title_Sound() { playEffectOnce(kTitleJingle); }

void Main_Screen::touch_true() { touch_locked = false; }

void Main_Screen::openLink() {
    // The address is the host's: a release points it at its own page; none configured opens nothing.
    const std::string& url = Host::links().moreApps;
    if (!url.empty()) engine::platform().openUrl(url);
}

void Main_Screen::home_Effect() { goOn(SceneId::Main_Screen, Move::home_Effect); }

void Main_Screen::enableKeypad() { setKeyboardEnabled(true); }

void Main_Screen::onKeyReleased(KeyCode key, Event*) {
    if (!isBackKey(key)) return;
    CommanBridge::getInstance()->showExitDialog();
    // Further back presses are ignored until the keyboard comes back a second later.
    setKeyboardEnabled(false);
    scheduleOnce([this] { enableKeypad(); }, 1.0f, "enableKeypad");
}

void Main_Screen::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touch_locked) return;
    Vec2 p = touchPoint(this, touches);

    if (sound_button->getBoundingBox().containsPoint(p)) {
        touch_locked = true;
        playEffectOnce(kTapSound);
        scheduleOnce([this] { touch_true(); }, 0.8f, "touch_true");
        if (!globals().isMusicOn) {
            sound_button->setTexture(kMusicOnImage);
            GameApplication::setMusicStatus(1.0f);
        } else {
            sound_button->setTexture(kMusicOffImage);
            GameApplication::setMusicStatus(0.0f);
        }
        sound_button->runAction(pressPulse());
    } else if (play_button->getBoundingBox().containsPoint(p)) {
        // Stays locked: the screen leaves 0.8 s later.
        touch_locked = true;
        playEffectOnce(kSparkleSound);
        if (sparkle) {
            sparkle->setPosition(play_button->getPosition());
            sparkle->resetSystem();
        }
        scheduleMove(this, "home_Effect", 0.8f, [this] { home_Effect(); });
        play_button->runAction(pressPulse());
    } else if (more_button->getBoundingBox().containsPoint(p)) {
        touch_locked = true;
        scheduleOnce([this] { touch_true(); }, 1.0f, "touch_true");
        playEffectOnce(kTapSound);
        scheduleOnce([this] { openLink(); }, 0.4f, "openLink");
        more_button->runAction(pressPulse());
    } else if (title->getBoundingBox().containsPoint(p)) {
        touch_locked = true;
        scheduleOnce([this] { touch_true(); }, 1.0f, "touch_true");
        playEffectOnce(kTitleJingle);
        title->runAction(pressPulse());
    }
}

void Main_Screen::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    Vec2 p = touchPoint(this, touches);
    if (dragged_item) dragged_item->setPosition(p);
    traceTouchMoved(p);
}

void Main_Screen::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    traceTouchEndedScreen(touchPoint(this, touches));
}
