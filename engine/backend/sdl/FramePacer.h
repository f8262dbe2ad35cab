// FramePacer.h - keeps the desktop loop at its frame rate without burning the processor.
//
// Two halves, both plain arithmetic on seconds so they can be tested without a clock:
//   * FramePacer: the deadlines of a loop that sleeps (no vsync): frame k is due at start + k * interval,
//     so the rate does not drift however long each frame's work and the sleep's wake-up take. A
//     loop that fell more than one interval behind (a stall, a debugger) starts counting afresh
//     instead of racing to catch up.
//   * VsyncWatch: whether presenting really waits for the display. Drivers may say they wait and then
//     return at once (a virtual X server, some software GL): more than `kMaxRateFactor` times the
//     wanted frames in a second of presents means vsync does not pace this loop.
#pragma once

namespace engine {

class FramePacer {
public:
    // The time to sleep until before the next frame, given the time now; after a stall, now itself.
    double nextWake(double now, double interval) {
        if (!(interval > 0)) return now;
        if (!started_ || now > deadline_ + interval) {
            started_ = true;
            deadline_ = now;   // start (again) from here
        }
        deadline_ += interval;
        return deadline_;
    }
    void restart() { started_ = false; }

private:
    bool started_ = false;
    double deadline_ = 0;
};

class VsyncWatch {
public:
    static constexpr double kMaxRateFactor = 1.3;

    // One present finished at `now`. False once presents came clearly faster than `interval` asks.
    bool presented(double now, double interval) {
        if (!paces_) return false;
        if (frames_ == 0) windowStart_ = now;
        ++frames_;
        const double span = now - windowStart_;
        if (span >= 1.0) {
            if (frames_ - 1 > kMaxRateFactor * span / interval) paces_ = false;
            frames_ = 0;
        }
        return paces_;
    }
    bool paces() const { return paces_; }

private:
    bool paces_ = true;
    int frames_ = 0;
    double windowStart_ = 0;
};

}  // namespace engine
