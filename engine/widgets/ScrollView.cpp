// ScrollView.cpp - the vertical scroll view: dragging, inertia, bounce, animated offsets, clipping.
//
// All motion is stepped in update(dt) with the stage's fixed step, so it replays exactly.
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <nlohmann/json.hpp>

#include "engine/core/DrawList.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Events.h"
#include "engine/core/Stage.h"

namespace engine {

namespace {

constexpr float kMaxSpeed = 6000.0f;        // units per second, a fling's cap
constexpr float kStopSpeed = 5.0f;          // below this the glide ends
constexpr double kStillSeconds = 0.1;       // a finger that rested this long before release: no fling
constexpr float kBounceKeepPerFrame = 0.8f; // share of the overshoot left after each 1/60 s

bool shownInTree(const Node* n) {
    for (; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

// Rects that don't meet give size 0, not a negative one: 0..10 and 20..30 make x0 = 20 and x1 =
// 10, so the width is 0.
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

ScrollView* ScrollView::create(Size viewSize) { return makeAutoreleasedWith<ScrollView>(&ScrollView::initWithViewSize, viewSize); }

bool ScrollView::initWithViewSize(Size viewSize) {
    if (!Layer::init()) return false;
    setAnchorPoint({0, 0});
    container_ = Node::create();
    container_->setAnchorPoint({0, 0});
    container_->setPosition(0, 0);
    container_->setName("container");
    addChild(container_);
    setViewSize(viewSize);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(false);
    listener_->onTouchBegan = [this](Touch* touch, Event*) {
        // A second finger is refused while one is tracked, so touchId_ names the one touch that
        // the handlers below obey.
        if (touchId_ != -1 || !isTouchInside(touch->getLocation())) return false;
        touchId_ = touch->getId();
        // Kept in the view's own space, not the container's: the container moves with the drag, so
        // a point measured in it would shift under a resting finger.
        lastTouch_ = convertToNodeSpace(touch->getLocation());
        lastMoveTime_ = engine::stage().time();
        dragging_ = true;
        // Touching the view stops an animated offset or a glide where it is.
        animating_ = false;
        velocity_ = 0;
        return true;
    };
    listener_->onTouchMoved = [this](Touch* touch, Event*) {
        if (touch->getId() != touchId_) return;
        AffineTransform toWorld = getNodeToWorldTransform();
        // A zero determinant means the transform has no inverse, so the move is skipped and
        // lastTouch_ stays as it was.
        if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0) return;
        Vec2 local = toWorld.inverse().apply(touch->getLocation());
        float dy = local.y - lastTouch_.y;
        lastTouch_ = local;
        moveContentBy(dy);
        double interval = engine::stage().getAnimationInterval();
        if (!(interval > 0)) interval = 1.0 / 60.0;
        // Speed comes from the last move alone, taken as one stage interval long: 10 units at 1/60
        // s give 600 units per second, and 100 units reach the cap.
        velocity_ = std::clamp(static_cast<float>(dy / interval), -kMaxSpeed, kMaxSpeed);
        lastMoveTime_ = engine::stage().time();
    };
    auto release = [this](Touch* touch, Event*) {
        if (touch->getId() != touchId_) return;
        touchId_ = -1;
        dragging_ = false;
        // Otherwise velocity_ keeps the last move's speed, and update() glides on with it now that
        // dragging_ is false.
        if (engine::stage().time() - lastMoveTime_ > kStillSeconds) velocity_ = 0;
    };
    listener_->onTouchEnded = release;
    listener_->onTouchCancelled = release;
    engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
    return true;
}

void ScrollView::setViewSize(Size s) {
    viewSize_ = s;
    // Calls the base directly, because this class's own setContentSize would resize the container
    // instead.
    Node::setContentSize(s);
}

void ScrollView::setContentSize(Size s) {
    // Layer::init sets the design size before the container exists: that is the node's own size.
    if (!container_) {
        Node::setContentSize(s);
        return;
    }
    container_->setContentSize(s);
}

Size ScrollView::getContentSizeOfContent() const { return container_ ? container_->getContentSize() : Size(); }

Vec2 ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Vec2(); }

Vec2 ScrollView::minContainerOffset() const {
    // A view of 400 over content of 1000 gives -600. Content of 300 would give 100, which is cut
    // to 0: both ends then coincide and short content always returns to offset 0.
    float y = viewSize_.height - getContentSizeOfContent().height;
    return {0, std::min(0.0f, y)};
}

// The offset is taken as given, even beyond an end; update() later bounces y back inside, but x is
// not corrected. The container must exist, so this is for use after init.
void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    velocity_ = 0;
    if (!animated) {
        animating_ = false;
        container_->setPosition(offset);
        return;
    }
    animating_ = true;
    // Starts from where the content is now, so a new call during an animation takes over without a
    // jump.
    animStart_ = getContentOffset();
    animTarget_ = offset;
    animElapsed_ = 0;
}

bool ScrollView::isTouchInside(Vec2 world) const {
    if (!shownInTree(this)) return false;
    AffineTransform toWorld = getNodeToWorldTransform();
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0) return false;   // scaled to nothing
    Vec2 local = toWorld.inverse().apply(world);
    return Rect(0, 0, viewSize_.width, viewSize_.height).containsPoint(local);
}

