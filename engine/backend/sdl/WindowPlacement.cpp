// WindowPlacement.cpp - the placement file and the screen arithmetic.
#include "WindowPlacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Anything beyond this is not a window anybody had (and keeps the arithmetic far from overflow).
constexpr int kMaxCoordinate = 1 << 20;
constexpr long kMaxFileBytes = 4096;

bool readSmallFile(const std::string& path, std::string& out) {
    // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer, so the
    // file type can be checked on the descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // A folder or a FIFO in its place is no placement (and must not hang the start).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        ::close(fd);
        return false;
    }
    // One byte over the limit, because the file may grow after fstat. The loop stops when the
    // buffer is full, so a growing file cannot run past it.
    char buf[kMaxFileBytes + 1];
    std::size_t n = 0;
    for (;;) {
        const ssize_t r = ::read(fd, buf + n, sizeof buf - n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        n += static_cast<std::size_t>(r);
        if (n == sizeof buf) break;
    }
    ::close(fd);
    out.assign(buf, n);
    return true;
}

bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        // A signal can interrupt the write before any byte is taken, so it is tried again. A short
        // write just moves p on, and the loop sends the rest.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    return true;
}

bool parseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number, so "12px" is refused. The range check comes before the
    // cast, so the value fits an int, and out is left alone on failure.
    if (errno != 0 || *end != '\0' || v < -kMaxCoordinate || v > kMaxCoordinate) return false;
    out = static_cast<int>(v);
    return true;
}

long long overlap(const PixelRect& a, const PixelRect& b) {
    // The nearer right edge minus the farther left edge: spans 0 to 100 and 60 to 160 share 100 -
    // 60 = 40. Rectangles that are apart give a negative number here, and two negatives would
    // multiply to a false area, hence the sign test below.
    const long long w = std::min<long long>(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min<long long>(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return (w > 0 && h > 0) ? w * h : 0;
}

// Shrinks w x h (keeping its proportions) until it fits max w x max h.
void fitInside(int& w, int& h, int maxW, int maxH, int minimum) {
    if (w <= 0 || h <= 0) return;
    // The 1.0 keeps a window that already fits at its size. 1600 x 1000 into 1200 x 800 gives
    // min(1, 0.75, 0.8) = 0.75, so 1200 x 750.
    const double scale = std::min({1.0, double(maxW) / w, double(maxH) / h});
    if (scale < 1.0) {
        // The minimum wins over the fit, so the result can still be larger than the room, and its
        // proportions can change.
        w = std::max(minimum, static_cast<int>(std::floor(w * scale)));
        h = std::max(minimum, static_cast<int>(std::floor(h * scale)));
    }
}

}  // namespace

// Everything is gathered in a local placement and copied to out only at the end, so a rejected
// file leaves the caller's values as they were. Border and state keys may be absent and then keep
// their defaults.
bool loadWindowPlacement(const std::string& path, WindowPlacement& out) {
    std::string text;
    if (path.empty() || !readSmallFile(path, text)) return false;
    WindowPlacement p;
    bool have[4] = {false, false, false, false};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) return false;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        int v = 0;
        // Checked before the key is looked at, so even an unknown key needs a whole number in
        // range, or the entire file is refused.
        if (!parseInt(value, v)) return false;
        if (key == "x") p.window.x = v, have[0] = true;
        else if (key == "y") p.window.y = v, have[1] = true;
        else if (key == "width") p.window.w = v, have[2] = true;
        else if (key == "height") p.window.h = v, have[3] = true;
        else if (key == "frame-top") p.borders.top = std::clamp(v, 0, 1000);
        else if (key == "frame-left") p.borders.left = std::clamp(v, 0, 1000);
        else if (key == "frame-bottom") p.borders.bottom = std::clamp(v, 0, 1000);
        else if (key == "frame-right") p.borders.right = std::clamp(v, 0, 1000);
        else if (key == "fullscreen") p.fullscreen = v != 0;
        else if (key == "maximized") p.maximized = v != 0;
        // Unknown keys are a newer build's: ignored.
    }
    // Position and size are all required. The size limit is 2^20 / 4 = 262144, well below what
    // parseInt lets through.
    if (!have[0] || !have[1] || !have[2] || !have[3] || p.window.w <= 0 || p.window.h <= 0 ||
        p.window.w > kMaxCoordinate / 4 || p.window.h > kMaxCoordinate / 4)
        return false;
    out = p;
    return true;
}

