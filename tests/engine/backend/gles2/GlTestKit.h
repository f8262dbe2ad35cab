// GlTestKit.h - the renderer's pixel tests: a private Xvfb, a hidden SDL window with the engine's GL
// context on it (Mesa's llvmpipe here), frames read back, the software frame of the same draw list,
// and comparisons of the two.
//
// A test is skipped when Xvfb is not installed; it fails when Xvfb runs but no GL context comes up.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/gles2/Gles2Renderer.h"
#include "engine/backend/sdl/SdlGlContext.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/DrawList.h"
#include "support/ChildProcess.h"
#include "tests/engine/backend/sdl/SdlFixture.h"

namespace gltest {

// Straight RGBA rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return rgba.data() + (std::size_t(y) * width + x) * 4; }
};

// Starts Xvfb on a display it picks itself and points DISPLAY at it; killed with the object.
class XServer {
public:
    bool start(std::string& why) {
        if (!child_process::onPath("Xvfb")) {
            why = "Xvfb is not installed";
            return false;
        }
        int fds[2];
        if (::pipe(fds) != 0) return false;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        if (!xvfb_.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1200x24", "-nolisten",
                          "tcp"},
                         {}, false, fds[1])) {
            why = "Xvfb did not start";
            return false;
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = child_process::Clock::now() + std::chrono::seconds(15);
        while (child_process::Clock::now() < end && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 200) > 0) {
                char ch[32];
                ssize_t n = ::read(fds[0], ch, sizeof ch);
                if (n <= 0) break;
                number.append(ch, static_cast<std::size_t>(n));
            }
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            why = "Xvfb gave no display number";
            return false;
        }
        ::setenv("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str(), 1);
        return true;
    }

private:
    child_process::Child xvfb_;
};

// A hidden window of w x h with a GL context, made current.
class GlWindow {
public:
    ~GlWindow() { close(); }
    bool open(int w, int h, std::string& why, bool desktopGl = false) {
        if (!x_.start(why)) return false;
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("SDL video: ") + SDL_GetError();
            return false;
        }
        video_ = true;
        engine::SdlGlContext::prepareWindowAttributes();
        window_ = SDL_CreateWindow("gles2 test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) {
            why = std::string("window: ") + SDL_GetError();
            return false;
        }
        if (!gl_.create(window_, desktopGl)) {
            why = "GL context: " + gl_.error();
            return false;
        }
        gl_.setSwapInterval(0);
        width_ = w;
        height_ = h;
        return true;
    }
    void close() {
        gl_.destroy();
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_ = false;
    }
    engine::SdlGlContext& context() { return gl_; }
    const engine::GlesApi& api() const { return gl_.api(); }
    engine::BatchTarget target() const { return {width_, height_, {768, 1024}}; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    XServer x_;
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    engine::SdlGlContext gl_;
    int width_ = 0, height_ = 0;
};

inline Picture readBack(engine::Gles2Renderer& r) {
    Picture p;
    EXPECT_TRUE(r.readPixels(p.rgba, p.width, p.height)) << "no frame to read";
    return p;
}

// What the output (the window's framebuffer) shows now, rows from the top.
inline Picture readOutput(const engine::GlesApi& gl, int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(std::size_t(w) * h * 4);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    std::vector<uint8_t> flipped(p.rgba.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(p.rgba.begin() + std::ptrdiff_t(std::size_t(h - 1 - y) * w * 4), std::size_t(w) * 4,
                    flipped.begin() + std::ptrdiff_t(std::size_t(y) * w * 4));
    p.rgba.swap(flipped);
    return p;
}

// The software frame (SDL's software renderer, as screenshots are made) of the same list.
inline Picture software(const engine::DrawList& list, int w, int h) {
    engine::SoftwareFrame f(w, h);
    f.render(list);
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color4B c = f.pixel(x, y);
            uint8_t* d = p.rgba.data() + (std::size_t(y) * w + x) * 4;
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            d[3] = 255;
        }
    return p;
}

