// Action.h - the base classes of actions. Concrete actions are in Actions.h.
//
// An action is run on one node (Node::runAction) and stepped once per frame by the stage with that
// frame's dt (an action run during a frame's input or timer phase gets that frame's dt too).
// Time that an action does not need to finish is handed on inside sequences and repeats, so a
// 0-second step costs no frame of its own.
#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    ~Action() override = default;
    // Called when the action starts on a node (again at every repeat).
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Advances by dt seconds; returns the part of dt that was not needed (> 0 only once done).
    virtual float advance(float dt) = 0;
    virtual bool isDone() const = 0;
    // Called when the action is stopped before it is done.
    virtual void stop() { target_ = nullptr; }
    // A fresh copy, not started.
    virtual Action* clone() const = 0;
    // Total duration in seconds (0 for instants, -1 for endless).
    virtual float getDuration() const = 0;

    Node* getTarget() const { return target_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }
    // Type name shown in the state dump ("MoveTo", "Sequence", ...).
    virtual const char* name() const = 0;

protected:
    Node* target_ = nullptr;   // not retained: the target owns its actions
    int tag_ = -1;
};

// An action that lasts `duration` seconds and maps elapsed time to update(t), t from 0 to 1.
class ActionInterval : public Action {
public:
    float advance(float dt) override;
    bool isDone() const override { return done_; }
    float getDuration() const override { return duration_; }
    void startWithTarget(Node* target) override;
    // t in [0, 1]; called at every step and once with exactly 1 at the end.
    virtual void update(float t) = 0;
    float getElapsed() const { return elapsed_; }

protected:
    bool initWithDuration(float d);
    float duration_ = 0;
    double elapsed_ = 0;
    bool done_ = false;
};

// An action that happens at once (when first advanced) and takes no time.
class ActionInstant : public Action {
public:
    float advance(float dt) override;
    bool isDone() const override { return done_; }
    float getDuration() const override { return 0; }
    void startWithTarget(Node* target) override { Action::startWithTarget(target); done_ = false; }
    virtual void execute() = 0;

protected:
    bool done_ = false;
};

}  // namespace engine