bool saveWindowPlacement(const std::string& path, const WindowPlacement& p) {
    if (path.empty() || p.window.empty()) return false;
    std::ostringstream text;
    text << "# the game window as it was last left\n"
         << "x " << p.window.x << "\ny " << p.window.y << "\nwidth " << p.window.w << "\nheight " << p.window.h
         << "\nframe-top " << p.borders.top << "\nframe-left " << p.borders.left << "\nframe-bottom "
         << p.borders.bottom << "\nframe-right " << p.borders.right << "\nfullscreen " << (p.fullscreen ? 1 : 0) << "\nmaximized " << (p.maximized ? 1 : 0) << "\n";
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // replaces the six X characters in this very string, which later names the file to rename or
    // remove.
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        ENGINE_WARN("cannot save the window's place in %s: %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    // The data is synced before the rename. Otherwise a crash could leave the final name pointing
    // at an empty or partial file in place of the old placement.
    bool ok = writeAll(fd, text.str()) && ::fsync(fd) == 0;
    // close stands on the left so that it runs even when writing failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        // Kept before unlink, which may overwrite errno. It can be zero when write took no bytes
        // without reporting an error, and EIO is reported then.
        const int e = errno;
        ::unlink(tmp.c_str());
        ENGINE_WARN("cannot save the window's place as %s: %s", path.c_str(), std::strerror(e ? e : EIO));
        return false;
    }
    // Syncing the folder makes the new name itself durable. The placement is already in place, so
    // a failure here does not change the result.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);   // some file systems cannot sync a folder; the rename is as durable as they allow
        ::close(dfd);
    }
    return true;
}

PixelRect firstWindowRect(const PixelRect& usable, const WindowBorders& b, Size shape, int minimum) {
    // The borders come off before the shape is fitted, so the returned size is that of the
    // content. The floor keeps it positive on a tiny screen.
    const int availW = std::max(minimum, usable.w - b.left - b.right);
    const int availH = std::max(minimum, usable.h - b.top - b.bottom);
    PixelRect fit = letterbox(availW, availH, shape);
    if (fit.empty()) fit = {0, 0, availW, availH};
    int w = fit.w, h = fit.h;
    if (std::min(w, h) < minimum) {
        // The shorter side is raised to the minimum and the other follows in proportion: 400 x 200
        // with a minimum of 300 grows by 1.5 to 600 x 300. This may exceed the available area.
        const double grow = double(minimum) / std::min(w, h);
        w = static_cast<int>(std::lround(w * grow));
        h = static_cast<int>(std::lround(h * grow));
    }
    // Centred in the usable area, frame included.
    const int x = usable.x + b.left + std::max(0, (availW - w) / 2);
    // When the grown window is larger than the area, the offset stops at zero, so the excess runs
    // off the bottom and right and the title bar stays in view.
    const int y = usable.y + b.top + std::max(0, (availH - h) / 2);
    return {x, y, w, h};
}

PixelRect placeOnScreens(const WindowPlacement& remembered, const std::vector<PixelRect>& usable, int minimum) {
    const PixelRect& r = remembered.window;
    const WindowBorders& b = remembered.borders;
    if (usable.empty() || r.empty()) return r;
    const int frameW = r.w + b.left + b.right, frameH = r.h + b.top + b.bottom;
    const PixelRect frame{r.x, r.y, frameW, frameH};
    // A strip along the top of the frame, where it is grabbed to be moved.
    const int grabH = std::max(b.top, 24);
    const PixelRect grab{r.x, r.y, frameW, grabH};
    std::size_t best = 0;
    long long bestArea = -1;
    bool reachable = false;
    for (std::size_t i = 0; i < usable.size(); ++i) {
        const long long a = overlap(frame, usable[i]);
        // Starting from -1, the first screen is taken even with no overlap, and on a tie the
        // earlier screen stays.
        if (a > bestArea) bestArea = a, best = i;
        // Compares areas, so it asks for the equal of 48 pixels of the strip at full height. With
        // a strip 30 high that is 1440, met by 48 x 30 or 96 x 15 on a single screen.
        if (overlap(grab, usable[i]) >= 48LL * grabH) reachable = true;
    }
    // A window that cannot be grabbed on any screen goes to the first in the list, whatever its
    // overlap.
    const PixelRect& screen = usable[reachable ? best : 0];
    const int roomW = screen.w - b.left - b.right, roomH = screen.h - b.top - b.bottom;
    int w = r.w, h = r.h;
    fitInside(w, h, roomW, roomH, minimum);
    if (!reachable) return {screen.x + (roomW - w) / 2, screen.y + (roomH - h) / 2, w, h};
    const int outW = w + b.left + b.right, outH = h + b.top + b.bottom;
    const int x = std::clamp(r.x, screen.x, std::max(screen.x, screen.x + screen.w - outW));
    // std::clamp needs its low bound not above its high one. With a screen 1000 high at 0 and a
    // frame 1100 high, the high bound would be -100, so max lifts it to 0 and the top edge is
    // kept.
    const int y = std::clamp(r.y, screen.y, std::max(screen.y, screen.y + screen.h - outH));
    return {x, y, w, h};
}

}  // namespace engine