// The largest difference of one colour channel over all pixels, and where.
struct Difference {
    int most = 0;
    int x = -1, y = -1;
    long long over = 0;   // pixels with a channel off by more than the tolerance asked for
};
inline Difference compare(const Picture& a, const Picture& b, int tolerance = 0) {
    Difference d;
    if (a.width != b.width || a.height != b.height) {
        d.most = 256;
        return d;
    }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            int m = 0;
            for (int k = 0; k < 3; ++k) m = std::max(m, std::abs(int(p[k]) - int(q[k])));
            if (m > tolerance) ++d.over;
            if (m > d.most) {
                d.most = m;
                d.x = x;
                d.y = y;
            }
        }
    return d;
}

// Where either picture is flat (the square of `radius` around a pixel all of one colour), the other
// must show that colour too (within `tolerance`): pictures of the same things agree everywhere but
// along edges, which the renderers filter differently. The pixels where they do not.
inline long long flatApart(const Picture& a, const Picture& b, int radius = 2, int tolerance = 8, int* firstX = nullptr,
                           int* firstY = nullptr) {
    auto flat = [&](const Picture& p, int x, int y) {
        const uint8_t* c = p.at(x, y);
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const uint8_t* d = p.at(x + dx, y + dy);
                if (d[0] != c[0] || d[1] != c[1] || d[2] != c[2]) return false;
            }
        return true;
    };
    long long n = 0;
    for (int y = radius; y < a.height - radius; ++y)
        for (int x = radius; x < a.width - radius; ++x) {
            if (!flat(a, x, y) && !flat(b, x, y)) continue;
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            if (std::abs(p[0] - q[0]) > tolerance || std::abs(p[1] - q[1]) > tolerance || std::abs(p[2] - q[2]) > tolerance) {
                if (n++ == 0 && firstX) {
                    *firstX = x;
                    *firstY = y;
                }
            }
        }
    return n;
}

// Region by region: the mean colour of every block x block square. Sprites' edges are filtered a
// little differently by the two renderers; a sprite missing, moved or of the wrong colour changes
// the mean of the blocks it covers by far more. The blocks whose means differ by more than
// `tolerance` in a channel, as "x,y" of their top left corners.
inline std::vector<std::string> blocksApart(const Picture& a, const Picture& b, int block, double tolerance,
                                            double* worst = nullptr) {
    std::vector<std::string> out;
    if (worst) *worst = 0;
    for (int by = 0; by + block <= a.height; by += block)
        for (int bx = 0; bx + block <= a.width; bx += block) {
            double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x)
                    for (int k = 0; k < 3; ++k) {
                        sa[k] += a.at(x, y)[k];
                        sb[k] += b.at(x, y)[k];
                    }
            const double n = double(block) * block;
            for (int k = 0; k < 3; ++k)
                if (worst) *worst = std::max(*worst, std::abs(sa[k] - sb[k]) / n);
            for (int k = 0; k < 3; ++k)
                if (std::abs(sa[k] - sb[k]) / n > tolerance) {
                    out.push_back(std::to_string(bx) + "," + std::to_string(by));
                    break;
                }
        }
    return out;
}

// Writes a picture as PNG (for a failure to look at).
inline void save(const Picture& p, const std::string& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(p.rgba.data()), p.width, p.height, 32,
                                                        p.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

// A fixture with a window of the size the test asks for, a fresh stage and image cache over a
// temporary folder (sdl_test::SdlTest).
class GlTest : public sdl_test::SdlTest {
protected:
    void openWindow(int w, int h, bool desktopGl = false) {
        std::string why;
        if (!window.open(w, h, why, desktopGl)) {
            if (why == "Xvfb is not installed") GTEST_SKIP() << why;
            FAIL() << why;
        }
    }
    GlWindow window;
};

}  // namespace gltest