bool ScrollView::outOfBounds() const {
    float y = getContentOffset().y;
    return y > maxContainerOffset().y || y < minContainerOffset().y;
}

// Only the part of the move beyond the end, or beyond where the content already is past it, is
// halved. With hi = 0, going from -10 by 30 gives 0 + 20 * 0.5 = 10; a further 10 gives 15.
void ScrollView::moveContentBy(float dy) {
    Vec2 o = getContentOffset();
    float lo = minContainerOffset().y, hi = maxContainerOffset().y;
    float y = o.y + dy;
    // Beyond an end the content follows the finger only part of the way (rubber band).
    if (y > hi) y = std::max(o.y, hi) + (y - std::max(o.y, hi)) * kRubberBand;
    else if (y < lo) y = std::min(o.y, lo) + (y - std::min(o.y, lo)) * kRubberBand;
    container_->setPosition(o.x, y);
}

void ScrollView::onEnter() {
    Layer::onEnter();
    scheduleUpdate();
}

void ScrollView::onExit() {
    unscheduleUpdate();
    dragging_ = false;
    // Without this, a touch whose end never arrives after the exit would leave the id set and
    // every later touch refused.
    touchId_ = -1;
    Layer::onExit();
}

void ScrollView::update(float dt) {
    if (!(dt > 0) || !container_) return;
    // The step in sixtieths of a second, used as the exponent below so that the per-frame factors
    // fit any step length.
    const float frames = dt * 60.0f;
    if (animating_) {
        animElapsed_ += dt;
        // Capped at 1 so that a long last step ends on the target and not past it. Halfway
        // through, e is already 0.75.
        float t = std::min(1.0f, animElapsed_ / kAnimationSeconds);
        float e = 1.0f - (1.0f - t) * (1.0f - t);   // eases out
        container_->setPosition(animStart_ + (animTarget_ - animStart_) * e);
        if (t >= 1.0f) animating_ = false;
        // An animated offset comes before dragging, inertia and the bounds, so it may run past an
        // end without being pulled back.
        return;
    }
    // While a finger holds the content, neither glide nor bounce may move it.
    if (dragging_) return;

    Vec2 o = getContentOffset();
    float lo = minContainerOffset().y, hi = maxContainerOffset().y;
    float y = o.y;
    if (y > hi || y < lo) {
        float bound = y > hi ? hi : lo;
        bool outward = (y > hi && velocity_ > 0) || (y < lo && velocity_ < 0);
        if (outward) {
            // Past an end: the glide brakes hard before it comes back.
            y += velocity_ * dt;
            // Speed halves each 1/60 s: entering at 600 units per second, the content runs about
            // 20 units further before it turns back.
            velocity_ *= std::pow(0.5f, frames);
            if (std::fabs(velocity_) < kStopSpeed) velocity_ = 0;
        } else {
            velocity_ = 0;
            // The overshoot shrinks by a share, such as 20, 16, 12.8 at 1/60 s steps, and would
            // only creep towards the bound; the snap below half a unit ends it, so isMoving() can
            // turn false.
            y = bound + (y - bound) * std::pow(kBounceKeepPerFrame, frames);
            if (std::fabs(y - bound) < 0.5f) y = bound;
        }
        container_->setPosition(o.x, y);
    } else if (velocity_ != 0) {
        // This step may cross an end; the branch above then takes over on the next update. A glide
        // from 600 units per second covers about 200 units in all.
        y += velocity_ * dt;
        velocity_ *= std::pow(kDecayPerFrame, frames);
        if (std::fabs(velocity_) < kStopSpeed) velocity_ = 0;
        container_->setPosition(o.x, y);
    }
}

void ScrollView::adjustChildContext(DrawContext& ctx, const AffineTransform& world) const {
    Rect view = world.applyToRect(Rect(0, 0, viewSize_.width, viewSize_.height));
    // Narrows a clip that is already set, so a scroll view inside another never draws outside the
    // outer one.
    ctx.clip = ctx.clipped ? intersect(ctx.clip, view) : view;
    ctx.clipped = true;
}

void ScrollView::describe(nlohmann::json& out) const {
    Layer::describe(out);
    Vec2 o = getContentOffset();
    Size c = getContentSizeOfContent();
    out["offset"] = {o.x, o.y};
    out["view"] = {viewSize_.width, viewSize_.height};
    out["content"] = {c.width, c.height};
}

}  // namespace engine
