// Actions.cpp - the concrete actions.
//
// Sections: moves, scale, rotation, jump, delay, show/hide, call step, frame animation,
// sequence, repeat, repeat forever, easing.
#include "engine/core/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

namespace engine {

namespace {

// Builds the concrete actions that change a node over time, and the containers that run other
// actions. A create call stores the parameters and hands the object to the autorelease pool;
// startWithTarget then captures the node's current values, so it has to come before stepping.
// Simple intervals leave the clock to ActionInterval::advance and only turn its progress from 0 to
// 1 into node values in update. Sequence, Repeat and RepeatForever override advance instead and
// pass the time one child leaves over to the next. A clone is rebuilt from the parameters and
// carries no progress.
template <class T>
T* finish(T* a) {
    // The pool drops the creation reference later, so a caller that keeps the action has to retain
    // it.
    if (a) a->autorelease();
    return a;
}

}  // namespace

// ---------------------------------------------------------------- moves

MoveTo* MoveTo::create(float duration, Vec2 to) {
    auto* a = new MoveTo;
    a->initWithDuration(duration);
    a->to_ = to;
    return finish(a);
}

void MoveTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Read at the start and not in create: inside a Sequence the move then begins where the step
    // before it left the node.
    if (t) from_ = t->getPosition();
}

void MoveTo::update(float t) {
    if (!target_) return;
    // The end point is set as given, because the interpolation can miss it by float rounding.
    if (t >= 1.0f) target_->setPosition(to_);
    else target_->setPosition(from_ + (to_ - from_) * t);
}

Action* MoveTo::clone() const { return MoveTo::create(duration_, to_); }

MoveBy* MoveBy::create(float duration, Vec2 delta) {
    auto* a = new MoveBy;
    a->initWithDuration(duration);
    a->delta_ = delta;
    return finish(a);
}

void MoveBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // With both equal, the first update sees a difference only if something moved the node after
    // the start.
    if (t) start_ = previous_ = t->getPosition();
}

// Relative: a change that something else makes to the position meanwhile is kept.
void MoveBy::update(float t) {
    if (!target_) return;
    const Vec2 cur = target_->getPosition();
    // Example: a delta of 10 from x = 0 puts the node at 5 for t = 0.5; if other code then shifts
    // it to 7, start_ becomes 2 and the move ends at 12.
    start_ += cur - previous_;
    const Vec2 p = start_ + delta_ * t;
    target_->setPosition(p);
    previous_ = p;
}

Action* MoveBy::clone() const { return MoveBy::create(duration_, delta_); }

// ---------------------------------------------------------------- scale

ScaleTo* ScaleTo::create(float duration, float s) { return create(duration, s, s); }

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    auto* a = new ScaleTo;
    a->initWithDuration(duration);
    a->toX_ = sx;
    a->toY_ = sy;
    return finish(a);
}

void ScaleTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    if (t) {
        fromX_ = t->getScaleX();
        fromY_ = t->getScaleY();
    }
}

void ScaleTo::update(float t) {
    if (!target_) return;
    if (t >= 1.0f) target_->setScale(toX_, toY_);
    else target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
}

Action* ScaleTo::clone() const { return ScaleTo::create(duration_, toX_, toY_); }

// ---------------------------------------------------------------- rotation

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo;
    a->initWithDuration(duration);
    a->to_ = degrees;
    return finish(a);
}

void RotateTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    if (t) from_ = t->getRotation();
}

void RotateTo::update(float t) {
    if (!target_) return;
    // The angles are interpolated as plain numbers, not along the shorter way round: from 350 to
    // 10 degrees the node turns down through 180.
    target_->setRotation(t >= 1.0f ? to_ : from_ + (to_ - from_) * t);
}

Action* RotateTo::clone() const { return RotateTo::create(duration_, to_); }

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy;
    a->initWithDuration(duration);
    a->delta_ = degrees;
    return finish(a);
}

void RotateBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    if (t) start_ = t->getRotation();
}

