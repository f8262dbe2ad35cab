// ReplayScript.h - the replay language: one command a line, '#' starts a comment, points in design
// space (768 x 1024, origin bottom left). docs/replay.md is the reference.
//
//   wait S                      let S seconds pass (whole 1/60 s frames)
//   down|move|up|cancel X Y [X Y ...]  one touch event, one touch per point (fingers 0, 1, ...)
//   up|cancel                   every finger that is down ends (or is cancelled) where it is
//   down#N X Y | move#N X Y     finger N (0..9) alone; it stays down until its up#N or cancel#N
//   up#N [X Y] | cancel#N [X Y] finger N ends (or is cancelled), where it is without a point
//   tap X Y                     down, then up
//   key back                    the back key, pressed and released
//   background | foreground     the app's lifecycle hooks
//   host share-done|banner-on|banner-off   the host's native callbacks
//   host ad shown|none|missing  what the host's interstitial call answers from now on
//   rating display|decline|rate|later      the rating plugin's callbacks
//   dump FILE | screenshot FILE the state as JSON | the current frame as PNG
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/runner/GameSession.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"

struct ReplayCommand {
    enum class Kind {
        Wait,
        Touch,        // phase + points (+ finger)
        Tap,          // points[0]
        BackKey,
        Background,
        Foreground,
        ShareDone,
        BannerOn,
        BannerOff,
        AdResult,     // ad
        Rating,       // rating
        Dump,         // file
        Screenshot,   // file
    };
    Kind kind = Kind::Wait;
    int line = 0;                      // 1-based line in the script
    double seconds = 0;                // Wait
    engine::TouchPhase phase = engine::TouchPhase::Began;
    std::vector<engine::Vec2> points;  // Touch, Tap. A Touch that ends (up, cancel) may have none:
                                       // its fingers end where they are
    int finger = -1;                   // Touch: the finger N of "down#N"...; -1: fingers 0, 1, ...
    ::AdResult ad = ::AdResult::None;
    RatingAnswer rating = RatingAnswer::Display;
    std::string file;                  // Dump, Screenshot
};

struct ReplayParseError {
    int line = 0;
    std::string message;
    // "line N: message"
    std::string text() const;
};

struct ReplayScript {
    std::vector<ReplayCommand> commands;
};

// Limits that keep a script from running away.
inline constexpr double kMaxWaitSeconds = 24 * 3600;   // one wait
inline constexpr std::size_t kMaxTouchPoints = 10;      // fingers in one event
inline constexpr int kMaxFinger = 9;                     // N of "down#N" and the others
inline constexpr double kMaxCoordinate = 100000;         // |x|, |y| of a point
inline constexpr std::size_t kMaxScriptBytes = 16 * 1024 * 1024;

// Parses a whole script. On the first bad line returns false with `error` set (no command is kept).
bool parseReplayScript(const std::string& text, ReplayScript& out, ReplayParseError& error);
