// Level_Screen.cpp - level selection.
//
//   build      listeners, the interstitial request, the thumbnails' slide-in (each with its hand's
//              latest finished nail), home, sparkle
//   touches    home first, else every thumbnail under the point
//   back key   the title screen
#include "Level_Screen.h"

#include <string>

#include "core/CommanBridge.h"
#include "core/Globals.h"
#include "core/NailGallery.h"
#include "core/NailPortrait.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Audio.h"
#include "engine/widgets/ParticleSystem.h"

using namespace engine;

namespace {

constexpr const char* kTapSound = "tap button.mp3";
constexpr const char* kSparkleSound = "particle_sparkle.mp3";

// The frame of a finished nail on a card, in the card's own units (300 x 380, origin bottom left):
// in its upper right corner, beside the finger. The nail is drawn at a little under a quarter of its
// size.
constexpr const char* kFrameImage = "LevelScreen_frame.png";
constexpr engine::Vec2 kFramePlace{242, 286};
constexpr float kCardNailScale = 0.23f;

// The frame, with the nail drawn again from its design in it, as a child of the card.
Sprite* addCardNail(Sprite* card, const NailDesign& design, int n) {
    Sprite* frame = Sprite::create(kFrameImage);
    frame->setName("card_nails[" + std::to_string(n) + "]");
    frame->setPosition(kFramePlace);
    card->addChild(frame, 1);
    engine::Node* nail = makeNailPortrait(design);
    const Size f = frame->getContentSize();
    nail->setPosition(f.width / 2, f.height / 2);
    nail->setScale(kCardNailScale);
    frame->addChild(nail);
    return frame;
}

}  // namespace

Level_Screen* Level_Screen::create() { return createLayer<Level_Screen>(); }

engine::Scene* Level_Screen::createScene() { return createSceneWith<Level_Screen>(); }

bool Level_Screen::init() {
    if (!Layer::init()) return false;

    engine::audio().stopAllEffects();
    addTouchListener(this);
    scheduleOnce([this] { enableKeypad(); }, 1.0f, "enableKeypad");
    // One interstitial request at every arrival, however the player came here.
    CommanBridge::getInstance()->showFullAd();
    keypad_listener = addBackKeyListener(this);

    background = Sprite::create("LevelScreen_BG.png");
    background->setName("background");
    background->setPosition(designPos(384, 512));
    background->setScale(POSX(), POSY());
    addChild(background);

    thumbnail_pos[1] = designPos(220, 729);
    thumbnail_pos[2] = designPos(582, 686);
    thumbnail_pos[3] = designPos(183, 282);
    thumbnail_pos[4] = designPos(540, 252);
    for (int n = 1; n <= 4; ++n) {
        Sprite* t = Sprite::create("LevelScreen_" + std::to_string(n) + ".png");
        t->setName("thumbnails[" + std::to_string(n) + "]");
        t->setScale(designScale());
        t->setPosition(thumbnail_pos[n]);
        addChild(t);
        // The left-hand column comes in from the right, the right-hand one from the left.
        float away = (n % 2 == 1 ? 1000.0f : -1000.0f) * POSX();
        t->runAction(Sequence::create({MoveBy::create(0, {away, 0}), MoveBy::create(1.0f, {-away, 0})}));
        t->setOpacity(255);
        thumbnails[n] = t;
        if (const NailDesign* finished = nailGallery().latest(n)) card_nails[n] = addCardNail(t, *finished, n);
    }

    home_button = Sprite::create("Home.png");
    home_button->setName("home_button");
    home_button->setPosition(designPos(63, 964));
    home_button->setScale(POSX(), POSY());
    addChild(home_button);

    sparkle = addStoppedSparkle(this, 365, 555, 100);
    if (sparkle) sparkle->setGlobalZOrder(100);
    return true;
}

void Level_Screen::enableKeypad() { setKeyboardEnabled(true); }

void Level_Screen::home_Effect() { goOn(SceneId::Level_Screen, Move::home_Effect); }

void Level_Screen::title_Sound() { goOn(SceneId::Level_Screen, Move::title_Sound); }

void Level_Screen::onKeyReleased(KeyCode key, Event*) {
    if (!isBackKey(key)) return;
    if (keypad_listener) keypad_listener->setEnabled(false);
    goOn(SceneId::Level_Screen, Move::backKey);
}

void Level_Screen::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touch_locked) return;
    Vec2 p = touchPoint(this, touches);

    if (home_button->getBoundingBox().containsPoint(p) && home_button->getNumberOfRunningActions() == 0 &&
        home_button->getOpacity() == 255) {
        touch_locked = true;
        playEffectOnce(kTapSound);
        scheduleMove(this, "home_Effect", 0.8f, [this] { home_Effect(); });
        home_button->runAction(pressPulse());
        return;
    }

    // A sliding thumbnail is hit where it is now. Every thumbnail under the point reacts.
    for (int n = 1; n <= 4; ++n) {
        Sprite* t = thumbnails[n];
        if (!t->getBoundingBox().containsPoint(p) || t->getOpacity() != 255) continue;
        touch_locked = true;
        t->runAction(pressPulse());
        globals().selected_finger = n;
        playEffectOnce(kSparkleSound);
        if (sparkle) {
            sparkle->setPosition(t->getPosition());
            sparkle->resetSystem();
        }
        playEffectOnce(kTapSound);
        scheduleMove(this, "GoLevel", 0.8f, [this] { title_Sound(); });
    }
}

void Level_Screen::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    Vec2 p = touchPoint(this, touches);
    if (dragged_item) dragged_item->setPosition(p);
    traceTouchMoved(p);
}

void Level_Screen::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    traceTouchEndedScreen(touchPoint(this, touches));
}
