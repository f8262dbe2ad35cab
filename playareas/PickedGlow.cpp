// PickedGlow.cpp - the picked sticker's glow: fitted round the sticker, and turned with it, every frame.
#include "PickedGlow.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr const char* kImage = "sticker_glow.png";
// One slow breath: between three quarters and all of its light.
constexpr float kBreathSeconds = 1.6f;

}  // namespace

PickedGlow* PickedGlow::create() {
    auto* glow = makeAutoreleased<PickedGlow>();
    glow->setTexture(kImage);
    glow->setName("picked_glow");
    glow->setVisible(false);
    return glow;
}

void PickedGlow::onEnter() {
    Sprite::onEnter();
    scheduleUpdate();
}

void PickedGlow::onExit() {
    unscheduleUpdate();
    Sprite::onExit();
}

void PickedGlow::follow(Node* sticker) {
    sticker_ = RefPtr<Node>(sticker);
    clock_ = 0;
    fit();
}

void PickedGlow::update(float dt) {
    clock_ += dt;
    fit();
}

void PickedGlow::fit() {
    Node* s = sticker_.get();
    // A sticker that left the play area takes its glow with it.
    if (!s || s->getParent() != getParent() || !s->isVisible()) {
        setVisible(false);
        return;
    }
    // The sticker's own square as it stands now, sized and turned: the light goes round it and turns
    // with it, so it hugs a turned sticker's sides instead of the upright box round it.
    const Size own = s->getContentSize();
    const float side = std::max(own.width * std::fabs(s->getScaleX()), own.height * std::fabs(s->getScaleY()));
    const Rect box = s->getBoundingBox();   // its middle is the sticker's, whatever its turn
    setPosition(box.midX(), box.midY());
    setRotation(s->getRotation());
    setScale(side > 0 ? (side + 2 * kGap) / kInner : 0.0f);
    const float breath = 0.875f + 0.125f * std::cos(clock_ * 2 * 3.14159265f / kBreathSeconds);
    setOpacity(static_cast<uint8_t>(std::lround(255 * breath)));
    setVisible(true);
}
