// libFuzzer target: the replay-script parser (parseReplayScript) on arbitrary bytes. An accepted
// script holds only commands within the language's limits, and printed again it parses back to the
// same commands; a refused one names a line of the input.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/runner/ReplayScript.h"
#include "reliability/ReplayFormat.h"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

bool finite(engine::Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxCoordinate &&
           std::fabs(p.y) <= kMaxCoordinate;
}

void checkCommand(const ReplayCommand& c) {
    using K = ReplayCommand::Kind;
    switch (c.kind) {
        case K::Wait: require(c.seconds >= 0 && c.seconds <= kMaxWaitSeconds); break;
        case K::Touch: {
            // Only an end (up, cancel) may come without points: its fingers end where they are.
            const bool ends = c.phase == engine::TouchPhase::Ended || c.phase == engine::TouchPhase::Cancelled;
            require(ends || !c.points.empty());
            require(c.points.size() <= (c.finger >= 0 ? 1 : kMaxTouchPoints));
            require(c.finger >= -1 && c.finger <= kMaxFinger);
            require(std::all_of(c.points.begin(), c.points.end(), finite));
            break;
        }
        case K::Tap: require(c.points.size() == 1 && finite(c.points[0]) && c.finger == -1); break;
        case K::Dump:
        case K::Screenshot:
            require(!c.file.empty() && c.file.find('#') == std::string::npos && c.file.find('\n') == std::string::npos);
            break;
        default: require(c.points.empty() && c.finger == -1); break;
    }
}

bool same(const ReplayCommand& a, const ReplayCommand& b) {
    if (a.kind != b.kind || a.seconds != b.seconds || a.phase != b.phase || a.finger != b.finger || a.ad != b.ad ||
        a.rating != b.rating || a.file != b.file || a.points.size() != b.points.size())
        return false;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReplayScript script;
    script.commands.push_back({});   // a refused script leaves the output as it was
    ReplayParseError error;
    if (!parseReplayScript(text, script, error)) {
        require(script.commands.size() == 1);
        require(!error.message.empty());
        const long lines = 1 + std::count(text.begin(), text.end(), '\n');
        require(error.line >= 0 && error.line <= lines);
        return 0;
    }
    int lastLine = 0;
    for (const ReplayCommand& c : script.commands) {
        checkCommand(c);
        require(c.line > lastLine);
        lastLine = c.line;
    }
    ReplayScript again;
    require(parseReplayScript(reliability_test::formatScript(script.commands), again, error));
    require(again.commands.size() == script.commands.size());
    for (std::size_t i = 0; i < again.commands.size(); ++i) require(same(script.commands[i], again.commands[i]));
    return 0;
}
