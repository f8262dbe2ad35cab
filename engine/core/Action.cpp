// Action.cpp - the stepping of interval and instant actions.
#include "engine/core/Action.h"

namespace engine {

namespace {
// Time below this is rounding noise: 60 steps of 1/60 s finish a 1 s action on the 60th step.
constexpr double kEpsilon = 1e-6;
}

bool ActionInterval::initWithDuration(float d) {
    duration_ = d > 0 ? d : 0;
    elapsed_ = 0;
    done_ = false;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    done_ = false;
}

float ActionInterval::advance(float dt) {
    if (done_) return dt;
    elapsed_ += dt;
    if (duration_ <= 0 || elapsed_ + kEpsilon >= duration_) {
        done_ = true;
        const double rest = elapsed_ - duration_;
        elapsed_ = duration_;
        update(1.0f);
        return rest > 0 ? static_cast<float>(rest) : 0.0f;
    }
    update(static_cast<float>(elapsed_ / duration_));
    return 0.0f;
}

float ActionInstant::advance(float dt) {
    if (done_) return dt;
    done_ = true;
    execute();
    return dt;
}

}  // namespace engine
