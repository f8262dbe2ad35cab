// The browser's frame times to whole 1/60 s steps: the display's rate, its wobble, long gaps.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/backend/web/FixedSteps.h"

namespace {

using engine::FixedSteps;

// Steps run over `seconds` of frames at `hz`, each frame time off by up to `wobble` seconds.
std::vector<int> run(double hz, double seconds, double wobble, unsigned seed = 7) {
    FixedSteps steps;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> off(-wobble, wobble);
    std::vector<int> out;
    const int frames = static_cast<int>(std::lround(seconds * hz));
    for (int i = 0; i <= frames; ++i) out.push_back(steps.advance(100.0 + i / hz + (i ? off(rng) : 0)));
    return out;
}

TEST(FixedSteps, EachDisplayRateRunsTheGameAtSixtyStepsASecond) {
    struct Case {
        double hz;
        int least, most;   // steps a frame
    };
    const Case cases[] = {{60, 1, 1}, {120, 0, 1}, {144, 0, 1}, {50, 1, 2}, {30, 2, 2}};
    for (const Case& c : cases) {
        const std::vector<int> s = run(c.hz, 10, 0);
        EXPECT_EQ(s[0], 1) << c.hz << " Hz: the first frame runs one step";
        int total = 0;
        for (std::size_t i = 1; i < s.size(); ++i) {
            EXPECT_GE(s[i], c.least) << c.hz << " Hz, frame " << i;
            EXPECT_LE(s[i], c.most) << c.hz << " Hz, frame " << i;
            total += s[i];
        }
        EXPECT_NEAR(total, 600, 1) << c.hz << " Hz: ten seconds of frames are ten seconds of game";
    }
}

TEST(FixedSteps, AWobblingSixtyHertzFrameNeitherSkipsAStepNorRunsTwo) {
    // Frame times off by up to 6 ms either way (a busy machine, a browser's timer rounding).
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::vector<int> s = run(60, 5, 0.006, seed);
        for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], 1) << "seed " << seed << ", frame " << i;
    }
}

TEST(FixedSteps, ALongGapCatchesUpAtMostATenthOfASecond) {
    FixedSteps steps;
    EXPECT_EQ(steps.advance(1.0), 1);
    EXPECT_EQ(steps.advance(1.0 + 1.0 / 60), 1);
    EXPECT_EQ(steps.advance(31.0), FixedSteps::kMaxSteps);   // thirty seconds away
    EXPECT_EQ(steps.advance(31.0 + 1.0 / 60), 1);             // and then on as before
    EXPECT_EQ(steps.advance(31.0 + 2.0 / 60), 1);
    EXPECT_EQ(steps.advance(31.0 + 2.0 / 60), 0);             // the same frame time again
    EXPECT_EQ(steps.advance(30.0), 0);                        // a clock that went back
    EXPECT_EQ(steps.advance(30.0 + 1.0 / 60), 1);
}

TEST(FixedSteps, AfterARestartTheTimeAwayIsNotGameTime) {
    FixedSteps steps;
    steps.advance(5.0);
    steps.advance(5.0 + 1.0 / 60);
    steps.restart();
    EXPECT_EQ(steps.advance(9.0), 1);   // shown again four seconds later: one step, as a first frame
    EXPECT_EQ(steps.advance(9.0 + 1.0 / 60), 1);
}

}  // namespace
