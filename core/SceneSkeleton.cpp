// The scene skeleton shared by every screen: scale factors, listeners, touch reading, the press
// pulse, scene replacement and the banner squeeze of incoming scenes.
#include "core/SceneSkeleton.h"

#include "core/GameContext.h"
#include "core/Globals.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "engine/widgets/ParticleSystem.h"

// Screen units per design unit across: 768 design units wide in portrait, 1024 otherwise, a square
// screen included. A 1536 x 2048 screen gives 2. Until launch sets screenSize it is 0 x 0 and the
// result is 0.
float POSX() {
    float w = globals().screenSize.width, h = globals().screenSize.height;
    return w < h ? w / 768.0f : w / 1024.0f;
}

float POSY() {
    float w = globals().screenSize.width, h = globals().screenSize.height;
    return w < h ? h / 1024.0f : h / 768.0f;
}

// One factor for both axes, so art keeps its proportions: at 768 x 1280 POSX is 1 and POSY 1.25,
// giving 1.125.
float designScale() { return (POSX() + POSY()) / 2.0f; }

engine::Vec2 designPos(float x, float y) { return {POSX() * x, POSY() * y}; }

void playEffectOnce(const std::string& file) { engine::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

namespace {

AskedMove& latestAskedMove() { return GameContext::current().askedMove; }

// Tags the action of the banner's squeeze on a scene.
constexpr int kBannerSqueezeTag = 0x5a11;

}  // namespace

void replaceScene(engine::Scene* next, float fadeSeconds) {
    if (!next) return;
    // Withdraws a move still waiting in scheduleMove: its timer may fire, but no longer finds its
    // owner and key here. A null scene returns earlier and leaves that move standing.
    latestAskedMove() = {};
    // Negative means no transition at all; 0 still takes the fade overload.
    if (fadeSeconds < 0)
        engine::stage().scenes().replaceScene(next);
    else
        engine::stage().scenes().replaceScene(next, fadeSeconds);
}

void scheduleMove(engine::Node* owner, const std::string& key, float delay, std::function<void()> move) {
    if (!owner) return;
    // The latest request wins. If "a" is asked for with 0.5 s and then "b" with 0.2 s, the timer
    // of "a" finds "b" recorded and does nothing.
    latestAskedMove() = {owner, key};
    owner->scheduleOnce(
        [owner, key, move = std::move(move)] {
            // A reference to the live record, which move() may clear through replaceScene, so it
            // is compared before the move and not read after it.
            const AskedMove& latest = latestAskedMove();
            if (latest.owner != owner || latest.key != key) return;
            // The scene this control belongs to is being left already (a move made without asking).
            engine::Scene* mine = owner->getScene();
            // An owner outside any scene has nothing to compare, and its move goes ahead.
            if (mine && engine::stage().scenes().getTargetScene() != mine) return;
            if (move) move();
        },
        delay, key);
}

// Shrinks to 0.9 of the design scale and back in 0.4 s. It ends at designScale(), not at the
// node's earlier scale, so it suits nodes that rest at that scale.
engine::Action* pressPulse() {
    float s = designScale();
    auto pressed = static_cast<float>(0.9 * static_cast<double>(s));
    return engine::Sequence::create({engine::ScaleTo::create(0.2f, pressed), engine::ScaleTo::create(0.2f, s)});
}

engine::Vec2 touchPoint(engine::Layer* layer, const std::vector<engine::Touch*>& touches, bool first) {
    // The default point returned here does not say that there was no touch; a caller that needs to
    // know must test the list itself.
    if (touches.empty() || !layer) return {};
    engine::Touch* t = first ? touches.front() : touches.back();
    engine::Vec2 gl = engine::stage().convertToGL(t->getLocationInView());
    return layer->convertToNodeSpace(gl);
}

// Forwards every released key, so the layer has to pick out the back key itself. The listener
// holds a plain pointer to the layer, which must outlive it.
engine::EventListenerKeyboard* addBackKeyListener(engine::Layer* layer) {
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyReleased = [layer](engine::KeyCode key, engine::Event* event) { layer->onKeyReleased(key, event); };
    engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(listener, layer);
    return listener;
}

engine::EventListenerTouchAllAtOnce* addTouchListener(engine::Layer* layer) {
    auto* listener = engine::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [layer](const std::vector<engine::Touch*>& t, engine::Event* e) {
        layer->onTouchesBegan(t, e);
    };
    listener->onTouchesMoved = [layer](const std::vector<engine::Touch*>& t, engine::Event* e) {
        layer->onTouchesMoved(t, e);
    };
    listener->onTouchesEnded = [layer](const std::vector<engine::Touch*>& t, engine::Event* e) {
        layer->onTouchesEnded(t, e);
    };
    engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(listener, layer);
    return listener;
}

// The three traces differ only in layout; the numbers are printed as passed in, rounded to whole
// units and not divided by POSX or POSY.
void traceTouchMoved(engine::Vec2 p) { ENGINE_TRACE("x=%3.0f,y=%3.0f", p.x, p.y); }

void traceTouchEndedScreen(engine::Vec2 p) { ENGINE_TRACE("Vec2(POSX*%3.0f,POSY*%3.0f)", p.x, p.y); }

void traceTouchEndedPlayArea(engine::Vec2 p) { ENGINE_TRACE("Vec2(%3.0f*POSX, %3.0f*POSY)", p.x, p.y); }

void installBannerSqueeze() {
    engine::stage().scenes().setReplaceHook([](engine::Scene* incoming) {
        if (!incoming) return;
        // A missing or broken value (0 or below) would flatten the scene out of sight: only a real
        // banner ratio squeezes.
        float ratio = engine::store().getFloat(store_keys::kAdScaleRatio);
        // Written as a negation so that NaN, which fails both comparisons, is refused too. A ratio
        // of 1 needs no squeeze.
        if (!(ratio > 0.0f && ratio < 1.0f)) return;
        auto squeeze = [ratio](engine::Scene* scene) {
            // A scene whose tagged squeeze is still running is left to that action, which sets the
            // scale itself.
            if (scene && !scene->getActionByTag(kBannerSqueezeTag)) scene->setScaleY(ratio);
        };
        squeeze(incoming);
        // The fade scene itself is not drawn, the scenes it shows are: the one coming in takes the
        // ratio now, not when the fade is over.
        if (auto* fade = dynamic_cast<engine::TransitionFade*>(incoming)) squeeze(fade->incoming());
    });
}

void runBannerSqueeze(engine::Scene* scene, float ratio, float seconds) {
    if (!scene) return;
    // Two squeezes at once would both write the scale, so the newer replaces the older and starts
    // from the height reached. A ratio of 1 brings back full height.
    if (engine::Action* running = scene->getActionByTag(kBannerSqueezeTag)) scene->stopAction(running);
    engine::Action* squeeze = engine::ScaleTo::create(seconds, 1.0f, ratio);
    squeeze->setTag(kBannerSqueezeTag);
    scene->runAction(squeeze);
}

engine::ParticleSystem* addStoppedSparkle(engine::Node* parent, float x, float y, int z) {
    engine::ParticleSystem* sparkle = engine::ParticleSystem::create("New_Event_Complete.plist");
    // Callers must expect null when the particle file gives no system.
    if (!sparkle) return nullptr;
    sparkle->setName("sparkle");
    sparkle->setPosition(designPos(x, y));
    sparkle->setScale(designScale());
    parent->addChild(sparkle, z);
    // Added to the parent but stopped, so it stays quiet until the caller starts it.
    sparkle->stopSystem();
    return sparkle;
}
