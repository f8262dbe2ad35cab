// FixedSteps.cpp - whole 1/60 s steps from the browser's frame times.
#include "FixedSteps.h"

#include <cmath>

namespace engine {

int FixedSteps::advance(double now) {
    if (!started_) {
        started_ = true;
        last_ = now;
        owed_ = kStep / 2;   // the half step of slack, and this frame's step
        return 1;
    }
    double dt = now - last_;
    last_ = now;
    if (!(dt > 0)) return 0;   // the same frame time twice, or a clock that went back
    owed_ += dt;
    int steps = static_cast<int>(std::floor(owed_ / kStep));
    if (steps > kMaxSteps) {
        steps = kMaxSteps;
        owed_ = kStep / 2 + kStep * kMaxSteps;   // the rest of a long gap is dropped
    }
    owed_ -= steps * kStep;
    return steps;
}

}  // namespace engine
