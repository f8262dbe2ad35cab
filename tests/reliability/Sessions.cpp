// Sessions.cpp - the sessions and script commands the tools use.
#include "reliability/Reliability.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/runner/ReplayRunner.h"
#include "app/runner/StateDump.h"
#include "core/Globals.h"
#include "engine/backend/headless/HeadlessDriver.h"
#include "engine/core/Events.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Layer.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "playareas/PlayArea_1.h"
#include "playareas/PlayArea_3.h"
#include "playareas/PlayArea_4.h"

namespace reliability_test {

bool longTests() {
    const char* v = std::getenv("VELTROMA_LONG_TESTS");
    return v && std::string(v) == "1";
}

// ---- sessions

SessionOptions sessionOptions(uint64_t seed, const std::string& assetsDir) {
    SessionOptions o;
    o.assetsDir = assetsDir.empty() ? std::string(VELTROMA_TEST_ASSETS) : assetsDir;
    o.seed = seed;
    o.quiet = true;
    return o;
}

void relaxStore() { engine::store().setDurable(false); }

bool run(GameSession& s, const ReplayCommand& c) {
    std::string error;
    return runReplayCommand(s, c, error);
}

ReplayCommand waitFrames(int frames) {
    ReplayCommand c;
    c.kind = K::Wait;
    c.seconds = frames / 60.0;
    return c;
}

// A point as far as a script can say: a tool dragged far off the screen has its centre there,
// and a touch aimed near it may land a little beyond.
namespace {
Vec2 sayable(Vec2 p) {
    const float m = static_cast<float>(kMaxCoordinate);
    return {std::clamp(p.x, -m, m), std::clamp(p.y, -m, m)};
}
}  // namespace

ReplayCommand touch(TouchPhase phase, std::vector<Vec2> points) {
    ReplayCommand c;
    c.kind = K::Touch;
    c.phase = phase;
    for (Vec2& p : points) p = sayable(p);
    c.points = std::move(points);
    return c;
}

ReplayCommand tapAt(Vec2 p) {
    ReplayCommand c;
    c.kind = K::Tap;
    c.points = {sayable(p)};
    return c;
}

ReplayCommand simple(ReplayCommand::Kind kind) {
    ReplayCommand c;
    c.kind = kind;
    return c;
}

}  // namespace reliability_test
