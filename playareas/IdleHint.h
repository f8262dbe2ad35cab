// IdleHint.h - what a salon step shows a child who cannot read and does not know what comes next:
// after 5 s without a touch the step's hint plays (the next tool wiggles, the first swatches pulse,
// ...) and goes on, with rests, until the next touch. The step also uses it to answer a touch it
// cannot take yet (a locked tool shakes its head).
//
// Hints only animate the step's own nodes, so they must never be seen by the step's rules (a tool
// is picked up only while it runs no action, a swatch is hit where its box is): the hint's listener
// is asked before the step's and, at every touch that begins, stops every hint animation and puts
// each node back exactly as it was. So no rule of a step ever meets a hint, and hints change no
// timing, no lock and no scene order.
//
//   idle_hint = IdleHint::create([this] { showHint(); });
//   addChild(idle_hint, 98);               // above the step's nodes, so its listener comes first
//   ...
//   void PlayArea_N::showHint() { if (nothing done yet) idle_hint->wiggle(next_tool); }
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"

class IdleHint : public engine::Node {
public:
    // Seconds without a touch before the hint plays.
    static constexpr float kIdleSeconds = 5.0f;

    // `show` plays the step's hint (it may play nothing when there is nothing to show).
    static IdleHint* create(std::function<void()> show);

    // ---- the animations a hint is made of; each lasts until the next touch begins
    // A turn to and fro about the node's anchor, again every 2 s (the first after `delay`).
    void wiggle(engine::Node* target, float delay = 0);
    // A swell to 1.2 times the node's scale and back, again every 2 s (the first after `delay`).
    void pulse(engine::Node* target, float delay = 0);
    // One small shake from side to side: "not yet". (A node that runs an action of the step's own
    // gets no hint animation.)
    void shake(engine::Node* target);
    // Stops every hint animation and puts the nodes back as they were.
    void endAll();
    // A hint animation runs on some node.
    bool showing();
    // A hint animation runs on this node.
    bool animates(const engine::Node* target);

    void onEnter() override;
    void onExit() override;

private:
    // The idle clock: the hint plays kIdleSeconds from now (unless a finger is down then).
    void restartClock();
    void idle();
    // Drops the animations that ended by themselves (or with their node).
    void forgetFinished();
    void run(engine::Node* target, engine::Action* action);

    struct Running {
        engine::RefPtr<engine::Node> node;
        engine::RefPtr<engine::Action> action;
        engine::Vec2 position;
        float rotation = 0, scaleX = 1, scaleY = 1;
    };
    std::vector<Running> running_;
    std::function<void()> show_;
    engine::EventListenerTouchAllAtOnce* listener_ = nullptr;
};
