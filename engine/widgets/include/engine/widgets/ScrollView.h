// ScrollView.h - a vertical scroll view: a view rectangle (its content size) over a content node.
//
// The content is clipped to the view rectangle. A touch that begins inside the view rectangle is
// taken (without swallowing: the scene's own listener still sees its start and end) and drags the
// content; on release it glides on (inertia) and bounces back inside at both ends.
// Content offset: the content node's position in the view's own space; (0, 0) shows the content's
// bottom at the view's bottom, (0, -(contentHeight - viewHeight)) its top at the view's top.
//
// Sizes: Node::getContentSize() of the scroll view is its view size (so its bounding box is the
// view rectangle); setContentSize() sets the size of the content (the container's). Content goes
// into getContainer(). Like every layer its anchor is (0, 0): its position is the view's bottom
// left corner in its parent's space. Only the vertical direction scrolls.
#pragma once

#include "engine/core/Layer.h"

namespace engine {

class EventListenerTouchOneByOne;

class ScrollView : public Layer {
public:
    static ScrollView* create(Size viewSize);
    bool initWithViewSize(Size viewSize);

    void setViewSize(Size s);
    Size getViewSize() const { return viewSize_; }
    Node* getContainer() const { return container_; }
    void setContentSize(Size s) override;      // the content's size (the container's)
    Size getContentSizeOfContent() const;
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;           // (0, viewHeight - contentHeight) at most 0
    Vec2 maxContainerOffset() const { return {0, 0}; }
    bool isDragging() const { return dragging_; }
    // True while the content glides (inertia, a bounce back or an animated offset).
    bool isMoving() const { return animating_ || velocity_ != 0 || outOfBounds(); }
    // Whether a point in design space lies in the view rectangle, through the view's world transform
    // (never, when it is scaled to nothing or hidden).
    bool isTouchInside(Vec2 world) const;

    // Tuning: the animated offset's glide time; inertia's decay per 1/60 s; the share of a drag
    // that moves the content beyond an end.
    static constexpr float kAnimationSeconds = 0.15f;
    static constexpr float kDecayPerFrame = 0.95f;
    static constexpr float kRubberBand = 0.5f;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void adjustChildContext(DrawContext& ctx, const AffineTransform& world) const override;
    void describe(nlohmann::json& out) const override;

private:
    Size viewSize_;
    Node* container_ = nullptr;
    EventListenerTouchOneByOne* listener_ = nullptr;
    bool dragging_ = false;
    int touchId_ = -1;
    Vec2 lastTouch_;
    float velocity_ = 0;
    bool animating_ = false;
    Vec2 animTarget_, animStart_;
    float animElapsed_ = 0;
    double lastMoveTime_ = 0;
    bool outOfBounds() const;
    void moveContentBy(float dy);
};

}  // namespace engine