void RotateBy::update(float t) {
    if (!target_) return;
    // Computed from the start angle each time, so rounding does not build up over the steps.
    // Unlike MoveBy, this overwrites an angle that other code sets meanwhile.
    target_->setRotation(start_ + delta_ * t);
}

Action* RotateBy::clone() const { return RotateBy::create(duration_, delta_); }

// ---------------------------------------------------------------- jump

JumpBy* JumpBy::create(float duration, Vec2 delta, float height, int jumps) {
    auto* a = new JumpBy;
    a->initWithDuration(duration);
    a->delta_ = delta;
    a->height_ = height;
    // A count of zero or less becomes one hop; with 0 the node would slide along without leaving
    // the line.
    a->jumps_ = jumps > 0 ? jumps : 1;
    return finish(a);
}

void JumpBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    if (t) start_ = previous_ = t->getPosition();
}

void JumpBy::update(float t) {
    if (!target_) return;
    const Vec2 cur = target_->getPosition();
    // previous_ includes the hop of the last step, so the hop cancels out here and only outside
    // changes shift the start.
    start_ += cur - previous_;
    float hop = 0;
    if (t < 1.0f) {
        // frac is the progress within the current hop, and 4 * frac * (1 - frac) is a parabola
        // that is 0 at both ends and 1 in the middle. With 2 jumps, t = 0.25 gives frac = 0.5 and
        // the full height; t = 0.5 gives 0, the landing between the hops.
        const float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
        hop = height_ * 4.0f * frac * (1.0f - frac);
    }
    const Vec2 p{start_.x + delta_.x * t, start_.y + delta_.y * t + hop};
    target_->setPosition(p);
    previous_ = p;
}

Action* JumpBy::clone() const { return JumpBy::create(duration_, delta_, height_, jumps_); }

// ---------------------------------------------------------------- delay, show, hide, call step

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime;
    a->initWithDuration(duration);
    return finish(a);
}

Action* DelayTime::clone() const { return DelayTime::create(duration_); }

Show* Show::create() { return finish(new Show); }
// Called from ActionInstant::advance, which hands back the whole dt, so in a Sequence the next
// child still runs within the same step.
void Show::execute() {
    if (target_) target_->setVisible(true);
}
Action* Show::clone() const { return Show::create(); }

Hide* Hide::create() { return finish(new Hide); }
void Hide::execute() {
    if (target_) target_->setVisible(false);
}
Action* Hide::clone() const { return Hide::create(); }

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc;
    a->fn_ = std::move(fn);
    return finish(a);
}

void CallFunc::execute() {
    // Calling an empty std::function throws, so an action without a function just finishes.
    if (!fn_) return;
    // A copy: the call may stop the action that owns this one.
    std::function<void()> fn = fn_;
    fn();
}

// The callable is copied: values captured by copy are duplicated, while captured pointers and
// references still lead to the same objects.
Action* CallFunc::clone() const { return CallFunc::create(fn_); }

// ---------------------------------------------------------------- frame animation

Animate* Animate::create(std::vector<std::string> frames, float secondsPerFrame) {
    auto* a = new Animate;
    // A zero or negative frame time gives a duration of 0, so the first step finishes the action
    // and shows the last frame.
    const float per = secondsPerFrame > 0 ? secondsPerFrame : 0;
    a->initWithDuration(per * static_cast<float>(frames.size()));
    a->frames_ = std::move(frames);
    a->perFrame_ = per;
    return finish(a);
}

void Animate::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // Matches no frame index, so the first update after each start sets a texture.
    shown_ = -1;
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (!sprite || frames_.empty()) return;
    const int n = static_cast<int>(frames_.size());
    int idx;
    // The test on duration_ also keeps a perFrame_ of 0 out of the division below.
    if (t >= 1.0f || duration_ <= 0) {
        idx = n - 1;
    } else {
        // Example: with 0.1 s per frame, 0.25 s gives 2.5 and so frame 2. The small addition lets
        // a quotient of 1.9999999, short only by rounding, count as 2.
        idx = static_cast<int>(std::floor(elapsed_ / perFrame_ + 1e-6));
        idx = std::clamp(idx, 0, n - 1);
    }
    if (idx != shown_) {
        shown_ = idx;
        sprite->setTexture(frames_[static_cast<std::size_t>(idx)]);
    }
}

