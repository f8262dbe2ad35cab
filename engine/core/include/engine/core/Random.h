// Random.h - the engine context's seedable generator (engine::rng()). Everything random in the game
// and the particle systems draws from it, so a replay with the same seed is exact.
#pragma once

#include <cstdint>

#include "engine/core/Context.h"

namespace engine {

class Random {
public:
    void seed(uint64_t s);
    // Uniform integer in [lo, hi], both ends included (lo <= hi).
    int intInRange(int lo, int hi);
    // Uniform float in [0, 1).
    float unit();
    // Uniform float in [-1, 1).
    float minusOneToOne() { return unit() * 2.0f - 1.0f; }

private:
    uint64_t next();
    uint64_t state_ = 0x853c49e6748fea9bULL;
};

}  // namespace engine
