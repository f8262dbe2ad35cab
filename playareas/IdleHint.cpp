// IdleHint.cpp - the idle clock, the hint's listener, and the wiggle, pulse and shake.
#include "IdleHint.h"

#include <algorithm>

#include "engine/core/Actions.h"
#include "engine/core/InputQueue.h"
#include "engine/core/Stage.h"

using namespace engine;

namespace {

constexpr const char* kClockKey = "showHint";
// A hint plays for about 0.6 s, then rests, so it catches the eye without nagging.
constexpr float kRest = 1.4f;
constexpr uint32_t kForever = 4294967295u;
// Marks the hint's own actions on a step's node.
constexpr int kHintTag = 0x4849;

}  // namespace

IdleHint* IdleHint::create(std::function<void()> show) {
    auto* hint = makeAutoreleased<IdleHint>();
    hint->setName("idle_hint");
    hint->show_ = std::move(show);
    hint->listener_ = EventListenerTouchAllAtOnce::create();
    // Every touch that begins ends the hint before any listener of the step hears of it; every touch
    // event starts the idle clock again.
    hint->listener_->onTouchesBegan = [hint](const std::vector<Touch*>&, Event*) {
        hint->endAll();
        hint->restartClock();
    };
    hint->listener_->onTouchesMoved = [hint](const std::vector<Touch*>&, Event*) { hint->restartClock(); };
    hint->listener_->onTouchesEnded = [hint](const std::vector<Touch*>&, Event*) { hint->restartClock(); };
    hint->listener_->onTouchesCancelled = [hint](const std::vector<Touch*>&, Event*) { hint->restartClock(); };
    engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(hint->listener_, hint);
    return hint;
}

void IdleHint::onEnter() {
    Node::onEnter();
    restartClock();
}

void IdleHint::onExit() {
    endAll();
    Node::onExit();
}

void IdleHint::restartClock() {
    unschedule(kClockKey);
    scheduleOnce([this] { idle(); }, kIdleSeconds, kClockKey);
}

void IdleHint::idle() {
    restartClock();   // the hint may have nothing to show yet, or a finger rests on the screen
    // A finger resting on the screen is a child at play, not one waiting.
    if (engine::stage().input().touchesDown() > 0 || showing()) return;
    if (show_) show_();
}

void IdleHint::forgetFinished() {
    // A shake ends by itself where it began; a node that left the scene took its actions with it.
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](const Running& r) { return r.node->getActionByTag(kHintTag) != r.action.get(); }),
                   running_.end());
}

bool IdleHint::showing() {
    forgetFinished();
    return !running_.empty();
}

bool IdleHint::animates(const Node* target) {
    forgetFinished();
    return std::any_of(running_.begin(), running_.end(), [target](const Running& r) { return r.node.get() == target; });
}

void IdleHint::run(Node* target, Action* action) {
    if (!target || !action) return;
    forgetFinished();
    // One hint animation a node: a new one starts from the node as it really is.
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (it->node.get() != target) continue;
        Running old = std::move(*it);
        running_.erase(it);
        old.node->stopAction(old.action.get());
        old.node->setPosition(old.position);
        old.node->setRotation(old.rotation);
        old.node->setScale(old.scaleX, old.scaleY);
        break;
    }
    // A node busy with the step's own animation is left to it (its place or size is on the move).
    if (target->getNumberOfRunningActions() != 0) return;
    action->setTag(kHintTag);
    Running r;
    r.node = RefPtr<Node>(target);
    r.position = target->getPosition();
    r.rotation = target->getRotation();
    r.scaleX = target->getScaleX();
    r.scaleY = target->getScaleY();
    r.action = RefPtr<Action>(target->runAction(action));
    running_.push_back(std::move(r));
}

void IdleHint::wiggle(Node* target, float delay) {
    if (!target) return;
    const float r = target->getRotation();
    Action* once = Sequence::create({RotateTo::create(0.08f, r - 9), RotateTo::create(0.16f, r + 9),
                                     RotateTo::create(0.14f, r - 6), RotateTo::create(0.12f, r + 5),
                                     RotateTo::create(0.1f, r), DelayTime::create(kRest)});
    run(target, Sequence::create({DelayTime::create(delay), Repeat::create(once, kForever)}));
}

void IdleHint::pulse(Node* target, float delay) {
    if (!target) return;
    const float sx = target->getScaleX(), sy = target->getScaleY();
    Action* once = Sequence::create({ScaleTo::create(0.25f, sx * 1.2f, sy * 1.2f), ScaleTo::create(0.25f, sx, sy),
                                     DelayTime::create(kRest + 0.1f)});
    run(target, Sequence::create({DelayTime::create(delay), Repeat::create(once, kForever)}));
}

void IdleHint::shake(Node* target) {
    if (!target) return;
    const Vec2 p = target->getPosition();
    const float d = 7;
    run(target, Sequence::create({MoveTo::create(0.05f, {p.x - d, p.y}), MoveTo::create(0.08f, {p.x + d, p.y}),
                                  MoveTo::create(0.07f, {p.x - d * 0.6f, p.y}), MoveTo::create(0.06f, {p.x + d * 0.4f, p.y}),
                                  MoveTo::create(0.04f, p)}));
}

void IdleHint::endAll() {
    // Taken out first: putting a node back may release the last reference to it.
    std::vector<Running> ending;
    ending.swap(running_);
    for (Running& r : ending) {
        r.node->stopAction(r.action.get());
        r.node->setPosition(r.position);
        r.node->setRotation(r.rotation);
        r.node->setScale(r.scaleX, r.scaleY);
    }
}
