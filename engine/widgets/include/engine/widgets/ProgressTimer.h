// ProgressTimer.h - a progress node of bar type over an image, and the progress actions.
//
// Shows `percentage` (0..100) of the image along the bar change rate. With rate (0, 1) and midpoint
// (0, 0) the shown part grows from the image's bottom edge; with midpoint (0, 1) it hangs from the
// top edge. Content size is the image's size; anchor (0.5, 0.5) by default. Tint and opacity apply.
#pragma once

#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Node.h"

namespace engine {

class Sprite;

class ProgressTimer : public Node {
public:
    static ProgressTimer* create(Sprite* sprite);
    bool initWithSprite(Sprite* sprite);
    ~ProgressTimer() override;

    void setPercentage(float p);            // clamped to 0..100
    float getPercentage() const { return percentage_; }
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 r) { rate_ = r; }
    Vec2 getBarChangeRate() const { return rate_; }
    // The image shown through the bar (a new sprite made from a file).
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_; }
    // The part of the image shown now, in image pixels (origin bottom left).
    Rect shownRect() const;

    void draw(DrawList& list, const AffineTransform& world, const DrawContext& ctx) override;
    void describe(nlohmann::json& out) const override;

private:
    Sprite* sprite_ = nullptr;   // retained, not a child
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
};

// Progress to `percent` from wherever the bar is when it starts.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "ProgressTo"; }
private:
    bool initWith(float duration, float percent);
    float from_ = 0, to_ = 0;
};

class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent);
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "ProgressFromTo"; }
private:
    bool initWith(float duration, float fromPercent, float toPercent);
    float from_ = 0, to_ = 0;
};

}  // namespace engine
