// HeadlessDriver.cpp - a window-less frame loop at exactly 1/60 s a frame.
#include "engine/backend/headless/HeadlessDriver.h"

#include <cmath>
#include <memory>

#include "engine/backend/headless/RecordingUrlOpener.h"
#include "engine/core/Application.h"
#include "engine/core/Platform.h"
#include "engine/core/Stage.h"

namespace engine {

HeadlessDriver::HeadlessDriver() {
    Stage& stage = engine::stage();
    // A frame of exactly the design size: a view point is a design point.
    if (!stage.getView()) stage.createView();
    // Headless runs never start a browser: URLs are only recorded unless an opener is installed.
    if (!engine::platform().urlOpener()) engine::platform().setUrlOpener(std::make_unique<RecordingUrlOpener>());
}

bool HeadlessDriver::launch(Application& app) {
    app.initGLContextAttrs();
    return app.applicationDidFinishLaunching();
}

void HeadlessDriver::background(Application& app) { app.applicationDidEnterBackground(); }

void HeadlessDriver::foreground(Application& app) { app.applicationWillEnterForeground(); }

void HeadlessDriver::stepFrames(int frames) {
    Stage& stage = engine::stage();
    for (int i = 0; i < frames; ++i) stage.step(kStep);
}

void HeadlessDriver::advance(double seconds) {
    if (seconds <= 0) return;
    stepFrames(static_cast<int>(std::llround(seconds / static_cast<double>(kStep))));
}

void HeadlessDriver::touches(TouchPhase phase, const std::vector<Vec2>& designPoints) {
    Stage& stage = engine::stage();
    std::vector<std::pair<int, Vec2>> list;
    list.reserve(designPoints.size());
    for (std::size_t i = 0; i < designPoints.size(); ++i)
        list.emplace_back(static_cast<int>(i), stage.convertToView(designPoints[i]));
    stage.input().queueTouches(phase, list);
}

void HeadlessDriver::key(KeyCode code, bool pressed) { engine::stage().input().queueKey(code, pressed); }

}  // namespace engine
