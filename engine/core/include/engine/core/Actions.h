// Actions.h - the concrete actions. Every create() returns an autoreleased action; moves are
// linear unless wrapped in an easing. Repeat counts go up to 4,294,967,295.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Geometry.h"

namespace engine {

// Declares the steps that change a node over time or at once, and the wrappers that combine them.
// Interval steps do their work in update(t), instants in execute(), while Sequence, Repeat and
// RepeatForever take over advance() to drive the actions they hold. Parameters and the progress of
// the current run sit in the same object, so startWithTarget() has to come before advance(), and
// one object serves one run at a time. clone() gives a separate object for another run.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, Vec2 to);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "MoveTo"; }
private:
    // create() is given only the destination; the starting point is not known until there is a
    // target.
    Vec2 from_, to_;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, Vec2 delta);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "MoveBy"; }
private:
    Vec2 start_, delta_, previous_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s);
    static ScaleTo* create(float duration, float sx, float sy);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "ScaleTo"; }
private:
    // 1 is the neutral factor: a scale of 0 would shrink the node to nothing.
    float fromX_ = 1, fromY_ = 1, toX_ = 1, toY_ = 1;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "RotateTo"; }
private:
    float from_ = 0, to_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "RotateBy"; }
private:
    float start_ = 0, delta_ = 0;
};

// Hops `jumps` times over `duration`, `height` units high, ending `delta` away from the start.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, Vec2 delta, float height, int jumps);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "JumpBy"; }
private:
    Vec2 start_, delta_, previous_;
    float height_ = 0;
    int jumps_ = 1;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    // Waiting changes nothing on the node, and the inherited advance() keeps the time. The empty
    // body is still needed, as update() is pure virtual in the base.
    void update(float) override {}
    Action* clone() const override;
    const char* name() const override { return "DelayTime"; }
};

class Show : public ActionInstant {
public:
    static Show* create();
    void execute() override;
    Action* clone() const override;
    const char* name() const override { return "Show"; }
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void execute() override;
    Action* clone() const override;
    const char* name() const override { return "Hide"; }
};

// A call step. Whatever the callback uses is bound when it is made (capture by value).
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    void execute() override;
    Action* clone() const override;
    const char* name() const override { return "CallFunc"; }
private:
    // Holding the function does not keep alive what a captured raw pointer points to; that object
    // must outlive the last call.
    std::function<void()> fn_;
};

// Frame animation: shows each image for `secondsPerFrame`; the sprite keeps the last frame's image.
class Animate : public ActionInterval {
public:
    static Animate* create(std::vector<std::string> frames, float secondsPerFrame);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    Action* clone() const override;
    const char* name() const override { return "Animate"; }
private:
    std::vector<std::string> frames_;
    float perFrame_ = 0;
    // -1 is no index into frames_, so it cannot be mistaken for image 0 being on show already.
    int shown_ = -1;
};

class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<Action*> actions);
    // For parts whose number is only known at run time.
    static Sequence* create(const std::vector<Action*>& actions);
    ~Sequence() override;
    void startWithTarget(Node* t) override;
    // Overridden because time left over by one part goes to the next within the same call: with dt
    // 0.05 and a part needing only 0.02 more, 0.03 is left for the part after it.
    float advance(float dt) override;
    // Parts are driven by advance() alone, so calling update() on a sequence does not move them.
    void update(float) override {}
    // The base version clears only this object's target_; each part has a target_ of its own.
    void stop() override;
    Action* clone() const override;
    const char* name() const override { return "Sequence"; }
private:
    // Up to kInline parts are kept inside the object (one allocation less to visit each frame).
    static constexpr std::size_t kInline = 4;
    // The parts live in one store or the other, never split: with 4 parts, part(3) reads
    // inline_[3]; with 5, even part(0) reads actions_[0]. Whatever fills them must choose by the
    // same test on count_. The index is not checked, so i must be below count_.
    Action* part(std::size_t i) const { return count_ <= kInline ? inline_[i].get() : actions_[i].get(); }
    std::size_t count_ = 0;
    std::size_t index_ = 0;
    // Needed beside index_, as an index of 0 alone does not tell whether the first part has been
    // started.
    bool started_ = false;
    RefPtr<Action> inline_[kInline];
    std::vector<RefPtr<Action>> actions_;
};

class Repeat : public ActionInterval {
public:
    // The count is unsigned: a negative int passed here is converted, -1 becoming 4,294,967,295
    // rounds.
    static Repeat* create(Action* action, uint32_t times);
    void startWithTarget(Node* t) override;
    float advance(float dt) override;
    void update(float) override {}
    void stop() override;
    Action* clone() const override;
    const char* name() const override { return "Repeat"; }
    uint32_t timesDone() const { return done_times_; }
private:
    RefPtr<Action> inner_;
    uint32_t times_ = 1;
    // Counts rounds, unlike the inherited done_, which is the flag for the action as a whole.
    uint32_t done_times_ = 0;
};

// Derives from Action directly: without an end there is no duration to map to a t from 0 to 1. For
// the same reason it cannot be handed to EaseBackIn, which takes an ActionInterval.
class RepeatForever : public Action {
public:
    static RepeatForever* create(Action* action);
    void startWithTarget(Node* t) override;
    float advance(float dt) override;
    // Never done, so by the contract of advance() it has no time to hand on, and a part placed
    // after it in a sequence is not reached.
    bool isDone() const override { return false; }
    void stop() override;
    Action* clone() const override;
    // A marker and not a length; adding it to other durations would make the sum a second too
    // short.
    float getDuration() const override { return -1; }
    const char* name() const override { return "RepeatForever"; }
private:
    RefPtr<Action> inner_;
};

// Back-in easing: the node first backs away from its target, then accelerates into it.
class EaseBackIn : public ActionInterval {
public:
    // Takes an ActionInterval and not just an Action, since easing reshapes t and only intervals
    // have update(t).
    static EaseBackIn* create(ActionInterval* inner);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    Action* clone() const override;
    const char* name() const override { return "EaseBackIn"; }
private:
    RefPtr<ActionInterval> inner_;
};

}  // namespace engine