Action* Animate::clone() const { return Animate::create(frames_, perFrame_); }

// ---------------------------------------------------------------- sequence

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}

// Null entries are dropped, so the children are numbered without gaps. One child with a negative
// duration makes the whole sequence endless.
Sequence* Sequence::create(const std::vector<Action*>& actions) {
    auto* s = new Sequence;
    float total = 0;
    bool endless = false;
    std::size_t n = 0;
    // Counted first, because the number of children decides where they are stored: up to kInline
    // in inline_, more in actions_.
    for (Action* a : actions)
        if (a) ++n;
    s->count_ = n;
    if (n > kInline) s->actions_.reserve(n);
    std::size_t i = 0;
    for (Action* a : actions) {
        if (!a) continue;
        if (n <= kInline) s->inline_[i++] = a;
        else s->actions_.emplace_back(a);
        const float d = a->getDuration();
        if (d < 0) endless = true;
        else total += d;
    }
    s->initWithDuration(total);
    // Set after initWithDuration, which would turn a negative duration into 0. An enclosing
    // Sequence or Repeat reads the -1 and becomes endless too.
    if (endless) s->duration_ = -1;
    return finish(s);
}

Sequence::~Sequence() = default;

void Sequence::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    index_ = 0;
    started_ = false;
}

// Runs as many children as dt covers. With delays of 0.3 s and 0.5 s, a step of 0.4 finishes the
// first, which returns 0.1, and the second starts and uses that 0.1 at once. An empty sequence
// finishes on its first step and returns all of dt.
float Sequence::advance(float dt) {
    if (done_) return dt;
    if (!target_) return 0;
    Node* target = target_;
    if (!started_) {
        started_ = true;
        index_ = 0;
        // The first child starts with the first step and not in startWithTarget, so it captures
        // the node's values as they are when time begins to run.
        if (count_ > 0) part(0)->startWithTarget(target);
    }
    float left = dt;
    while (index_ < count_) {
        Action* a = part(index_);
        const float rest = a->advance(left);
        if (!target_ || target_ != target) return 0;   // stopped (or restarted) by a call step
        if (!a->isDone()) return 0;
        left = rest;
        ++index_;
        // Started only once the child before it is done, so it reads the values that child left
        // behind.
        if (index_ < count_) part(index_)->startWithTarget(target);
    }
    done_ = true;
    elapsed_ = duration_ > 0 ? duration_ : 0;
    return left;
}

void Sequence::stop() {
    // Only the current child can be running: earlier ones are done, later ones have not started,
    // and before the first step there is none.
    if (started_ && index_ < count_) {
        Action* a = part(index_);
        if (!a->isDone()) a->stop();
    }
    ActionInterval::stop();
}

Action* Sequence::clone() const {
    std::vector<Action*> copies;
    copies.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) copies.push_back(part(i)->clone());
    return Sequence::create(copies);
}

// ---------------------------------------------------------------- repeat

Repeat* Repeat::create(Action* action, uint32_t times) {
    auto* r = new Repeat;
    r->inner_ = action;
    r->times_ = times;
    const float d = action ? action->getDuration() : 0;
    // The product is the nominal length, 3 passes of 0.5 s giving 1.5 s, for enclosing actions to
    // read; advance itself counts passes, not time.
    r->initWithDuration(d < 0 ? 0 : d * static_cast<float>(times));
    if (d < 0) r->duration_ = -1;
    return finish(r);
}

void Repeat::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    done_times_ = 0;
    if (inner_) inner_->startWithTarget(t);
}

