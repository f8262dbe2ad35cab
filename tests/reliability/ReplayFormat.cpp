// ReplayFormat.cpp - commands to script lines, with numbers printed exactly.
#include "reliability/ReplayFormat.h"

#include <cstdio>

namespace reliability_test {

using engine::TouchPhase;
using engine::Vec2;
using K = ReplayCommand::Kind;

namespace {

// Seventeen significant digits are enough for a double to read back as the same value, so a
// one-frame wait of 1/60 s prints as 0.016666666666666666. The longest such text fits well within
// 40 characters.
std::string exact(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Coordinates are floats, for which nine significant digits are enough: 0.1f prints as
// 0.100000001, where the double overload would give 0.10000000149011612. Negative zero keeps its
// sign, as "-0".
std::string exact(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

}  // namespace

std::string formatCommand(const ReplayCommand& c) {
    std::string out;
    // Appends x and y of every point after the word, in order; without points the bare word is
    // left, as for an "up" that ends fingers where they are.
    auto points = [&](std::string op) {
        out = std::move(op);
        for (const Vec2& p : c.points) out += " " + exact(p.x) + " " + exact(p.y);
    };
    switch (c.kind) {
        case K::Wait: return "wait " + exact(c.seconds);
        case K::Touch:
            // A negative finger means that no id was given, so the suffix is left out; finger 3
            // going down at (12.5, -40) gives "down#3 12.5 -40".
            points(std::string(c.phase == TouchPhase::Began   ? "down"
                               : c.phase == TouchPhase::Moved ? "move"
                               : c.phase == TouchPhase::Ended ? "up"
                                                              : "cancel") +
                   (c.finger >= 0 ? "#" + std::to_string(c.finger) : ""));
            return out;
        case K::Tap: points("tap"); return out;
        case K::BackKey: return "key back";
        case K::Background: return "background";
        case K::Foreground: return "foreground";
        case K::ShareDone: return "host share-done";
        case K::BannerOn: return "host banner-on";
        case K::BannerOff: return "host banner-off";
        case K::AdResult:
            return std::string("host ad ") +
                   (c.ad == AdResult::Shown ? "shown" : c.ad == AdResult::None ? "none" : "missing");
        case K::Rating:
            switch (c.rating) {
                case RatingAnswer::Display: return "rating display";
                case RatingAnswer::Decline: return "rating decline";
                case RatingAnswer::Rate: return "rating rate";
                case RatingAnswer::Later: return "rating later";
            }
            break;
        case K::Dump: return "dump " + c.file;
        case K::Screenshot: return "screenshot " + c.file;
    }
    // Reached only by a kind or rating value that has no case above.
    return "# ?";
}

// Keeps the order and ends every line, the last too, with a newline; an empty list gives an empty
// string.
std::string formatScript(const std::vector<ReplayCommand>& commands) {
    std::string out;
    for (const ReplayCommand& c : commands) out += formatCommand(c) + "\n";
    return out;
}

}  // namespace reliability_test
