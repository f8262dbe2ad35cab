// WindowPlacement.h - where the window was, and where a window should go.
//
// The desktop window comes back where the player left it: its size and position when it was last
// a plain window (not fullscreen, not maximised), and whether it was fullscreen or maximised, in a
// small text file the app names (one "key value" line each). The file is replaced in one step
// (a temporary file, fsync, rename, fsync of the folder), so a crash or a full disk leaves the
// old placement or the new one, never half of one. A missing or damaged file means "no placement":
// the first window is then sized to the screen.
//
// The rest is arithmetic on screen rectangles (origin top left, screen coordinates), tested as such.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Letterbox.h"

namespace engine {

// The frame the window manager draws around the window's own area (title bar on top).
struct WindowBorders {
    int top = 0, left = 0, bottom = 0, right = 0;
    constexpr bool operator==(const WindowBorders&) const = default;
};

struct WindowPlacement {
    // x, y: the outer top-left corner of the frame, title bar included (where a window manager puts
    // a new window asked for at x, y, so the window does not creep down by a title bar each run);
    // w, h: the size of the window's own area, without the frame.
    PixelRect window;
    WindowBorders borders;     // the frame as it was (to check the place against the screens)
    bool fullscreen = false;
    bool maximized = false;
};

// Reads a placement; false (and `out` untouched) when the file is missing, damaged or absurd.
bool loadWindowPlacement(const std::string& path, WindowPlacement& out);
// Writes a placement safely (see above); false, with a warning, when it cannot be written.
bool saveWindowPlacement(const std::string& path, const WindowPlacement& placement);

// The first window: the largest window area of `shape`'s proportions that fits `usable` (the
// screen less its panels) with the borders around it, centred there; x, y is the window area's own
// corner (inside the frame). Never smaller than `minimum` on its short side.
PixelRect firstWindowRect(const PixelRect& usable, const WindowBorders& borders, Size shape, int minimum = 96);

// A remembered window (frame corner and window size, as in WindowPlacement) checked against the
// screens as they are now: kept where it was when its title bar can be reached on one of them, else
// centred on the first; shrunk (keeping its shape) when its frame is larger than that screen's
// usable area, and moved just enough to bring the whole frame onto it.
PixelRect placeOnScreens(const WindowPlacement& remembered, const std::vector<PixelRect>& usableAreas,
                         int minimum = 96);

}  // namespace engine
