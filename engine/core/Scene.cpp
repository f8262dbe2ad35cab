// Scene.cpp - scenes and the fade through black.
#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/DrawList.h"
#include "engine/core/Stage.h"

namespace engine {

// The anchor point and the position name the same spot, the middle of the top edge. An unscaled
// scene therefore has its lower-left corner at the origin and fills the design area.
bool Scene::init() {
    if (!Node::init()) return false;
    const Size ds = engine::stage().getDesignSize();
    setContentSize(ds);
    setAnchorPoint({0.5f, 1.0f});
    setPosition(ds.width / 2, ds.height);
    return true;
}

void Scene::adjustChildContext(DrawContext& ctx, const AffineTransform& world) const {
    const Size ds = engine::stage().getDesignSize();
    const Rect own = world.applyToRect(Rect(0, 0, getContentSize().width, getContentSize().height));
    // A scene that covers the whole screen needs no clip (and its draw commands stay unclipped).
    constexpr float kSlack = 0.01f;
    // The early return leaves ctx as it came in, so a clip inherited from a parent still applies
    // to the children. The slack absorbs float rounding in the transformed edges.
    if (own.minX() <= kSlack && own.minY() <= kSlack && own.maxX() >= ds.width - kSlack &&
        own.maxY() >= ds.height - kSlack)
        return;
    Rect clip = own;
    if (ctx.clipped) {
        // Intersects with the inherited clip, so nesting can only shrink the visible area. When
        // the two do not meet, say x ranges 0..100 and 150..200, x1 - x0 is -50 and the max()
        // turns it into a zero width.
        const float x0 = std::max(clip.minX(), ctx.clip.minX()), y0 = std::max(clip.minY(), ctx.clip.minY());
        const float x1 = std::min(clip.maxX(), ctx.clip.maxX()), y1 = std::min(clip.maxY(), ctx.clip.maxY());
        clip = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    ctx.clip = clip;
    ctx.clipped = true;
}

TransitionFade* TransitionFade::create(float duration, Scene* outgoing, Scene* incoming) {
    return makeAutoreleasedWith<TransitionFade>(&TransitionFade::initWith, duration, outgoing, incoming);
}

bool TransitionFade::initWith(float duration, Scene* outgoing, Scene* incoming) {
    // A missing incoming scene fails here, before anything is retained. A missing outgoing scene
    // is accepted, which is why the other methods test outgoing_ for null.
    if (!Scene::init() || !incoming) return false;
    duration_ = duration > 0 ? duration : 0;
    outgoing_ = outgoing;
    incoming_ = incoming;
    if (outgoing_) outgoing_->retain();
    incoming_->retain();
    return true;
}

TransitionFade::~TransitionFade() {
    if (outgoing_) outgoing_->release();
    if (incoming_) incoming_->release();
}

bool TransitionFade::advance(float dt) {
    if (finished_) return true;
    elapsedExact_ += dt;
    elapsed_ = static_cast<float>(elapsedExact_);
    // The sum is kept in double and compared with a small tolerance, so a total that rounding left
    // just short of the duration still ends the fade on this step.
    if (elapsedExact_ + 1e-6 >= duration_) {
        finished_ = true;
        elapsed_ = duration_;
    }
    return finished_;
}

uint8_t TransitionFade::blackness() const {
    if (duration_ <= 0) return 0;
    const double t = std::clamp(elapsedExact_ / duration_, 0.0, 1.0);
    const double v = t < 0.5 ? t * 2.0 : (1.0 - t) * 2.0;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    // The outgoing scene is normally running already; the test keeps it from being entered twice.
    if (outgoing_ && !outgoing_->isRunning()) outgoing_->onEnter();
    if (incoming_ && !incoming_->isRunning()) incoming_->onEnter();
}

void TransitionFade::onExit() {
    Scene::onExit();
    if (outgoing_ && outgoing_->isRunning()) outgoing_->onExit();
    // Once the fade is over the incoming scene takes over and keeps running.
    if (!finished_ && incoming_ && incoming_->isRunning()) incoming_->onExit();
}

void TransitionFade::describe(nlohmann::json& out) const {
    out["fade"] = {{"duration", duration_}, {"elapsed", elapsed_}, {"blackness", blackness()}};
    out["outgoing"] = outgoing_ ? nlohmann::json(outgoing_->typeName()) : nlohmann::json(nullptr);
    out["incoming"] = incoming_ ? nlohmann::json(incoming_->typeName()) : nlohmann::json(nullptr);
}

}  // namespace engine
