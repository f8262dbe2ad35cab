// Random.cpp - the shared generator: SplitMix64, seedable, with unbiased ranges.
#include "engine/core/Random.h"

#include <utility>

namespace engine {

void Random::seed(uint64_t s) { state_ = s; }

uint64_t Random::next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int Random::intInRange(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - static_cast<int64_t>(lo)) + 1;
    // Rejection sampling: drop the top values that would favour the low end of the range.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t v;
    do {
        v = next();
    } while (v >= limit);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(v % span));
}

float Random::unit() {
    // 24 random bits: every value is exactly representable and below 1.
    return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f);
}

}  // namespace engine
