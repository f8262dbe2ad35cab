// HeadlessDriver.h - runs the stage without a window: exactly 1/60 s a frame, as fast as the CPU
// allows. Input is injected in design coordinates (origin bottom left).
#pragma once

#include <utility>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Geometry.h"

namespace engine {

class Application;

class HeadlessDriver {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    // Makes the stage's plain view (its frame the design size) unless one exists; URLs are only
    // recorded unless an opener is installed.
    HeadlessDriver();

    // The app's launch: GL attributes hook, then applicationDidFinishLaunching().
    bool launch(Application& app);
    void background(Application& app);   // applicationDidEnterBackground()
    void foreground(Application& app);   // applicationWillEnterForeground()

    void stepFrames(int frames);
    // Lets `seconds` of game time pass in whole frames (rounded to the nearest frame).
    void advance(double seconds);

    // One touch event with one touch per point; ids 0, 1, ... in the order given. Not stepped.
    void touches(TouchPhase phase, const std::vector<Vec2>& designPoints);
    void key(KeyCode code, bool pressed);
};

}  // namespace engine