float Repeat::advance(float dt) {
    if (done_) return dt;
    // Nothing to run: finish at once and give the whole step back, so that an enclosing Sequence
    // goes on.
    if (!inner_ || times_ == 0) {
        done_ = true;
        return dt;
    }
    if (!target_) return 0;
    Node* target = target_;
    float left = dt;
    for (;;) {
        // Example: an inner action of 0.1 s and a step of 0.25 s complete two passes, and the
        // third begins with the remaining 0.05.
        const float rest = inner_->advance(left);
        if (!target_ || target_ != target) return 0;
        if (!inner_->isDone()) return 0;
        ++done_times_;
        if (done_times_ >= times_) {
            done_ = true;
            return rest;
        }
        const bool consumed = rest < left;
        left = rest;
        // Restarted before the check below, so the next step finds a fresh pass. After the last
        // pass there is no restart, and stop then leaves the finished inner action alone.
        inner_->startWithTarget(target);
        // A pass that took no time ends this step's work: at most one such pass per step.
        if (!consumed || left <= 0) return 0;
    }
}

void Repeat::stop() {
    if (inner_ && !inner_->isDone()) inner_->stop();
    ActionInterval::stop();
}

Action* Repeat::clone() const { return Repeat::create(inner_ ? inner_->clone() : nullptr, times_); }

// ---------------------------------------------------------------- repeat forever

RepeatForever* RepeatForever::create(Action* action) {
    auto* r = new RepeatForever;
    r->inner_ = action;
    return finish(r);
}

void RepeatForever::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    if (inner_) inner_->startWithTarget(t);
}

// Returns 0 on every path: no time is left over for an action behind it. Otherwise it steps like
// Repeat, without a count.
float RepeatForever::advance(float dt) {
    if (!inner_ || !target_) return 0;
    Node* target = target_;
    float left = dt;
    for (;;) {
        const float rest = inner_->advance(left);
        if (!target_ || target_ != target) return 0;
        if (!inner_->isDone()) return 0;
        const bool consumed = rest < left;
        left = rest;
        inner_->startWithTarget(target);
        if (!consumed || left <= 0) return 0;
    }
}

void RepeatForever::stop() {
    if (inner_ && !inner_->isDone()) inner_->stop();
    Action::stop();
}

Action* RepeatForever::clone() const { return RepeatForever::create(inner_ ? inner_->clone() : nullptr); }

// ---------------------------------------------------------------- easing

EaseBackIn* EaseBackIn::create(ActionInterval* inner) {
    auto* e = new EaseBackIn;
    e->inner_ = inner;
    // A negative inner duration becomes 0 here, so an endless inner action would be finished on
    // the first step.
    e->initWithDuration(inner ? inner->getDuration() : 0);
    return finish(e);
}

void EaseBackIn::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    if (inner_) inner_->startWithTarget(t);
}

void EaseBackIn::update(float t) {
    // The inner action is driven through update alone, so its own elapsed_ and done_ do not move
    // and the clock is the one of this wrapper.
    if (!inner_ || !target_) return;
    if (t >= 1.0f) {
        inner_->update(1.0f);
        return;
    }
    constexpr float kOvershoot = 1.70158f;
    // The curve first runs below 0: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088, so a
    // move backs off by some 9% of its way before it goes forward. The inner update has to accept
    // negative progress.
    inner_->update(t * t * ((kOvershoot + 1.0f) * t - kOvershoot));
}

void EaseBackIn::stop() {
    // No isDone test as in Repeat::stop: the inner action's done_ is not set by this wrapper, so
    // it would say nothing.
    if (inner_) inner_->stop();
    ActionInterval::stop();
}

Action* EaseBackIn::clone() const {
    // The cast relies on clone returning the same kind of action as the original, which for an
    // ActionInterval is again an ActionInterval.
    return EaseBackIn::create(inner_ ? static_cast<ActionInterval*>(inner_->clone()) : nullptr);
}

}  // namespace engine
