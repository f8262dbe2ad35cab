// FixedSteps.h - how many fixed steps of game time each of the browser's frames runs.
//
// The browser calls back once per display refresh (60, 90, 120 Hz or whatever the screen has), at
// moments that wobble by a millisecond or two. The game always steps 1/60 s at a time, so each
// callback runs the whole steps that have come due since the last one: one a frame at 60 Hz, one
// every other frame at 120 Hz, two a frame at 30 Hz. The count starts half a step in, so a wobble
// of up to half a step neither skips a step nor runs two. After a long gap (the page was hidden,
// the machine slept) at most kMaxSteps are caught up; the rest of the gap is not game time.
#pragma once

namespace engine {

class FixedSteps {
public:
    static constexpr double kStep = 1.0 / 60.0;
    static constexpr int kMaxSteps = 6;   // 0.1 s, as the desktop's longest frame

    // The steps to run at the frame of `nowSeconds` (the browser's frame time). The first frame
    // after construction or restart() runs one step.
    int advance(double nowSeconds);
    // The next frame starts the count again (the page comes back from hidden).
    void restart() { started_ = false; }

private:
    bool started_ = false;
    double last_ = 0;
    double owed_ = 0;   // game time come due and not stepped yet
};

}  // namespace engine
