// ProgressTimer.cpp - the bar-type progress node and the progress actions.
//
// Along each axis the shown fraction is f = 1 - rate * (1 - p) (rate 0: the whole axis; rate 1:
// the fraction p), and the shown span starts at midpoint * (1 - f): midpoint 0 keeps it against
// the low edge (left, bottom), 1 against the high edge (right, top), 0.5 centres it.
#include "engine/widgets/ProgressTimer.h"

#include <algorithm>
#include <new>

#include <nlohmann/json.hpp>

#include "engine/core/DrawList.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Sprite.h"

namespace engine {

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return makeAutoreleasedWith<ProgressTimer>(&ProgressTimer::initWithSprite, sprite);
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    setSprite(sprite);
    return true;
}

ProgressTimer::~ProgressTimer() {
    if (sprite_) sprite_->release();
}

void ProgressTimer::setPercentage(float p) {
    // The negated test is true for NaN, which fails every comparison, so -5 and NaN both become 0;
    // 130 becomes 100 on the next line.
    if (!(p >= 0.0f)) p = 0.0f;   // NaN too
    percentage_ = std::min(p, 100.0f);
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == sprite_) return;
    // Retained before the old sprite is released, so the bar already holds the new one whatever
    // that release destroys.
    if (sprite) sprite->retain();
    if (sprite_) sprite_->release();
    sprite_ = sprite;
    // The content size is taken from the image at this moment only; setting the same sprite again
    // returns early and does not read it anew.
    const Image* img = sprite_ ? sprite_->getImage() : nullptr;
    setContentSize(img ? Size(static_cast<float>(img->width), static_cast<float>(img->height)) : Size());
}

Rect ProgressTimer::shownRect() const {
    const Image* img = sprite_ ? sprite_->getImage() : nullptr;
    if (!img || !img->valid()) return {};
    const float w = static_cast<float>(img->width), h = static_cast<float>(img->height);
    const float p = percentage_ / 100.0f;
    // Works out one axis. With rate 1, mid 0.5, p 0.25 and length 200, f is 0.25, so size is 50
    // and start is 0.5 * 0.75 * 200 = 75: the middle 75..125 shows.
    auto span = [p](float rate, float mid, float length, float& start, float& size) {
        // The setters store any value, so the limits are applied here; with both in 0..1 the span
        // cannot leave 0..length.
        rate = std::clamp(rate, 0.0f, 1.0f);
        mid = std::clamp(mid, 0.0f, 1.0f);
        float f = 1.0f - rate * (1.0f - p);
        size = f * length;
        start = mid * (1.0f - f) * length;
    };
    float x0, fw, y0, fh;
    span(rate_.x, midpoint_.x, w, x0, fw);
    span(rate_.y, midpoint_.y, h, y0, fh);
    return {x0, y0, fw, fh};
}

void ProgressTimer::draw(DrawList& list, const AffineTransform& world, const DrawContext& ctx) {
    Rect r = shownRect();
    // Also stands in for a null check: without a valid image the rect is empty, so sprite_ is set
    // past this point.
    if (r.size.width <= 0 || r.size.height <= 0) return;
    DrawCommand cmd;
    cmd.image = sprite_->getImage();
    // The shown part sits where it is in the whole image: the content size is the image's size.
    cmd.transform = world * AffineTransform::translation(r.origin.x, r.origin.y);
    cmd.source = r;
    // Tint and opacity are the bar's own; the sprite supplies just the image.
    Color3B c = getColor();
    cmd.color = Color4B{c.r, c.g, c.b, getOpacity()};
    cmd.clipped = ctx.clipped;
    cmd.clip = ctx.clip;
    cmd.globalZ = getGlobalZOrder();
    list.add(cmd);
}

void ProgressTimer::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["percent"] = percentage_;
    if (sprite_ && !sprite_->getFile().empty()) out["image"] = sprite_->getFile();
    else out["image"] = nullptr;
    out["midpoint"] = {midpoint_.x, midpoint_.y};
    out["rate"] = {rate_.x, rate_.y};
}

// ---- actions

namespace {

// Gives nullptr for a node of another type, which makes the progress actions do nothing on it.
ProgressTimer* asBar(Node* n) { return dynamic_cast<ProgressTimer*>(n); }

}  // namespace

ProgressTo* ProgressTo::create(float duration, float percent) {
    return makeAutoreleasedWith<ProgressTo>(&ProgressTo::initWith, duration, percent);
}

bool ProgressTo::initWith(float duration, float percent) {
    to_ = percent;
    return initWithDuration(duration);
}

void ProgressTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    ProgressTimer* bar = asBar(t);
    // Read at the start and not at creation, so an action run after another goes on from where
    // that one left the bar.
    from_ = bar ? bar->getPercentage() : 0.0f;
}

void ProgressTo::update(float t) {
    // Linear: from 20 to 80, t = 0.25 gives 35. The goal is not limited itself, but setPercentage
    // clamps each result, so going from 0 to 150 fills the bar at t = 2/3.
    if (ProgressTimer* bar = asBar(target_)) bar->setPercentage(from_ + (to_ - from_) * t);
}

// from_ is left out, since each copy reads its own start value from its target.
Action* ProgressTo::clone() const { return ProgressTo::create(duration_, to_); }

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent) {
    return makeAutoreleasedWith<ProgressFromTo>(&ProgressFromTo::initWith, duration, fromPercent, toPercent);
}

bool ProgressFromTo::initWith(float duration, float fromPercent, float toPercent) {
    // A fixed start: the bar's value at the time the action starts plays no part, and the first
    // update moves it onto this range.
    from_ = fromPercent;
    to_ = toPercent;
    return initWithDuration(duration);
}

void ProgressFromTo::update(float t) {
    if (ProgressTimer* bar = asBar(target_)) bar->setPercentage(from_ + (to_ - from_) * t);
}

Action* ProgressFromTo::clone() const { return ProgressFromTo::create(duration_, from_, to_); }

}  // namespace engine
