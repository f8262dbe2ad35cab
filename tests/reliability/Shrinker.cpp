// Shrinker.cpp - the shrinker: a failing storm cut down to a short script that still fails.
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

namespace {

// The frames a command lets pass when it is replayed (a tap is a press and a release, a frame each).
int framesOf(const ReplayCommand& c) {
    switch (c.kind) {
        case ReplayCommand::Kind::Wait:
            return c.seconds > 0 ? static_cast<int>(std::llround(c.seconds / engine::HeadlessDriver::kStep)) : 0;
        case ReplayCommand::Kind::Tap: return 2;
        case ReplayCommand::Kind::AdResult:
        case ReplayCommand::Kind::Dump:
        case ReplayCommand::Kind::Screenshot: return 0;
        default: return 1;
    }
}

}  // namespace

std::vector<ReplayCommand> shrink(std::vector<ReplayCommand> input,
                                  const std::function<bool(const std::vector<ReplayCommand>&)>& fails, int maxTrials,
                                  double maxSeconds, int* trials) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int used = 0;
    auto budgetLeft = [&] {
        return used < maxTrials && std::chrono::duration<double>(Clock::now() - start).count() < maxSeconds;
    };
    std::size_t n = 2;
    while (input.size() >= 2 && budgetLeft()) {
        const std::size_t chunk = (input.size() + n - 1) / n;
        bool reduced = false;
        // Drop one chunk at a time; after a success the list is shorter to replay and the
        // granularity coarser again.
        for (std::size_t i = 0; i < n && budgetLeft(); ++i) {
            std::size_t from = i * chunk;
            if (from >= input.size()) break;
            std::size_t to = std::min(input.size(), from + chunk);
            std::vector<ReplayCommand> candidate;
            candidate.reserve(input.size() - (to - from));
            candidate.insert(candidate.end(), input.begin(), input.begin() + static_cast<long>(from));
            candidate.insert(candidate.end(), input.begin() + static_cast<long>(to), input.end());
            ++used;
            if (fails(candidate)) {
                input = std::move(candidate);
                n = std::max<std::size_t>(n - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            if (n >= input.size()) break;
            n = std::min(input.size(), n * 2);
        }
    }
    // An event that is only there for the time it takes (a stray touch while the splash runs) becomes
    // a wait of its frames, and each run of waits one wait, so the script reads as what matters.
    for (std::size_t i = 0; i < input.size() && budgetLeft(); ++i) {
        if (input[i].kind == ReplayCommand::Kind::Wait || framesOf(input[i]) == 0) continue;
        std::vector<ReplayCommand> candidate = input;
        candidate[i] = waitFrames(framesOf(input[i]));
        ++used;
        if (fails(candidate)) input = std::move(candidate);
    }
    if (budgetLeft()) {
        std::vector<ReplayCommand> merged;
        for (const ReplayCommand& c : input) {
            if (c.kind == ReplayCommand::Kind::Wait && !merged.empty() && merged.back().kind == ReplayCommand::Kind::Wait) {
                merged.back() = waitFrames(framesOf(merged.back()) + framesOf(c));
            } else {
                merged.push_back(c);
            }
        }
        ++used;
        if (merged.size() < input.size() && fails(merged)) input = std::move(merged);
    }
    // Delta debugging stops at a list from which no single event can go; a detour that needs two
    // events to undo it (a tap into another scene and the back key out again) can still go as a
    // range. Short lists try every range, longest first.
    for (bool found = true; found && input.size() >= 2 && input.size() <= 60 && budgetLeft();) {
        found = false;
        for (std::size_t len = input.size() - 1; len >= 1 && !found && budgetLeft(); --len) {
            for (std::size_t from = 0; from + len <= input.size() && !found && budgetLeft(); ++from) {
                std::vector<ReplayCommand> candidate(input.begin(), input.begin() + static_cast<long>(from));
                candidate.insert(candidate.end(), input.begin() + static_cast<long>(from + len), input.end());
                ++used;
                if (fails(candidate)) {
                    input = std::move(candidate);
                    found = true;
                }
            }
        }
    }
    if (trials) *trials = used;
    return input;
}

}  // namespace reliability_test
