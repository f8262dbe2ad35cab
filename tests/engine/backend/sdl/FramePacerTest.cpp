// Frame pacing as arithmetic: sleeping loops keep their rate without drift, start again after a
// stall, and presents that do not wait for the display are found out.
#include <gtest/gtest.h>

#include "engine/backend/sdl/FramePacer.h"

using engine::FramePacer;
using engine::VsyncWatch;

TEST(FramePacerTest, DeadlinesDoNotDriftWhateverTheFramesCost) {
    FramePacer pacer;
    const double interval = 1.0 / 60;
    double now = 100.0, first = 0;
    // Each frame's work and the sleep's late wake-up vary; the deadlines stay on the grid.
    const double work[] = {0.002, 0.015, 0.0001, 0.009, 0.0162};
    for (int k = 1; k <= 6000; ++k) {
        now += work[k % 5];
        const double wake = pacer.nextWake(now, interval);
        if (k == 1) first = wake - interval;
        ASSERT_NEAR(wake, first + k * interval, 1e-6) << "frame " << k;
        now = std::max(now, wake) + 0.0003;   // the sleep ends a little late
    }
    // 6000 frames took 100 s of the clock: 60 a second, not 59.
    EXPECT_NEAR(now - 100.0, 100.0, 0.05);
}

TEST(FramePacerTest, AStallStartsTheGridAgainInsteadOfRacing) {
    FramePacer pacer;
    const double interval = 0.02;
    EXPECT_DOUBLE_EQ(pacer.nextWake(10.0, interval), 10.02);
    // Half a second lost (a debugger, a suspended laptop): no burst of frames to catch up.
    EXPECT_DOUBLE_EQ(pacer.nextWake(10.5, interval), 10.52);
    // A little late is caught up on the grid.
    EXPECT_DOUBLE_EQ(pacer.nextWake(10.53, interval), 10.54);
}

TEST(FramePacerTest, PresentsThatReturnAtOnceAreNotVsync) {
    const double interval = 1.0 / 60;
    VsyncWatch real, fake;
    double t = 0;
    for (int k = 0; k < 200; ++k, t += interval) EXPECT_TRUE(real.presented(t, interval)) << k;
    t = 0;
    bool paced = true;
    for (int k = 0; k < 2000 && paced; ++k, t += 0.002) paced = fake.presented(t, interval);   // 500 a second
    EXPECT_FALSE(paced);
    EXPECT_FALSE(fake.paces());
}
