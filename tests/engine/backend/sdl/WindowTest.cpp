// The desktop main loop in a real window under Xvfb:
//   * the picture keeps its shape: at three window sizes and fullscreen it is the largest 3:4
//     rectangle that fits, centred, with the backdrop around it (checked on the screen's pixels);
//     clicks on the backdrop reach nobody, clicks on the picture arrive as touch 0 at their design
//     point; --stretch keeps the old stretched picture;
//   * Escape arrives as the back key, F11 goes fullscreen, SIGTERM ends the loop cleanly;
//   * the window comes back as it was left (size, place, fullscreen), and the first window is sized
//     to the screen, on a small screen and on a 4K one;
//   * the game's own window: its backdrop, its icon (_NET_WM_ICON), clicks traced at their design
//     points before and after a resize.
// A window manager (openbox) runs on the private X server, for fullscreen and title bars as on a
// desktop. Skipped when Xvfb, openbox or xdotool is not installed (tools/install-deps installs them);
// the pixel checks also need ImageMagick's import. Every wait is for what it means (a line of the
// probe or the game, the window manager's property, the geometry the X server reports, the frame on
// the screen), never a fixed sleep, and time-boxed generously: a busy machine only makes it longer.
// Without any display the game must not run invisibly: that part needs no X server.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "SdlFixture.h"

namespace {

using namespace child_process;
using namespace sdl_test;
namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

bool alike(Rgb a, Rgb b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string str(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// A screenshot read from a binary PPM (what ImageMagick's import writes).
struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return {-1000, -1000, -1000};
        const std::size_t i = (std::size_t(y) * w + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

std::optional<Shot> readPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Shot s;
    if (!(in >> magic >> s.w >> s.h >> maxval) || magic != "P6" || maxval != 255 || s.w <= 0 || s.h <= 0)
        return std::nullopt;
    in.get();
    s.rgb.resize(std::size_t(s.w) * s.h * 3);
    if (!in.read(reinterpret_cast<char*>(s.rgb.data()), static_cast<std::streamsize>(s.rgb.size()))) return std::nullopt;
    return s;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Box {
    int x, y, w, h;
};

// The probe's picture: four quadrants, red top left, green top right, blue bottom left, white
// bottom right. Its backdrop tile: yellow on the left half, pink on the right.
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
const Rgb kTileLeft{250, 200, 40}, kTileRight{240, 120, 200};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool") || !onPath("openbox") || !onPath("xprop") || !onPath("xwininfo"))
            GTEST_SKIP() << "Xvfb, openbox, xdotool or x11-utils is not installed";
        dir_ = fs::temp_directory_path() /
               ("veltroma-window-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        startX(1280, 1024);
    }
    void TearDown() override {
        wm_.stop(SIGTERM, 5);
        xvfb_.stop(SIGTERM, 5);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // (Re)starts the private X server with a screen of w x h. Xvfb picks a free display itself and
    // writes its number to the descriptor we hand it. -noreset: by default the server resets when its
    // last client leaves, and turns away a client that connects meanwhile; the short-lived xprop and
    // xdotool calls come and go while openbox or a game is still connecting.
    void startX(int w, int h) {
        wm_.stop(SIGTERM, 5);
        xvfb_.stop(SIGTERM, 5);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
        const fs::path xLog = dir_ / "xvfb.log", wmLog = dir_ / "openbox.log";
        ASSERT_TRUE(xvfb_.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                 "tcp", "-noreset"},
                                {}, false, fds[1], xLog.string()));
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 200) > 0) {
                char ch[32];
                ssize_t n = ::read(fds[0], ch, sizeof ch);
                if (n <= 0) break;
                number.append(ch, static_cast<std::size_t>(n));
            }
        }
        ::close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start:\n" << readFile(xLog);
        display_ = "DISPLAY=:" + number.substr(0, number.find('\n'));
        // The window manager, once it has taken the screen (it names its check window on the root).
        ASSERT_TRUE(wm_.start({"openbox", "--sm-disable"}, env(), false, -1, wmLog.string()));
        const auto wmEnd = Clock::now() + std::chrono::seconds(60);
        bool ready = false;
        while (!ready && !wm_.ended() && Clock::now() < wmEnd) {
            auto root = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env());
            ready = root && root->find("window id") != std::string::npos;
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(ready) << "openbox did not start" << (wm_.ended() ? " (it ended)" : "") << "; it printed:\n"
                           << readFile(wmLog);
    }

    // The frame the window manager put around a window: top, left, bottom, right.
    std::optional<std::array<int, 4>> frame(const std::string& window) {
        auto out = run({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}, env());
        int l = 0, r = 0, t = 0, b = 0;
        if (!out || out->find(" = ") == std::string::npos ||
            std::sscanf(out->c_str() + out->find(" = ") + 3, "%d, %d, %d, %d", &l, &r, &t, &b) != 4)
            return std::nullopt;
        return std::array<int, 4>{t, l, b, r};
    }

    // Under AddressSanitizer the window's system libraries (D-Bus, the GL driver, unloaded before
    // exit) leave allocations behind that are none of ours: the window programs run without leak
    // detection; every other error still aborts them.
    std::vector<std::string> env() const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
        std::vector<std::string> all = {display_, "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY=", options};
        all.insert(all.end(), extraEnv_.begin(), extraEnv_.end());
        return all;
    }

    std::optional<std::string> xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return run(args, env());
    }

    // The window once it is shown (the window manager has framed and placed it by then). A search
    // ends with an X error when a window it looks at goes away meanwhile (SDL makes and drops one to
    // learn what OpenGL offers): it is asked again, as it is when it finds nothing yet.
    std::string findWindow(const std::string& title, double seconds = 60) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            auto found = run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, env());
            if (found && !found->empty()) return found->substr(0, found->find('\n'));
            if (Clock::now() >= end) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The window's own area (inside its frame): where it is on the screen and its size.
    std::optional<Box> geometry(const std::string& window) {
        Child c;
        std::string out;
        if (c.start({"xwininfo", "-id", window}, env()))
            while (auto line = c.waitLine([](const std::string&) { return true; }, 30)) out += *line + "\n";
        const auto status = c.stop(0, 30);
        if (status != 0) {
            geometryError_ = "xwininfo -id " + window + " ended with " +
                             (status ? "status " + std::to_string(*status) : std::string("a signal")) + ":\n" + out;
            return std::nullopt;
        }
        Box b{-1, -1, -1, -1};
        std::istringstream lines(out);
        std::string line;
        auto value = [&](const char* key, int& into) {
            const auto at = line.find(key);
            if (at != std::string::npos) into = std::atoi(line.c_str() + at + std::strlen(key));
        };
        while (std::getline(lines, line)) {
            value("Absolute upper-left X:", b.x);
            value("Absolute upper-left Y:", b.y);
            value("Width:", b.w);
            value("Height:", b.h);
        }
        return b;
    }

    // The window's area once `settled` holds for it: the window manager applies a move or a resize a
    // moment after it was asked (longer on a busy machine). The last area read when it never does
    // (nothing when none could be read: geometryError_ says why).
    template <class F>
    std::optional<Box> settledGeometry(const std::string& window, F settled, double seconds = 30) {
        std::optional<Box> last;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (auto g = geometry(window)) last = g;
            if ((last && settled(*last)) || Clock::now() >= end) return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::optional<Shot> grab(const std::string& window) {
        if (!onPath("import")) return std::nullopt;
        const fs::path file = dir_ / "shot.ppm";
        if (!run({"import", "-window", window, "-depth", "8", file.string()}, env(), 20)) return std::nullopt;
        return readPpm(file);
    }

    // The probe with the quadrant picture and the two-colour backdrop tile.
    bool startProbe(Child& probe, std::vector<std::string> extra = {}) {
        writePng(dir_ / "picture.png", 96, 128, [](int x, int y) {
            const bool right = x >= 48, bottom = y >= 64;
            if (!bottom) return right ? engine::Color4B{0, 255, 0, 255} : engine::Color4B{255, 0, 0, 255};
            return right ? engine::Color4B{255, 255, 255, 255} : engine::Color4B{0, 0, 255, 255};
        });
        writePng(dir_ / "tile.png", 32, 32, [](int x, int) {
            return x < 16 ? engine::Color4B{250, 200, 40, 255} : engine::Color4B{240, 120, 200, 255};
        });
        std::vector<std::string> args = {VELTROMA_SDL_PROBE, "--picture", (dir_ / "picture.png").string(), "--backdrop",
                                         (dir_ / "tile.png").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return probe.start(args, env());
    }

    static std::optional<std::string> waitSize(Child& probe, int w, int h, double seconds = 30) {
        const std::string want = "size " + std::to_string(w) + " " + std::to_string(h);
        return probe.waitLine([&](const std::string& l) { return l == want; }, seconds);
    }

    // Once the probe has heard from the window manager that its window is at (x, y) (what it
    // remembers when it ends).
    static std::optional<std::string> waitPlace(Child& probe, int x, int y, double seconds = 30) {
        const std::string want = "place " + std::to_string(x) + " " + std::to_string(y);
        return probe.waitLine([&](const std::string& l) { return l == want; }, seconds);
    }

    // Clicks window point (wx, wy) and returns the design point of the touch that began, or nothing
    // when no touch began within `seconds`.
    std::optional<std::pair<float, float>> click(Child& probe, const std::string& window, int wx, int wy,
                                                 double seconds = 30) {
        if (!xdotool({"mousemove", "--window", window, std::to_string(wx), std::to_string(wy), "click", "1"}))
            return std::nullopt;
        auto line = probe.waitLine([](const std::string& l) { return l.rfind("touch began", 0) == 0; }, seconds);
        if (!line) return std::nullopt;
        int id = -1;
        float x = 0, y = 0;
        if (std::sscanf(line->c_str(), "touch began %d %f %f", &id, &x, &y) != 3 || id != 0) return std::nullopt;
        return std::make_pair(x, y);
    }

    // The picture shown in `box` of a w x h window: quadrant colours at their centres and just inside
    // the corners, the backdrop's tile colours just outside the box, a click on the backdrop that
    // reaches nobody and one on the picture that arrives at its design point.
    void checkShape(Child& probe, const std::string& window, int w, int h, Box box) {
        SCOPED_TRACE("window " + std::to_string(w) + " x " + std::to_string(h));
        ASSERT_TRUE(waitSize(probe, box.w, box.h)) << "the picture is not " << box.w << " x " << box.h
                                                   << "; the probe printed:\n" << probe.seen();
        // What is wrong with a screenshot of it: nothing once the frame at this size is on the screen.
        auto faults = [&](const Shot& shot) {
            std::vector<std::string> found;
            if (shot.w != w || shot.h != h) {
                found.push_back("a screenshot of " + std::to_string(shot.w) + " x " + std::to_string(shot.h));
                return found;
            }
            const struct {
                float fx, fy;
                Rgb want;
            } quadrants[] = {{0.25f, 0.25f, kRed}, {0.75f, 0.25f, kGreen}, {0.25f, 0.75f, kBlue}, {0.75f, 0.75f, kWhite}};
            for (auto& q : quadrants) {
                const int x = box.x + int(q.fx * box.w), y = box.y + int(q.fy * box.h);
                if (!alike(shot.at(x, y), q.want))
                    found.push_back("at " + std::to_string(x) + "," + std::to_string(y) + ": " + str(shot.at(x, y)));
            }
            const struct {
                int x, y;
                Rgb want;
            } corners[] = {{box.x + 2, box.y + 2, kRed},
                           {box.x + box.w - 3, box.y + 2, kGreen},
                           {box.x + 2, box.y + box.h - 3, kBlue},
                           {box.x + box.w - 3, box.y + box.h - 3, kWhite}};
            for (auto& c : corners)
                if (!alike(shot.at(c.x, c.y), c.want))
                    found.push_back("corner " + std::to_string(c.x) + "," + std::to_string(c.y) + ": " + str(shot.at(c.x, c.y)));
            // The bands: every other pixel along a line through them is one of the tile's colours.
            std::vector<std::pair<int, int>> band;
            if (box.x > 0) {
                for (int y = 0; y < h; y += 7) band.push_back({box.x / 2, y}), band.push_back({box.x + box.w + box.x / 2, y});
            }
            if (box.y > 0) {
                for (int x = 0; x < w; x += 7) band.push_back({x, box.y / 2}), band.push_back({x, box.y + box.h + box.y / 2});
            }
            int off = 0;
            for (auto [x, y] : band) {
                const Rgb c = shot.at(x, y);
                if (!alike(c, kTileLeft, 30) && !alike(c, kTileRight, 30)) ++off;
            }
            if (off > int(band.size() / 10))
                found.push_back(std::to_string(off) + " of " + std::to_string(band.size()) +
                                " backdrop pixels are not the tile's");
            if (box.x > 4 && alike(shot.at(box.x - 3, box.y + box.h / 4), kRed, 40)) found.push_back("the picture spills left");
            if (box.y > 4 && alike(shot.at(box.x + box.w / 4, box.y - 3), kRed, 40)) found.push_back("the picture spills up");
            return found;
        };
        // The size line comes after the frame is presented; the X server may show it a moment later,
        // and the first frame after a resize may reach the screen only in part.
        std::optional<Shot> shot;
        std::vector<std::string> problems;
        const auto shown = Clock::now() + std::chrono::seconds(30);
        do {
            shot = grab(window);
            if (shot && (problems = faults(*shot)).empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (Clock::now() < shown);
        ASSERT_TRUE(shot) << "no screenshot";
        for (const std::string& problem : problems) ADD_FAILURE() << problem;

        // A click on the backdrop reaches nobody: the first touch after it is the one of the click on
        // the picture that follows. Input arrives in order, so that needs no wait for a touch that
        // should not come.
        const bool backdrop = box.x > 0 || box.y > 0;
        if (backdrop) {
            const int bx = box.x > 0 ? box.x / 2 : box.w / 2, by = box.y > 0 ? box.y / 2 : box.h / 2;
            ASSERT_TRUE(xdotool({"mousemove", "--window", window, std::to_string(bx), std::to_string(by), "click", "1"}));
        }
        // Design (192, 768) is the middle of the red quadrant.
        auto p = click(probe, window, box.x + box.w / 4, box.y + box.h / 4);
        ASSERT_TRUE(p) << "no touch; the probe printed:\n" << probe.seen();
        const bool there = std::abs(p->first - 192) <= 2.5 && std::abs(p->second - 768) <= 2.5;
        EXPECT_TRUE(there) << "the first touch is at " << p->first << ", " << p->second
                           << (backdrop ? ": a click on the backdrop became a touch, or the one on the picture"
                                        : ": the click on the picture")
                           << " arrived away from design (192, 768)";
    }

    Child xvfb_, wm_;
    std::string display_;
    fs::path dir_;
    std::string geometryError_;   // why the last geometry() found none
    std::vector<std::string> extraEnv_;   // more for every program started on the X server
};

}  // namespace

TEST_F(WindowTest, ThePictureKeepsItsShapeAtThreeWindowSizesAndFullscreen) {
    if (!onPath("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    Child probe;
    ASSERT_TRUE(startProbe(probe));
    const std::string window = findWindow("Veltroma");
    ASSERT_FALSE(window.empty()) << "no window; the probe printed:\n" << probe.seen();

    // At the top left: the screenshots need the window all on the screen at every size.
    ASSERT_TRUE(xdotool({"windowmove", "--sync", window, "0", "0"}));
    checkShape(probe, window, 576, 768, {0, 0, 576, 768});
    ASSERT_TRUE(xdotool({"windowsize", window, "900", "600"}));
    checkShape(probe, window, 900, 600, {225, 0, 450, 600});
    ASSERT_TRUE(xdotool({"windowsize", window, "600", "960"}));
    checkShape(probe, window, 600, 960, {0, 80, 600, 800});
    // F11: the whole 1280 x 1024 screen, the picture 768 x 1024 in its middle; the scene hears no key.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "F11"}));
    checkShape(probe, window, 1280, 1024, {256, 0, 768, 1024});
    EXPECT_EQ(probe.seen().find("key"), std::string::npos) << probe.seen();

    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(probe.waitLine([](const std::string& l) { return l == "key released 6"; }, 30))
        << "Escape is the back key (code 6); the probe printed:\n" << probe.seen();
    // SIGTERM is SDL's quit request: the loop ends normally.
    EXPECT_EQ(probe.stop(SIGTERM, 30), 0);
    EXPECT_TRUE(probe.waitLine([](const std::string& l) { return l == "exit 0"; }, 2)) << probe.seen();
}

// Through EGL the window system cannot show a part of the back buffer (that is GLX's): every
// changed frame is swapped whole, and the picture follows the window all the same.
TEST_F(WindowTest, ThePictureKeepsItsShapeWhereOnlyWholeFramesCanBeShown) {
    if (!onPath("import")) GTEST_SKIP() << "ImageMagick's import is not installed";
    extraEnv_ = {"SDL_VIDEO_X11_FORCE_EGL=1"};
    Child probe;
    ASSERT_TRUE(startProbe(probe));
    const std::string window = findWindow("Veltroma");
    ASSERT_FALSE(window.empty()) << "no window; the probe printed:\n" << probe.seen();
    ASSERT_TRUE(xdotool({"windowmove", "--sync", window, "0", "0"}));
    checkShape(probe, window, 576, 768, {0, 0, 576, 768});
    ASSERT_TRUE(xdotool({"windowsize", window, "900", "600"}));
    checkShape(probe, window, 900, 600, {225, 0, 450, 600});
    ASSERT_TRUE(xdotool({"windowsize", window, "576", "768"}));
    checkShape(probe, window, 576, 768, {0, 0, 576, 768});
    EXPECT_EQ(probe.stop(SIGTERM, 30), 0);
}

TEST_F(WindowTest, StretchFillsTheWholeWindowAsBefore) {
    Child probe;
    ASSERT_TRUE(startProbe(probe, {"--stretch"}));
    const std::string window = findWindow("Veltroma");
    ASSERT_FALSE(window.empty()) << probe.seen();
    ASSERT_TRUE(waitSize(probe, 576, 768)) << probe.seen();
    ASSERT_TRUE(xdotool({"windowsize", window, "900", "600"}));
    ASSERT_TRUE(waitSize(probe, 900, 600)) << "the picture does not fill the window; the probe printed:\n" << probe.seen();
    // x and y independently: window (225, 150) is design (192, 768).
    auto p = click(probe, window, 225, 150);
    ASSERT_TRUE(p) << probe.seen();
    EXPECT_NEAR(p->first, 192, 2.5);
    EXPECT_NEAR(p->second, 768, 2.5);
    if (onPath("import")) {
        // The frame at the new size reaches the screen a moment after the probe has drawn it.
        std::optional<Shot> shot;
        const auto end = Clock::now() + std::chrono::seconds(30);
        do {
            shot = grab(window);
            if (shot && alike(shot->at(5, 5), kRed) && alike(shot->at(894, 594), kWhite)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (Clock::now() < end);
        ASSERT_TRUE(shot) << "no screenshot";
        EXPECT_TRUE(alike(shot->at(5, 5), kRed)) << str(shot->at(5, 5));
        EXPECT_TRUE(alike(shot->at(894, 594), kWhite)) << str(shot->at(894, 594));
    }
}

TEST_F(WindowTest, TheWindowComesBackAsItWasLeft) {
    const std::string file = (dir_ / "window.txt").string();
    Box left{};
    {
        Child probe;
        ASSERT_TRUE(startProbe(probe, {"--size", "0", "0", "--placement", file}));
        const std::string window = findWindow("Veltroma");
        ASSERT_FALSE(window.empty()) << probe.seen();
        ASSERT_TRUE(probe.waitLine([](const std::string& l) { return l.rfind("size ", 0) == 0; }, 30)) << probe.seen();
        ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "500", "640"}));
        ASSERT_TRUE(xdotool({"windowmove", "--sync", window, "100", "40"}));
        ASSERT_TRUE(waitSize(probe, 480, 640)) << probe.seen();
        auto g = settledGeometry(window, [](const Box& b) { return b.w == 500 && b.h == 640; });
        ASSERT_TRUE(g) << geometryError_;
        left = *g;
        // It remembers where it last heard it was: once it has heard of the move.
        ASSERT_TRUE(waitPlace(probe, left.x, left.y)) << "the window is at " << left.x << ", " << left.y
                                                      << "; the probe printed:\n" << probe.seen();
        EXPECT_EQ(probe.stop(SIGTERM, 30), 0) << probe.seen();
    }
    const std::string saved = readFile(file);
    EXPECT_NE(saved.find("width 500\nheight 640\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("fullscreen 0"), std::string::npos) << saved;
    for (auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find("window.txt."), std::string::npos) << "left behind: " << e.path();

    // Second run: the same size, and the same place (not a title bar lower); then fullscreen.
    {
        Child probe;
        ASSERT_TRUE(startProbe(probe, {"--size", "0", "0", "--placement", file}));
        const std::string window = findWindow("Veltroma");
        ASSERT_FALSE(window.empty()) << probe.seen();
        ASSERT_TRUE(waitSize(probe, 480, 640)) << probe.seen();
        auto g = settledGeometry(window, [&](const Box& b) {
            return b.x == left.x && b.y == left.y && b.w == 500 && b.h == 640;
        });
        ASSERT_TRUE(g) << geometryError_;
        EXPECT_EQ(g->x, left.x);
        EXPECT_EQ(g->y, left.y);
        EXPECT_EQ(g->w, 500);
        EXPECT_EQ(g->h, 640);
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(xdotool({"key", "F11"}));
        ASSERT_TRUE(waitSize(probe, 768, 1024)) << probe.seen();
        EXPECT_EQ(probe.stop(SIGTERM, 30), 0) << probe.seen();
    }
    EXPECT_NE(readFile(file).find("width 500\nheight 640\n"), std::string::npos)
        << "the plain window's size is kept under fullscreen:\n" << readFile(file);
    EXPECT_NE(readFile(file).find("fullscreen 1"), std::string::npos) << readFile(file);

    // Third run: fullscreen at once; leaving it gives back the plain window where it was.
    {
        Child probe;
        ASSERT_TRUE(startProbe(probe, {"--size", "0", "0", "--placement", file}));
        const std::string window = findWindow("Veltroma");
        ASSERT_FALSE(window.empty()) << probe.seen();
        ASSERT_TRUE(waitSize(probe, 768, 1024)) << probe.seen();
        auto g = settledGeometry(window, [](const Box& b) { return b.w == 1280 && b.h == 1024; });
        ASSERT_TRUE(g) << geometryError_;
        EXPECT_EQ(g->w, 1280);
        EXPECT_EQ(g->h, 1024);
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(xdotool({"key", "F11"}));
        EXPECT_TRUE(waitSize(probe, 480, 640)) << probe.seen();
        g = settledGeometry(window, [&](const Box& b) { return b.x == left.x && b.y == left.y; });
        ASSERT_TRUE(g) << geometryError_;
        EXPECT_EQ(g->x, left.x);
        EXPECT_EQ(g->y, left.y);
        EXPECT_EQ(probe.stop(SIGTERM, 30), 0) << probe.seen();
    }
}

TEST_F(WindowTest, TheFirstWindowIsSizedToTheScreenWithItsTitleBar) {
    // Neither cut off on a small screen nor tiny on a 4K one: the largest 3:4 window that fits
    // with its frame, centred.
    for (auto [sw, sh] : {std::pair{800, 600}, std::pair{3840, 2160}}) {
        SCOPED_TRACE(std::to_string(sw) + " x " + std::to_string(sh) + " screen");
        startX(sw, sh);
        Child probe;
        ASSERT_TRUE(startProbe(probe, {"--size", "0", "0"}));
        const std::string window = findWindow("Veltroma");
        ASSERT_FALSE(window.empty()) << probe.seen();
        std::optional<std::array<int, 4>> f;
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (!(f = frame(window)) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(f) << "openbox put no frame around the window";
        const auto [top, left, bottom, right] = *f;
        ASSERT_GT(top, 0) << "a title bar";
        const int h = sh - top - bottom, w = static_cast<int>(std::lround(h * 0.75));
        EXPECT_TRUE(waitSize(probe, w, h)) << "want " << w << " x " << h << "; the probe printed:\n" << probe.seen();
        // The size comes with the move to the middle; the window manager may apply the two apart.
        auto g = settledGeometry(window, [&](const Box& b) {
            return b.w == w && b.h == h && b.y - top >= 0 && b.y + h + bottom <= sh &&
                   std::abs((b.x - left) - (sw - (w + left + right)) / 2) <= 1;
        });
        ASSERT_TRUE(g) << geometryError_;
        EXPECT_EQ(g->w, w);
        EXPECT_EQ(g->h, h);
        EXPECT_GE(g->y - top, 0) << "the title bar is on the screen";
        EXPECT_LE(g->y + h + bottom, sh) << "the bottom edge is on the screen";
        EXPECT_NEAR(g->x - left, (sw - (w + left + right)) / 2, 1) << "centred";
        EXPECT_EQ(probe.stop(SIGTERM, 30), 0) << probe.seen();
    }
}

#ifdef VELTROMA_EXECUTABLE
// The game itself: with --verbose it traces the design point of every touch that ends on the title
// screen ("Vec2(POSX*%3.0f,POSY*%3.0f)"); clicks on empty places of it must trace the places
// clicked, through the letterbox. Its window has the game's icon and a backdrop that is not black.
TEST_F(WindowTest, TheGameKeepsItsShapeShowsItsIconAndTracesClicksAtTheirDesignPoints) {
    const fs::path data = dir_ / "data";
    Child game;
    ASSERT_TRUE(game.start({VELTROMA_EXECUTABLE, "--verbose", "--data-dir", data.string()}, env()));
    const std::string window = findWindow("Veltroma");
    ASSERT_FALSE(window.empty()) << "no window titled Veltroma; the game printed:\n" << game.seen();

    if (onPath("xprop")) {
        auto icon = run({"xprop", "-id", window, "_NET_WM_ICON"}, env());
        ASSERT_TRUE(icon);
        EXPECT_NE(icon->find("_NET_WM_ICON(CARDINAL)"), std::string::npos) << *icon;
        EXPECT_NE(icon->find("128 x 128"), std::string::npos) << "a 128 x 128 icon: " << icon->substr(0, 200);
    }

    auto toWindow = [](Box box, float x, float y) {
        return std::make_pair(box.x + static_cast<int>(std::lround(x * box.w / 768.0f)),
                              box.y + static_cast<int>(std::lround((1024.0f - y) * box.h / 1024.0f)));
    };
    auto clickAt = [&](Box box, float x, float y) {
        const auto [wx, wy] = toWindow(box, x, y);
        return xdotool({"mousemove", "--window", window, std::to_string(wx), std::to_string(wy), "click", "1"}).has_value();
    };
    // The design point of the next touch traced, skipping the traces of `skip` (a point clicked
    // before).
    auto nextTrace = [&](double seconds, std::optional<std::pair<int, int>> skip = {}) -> std::optional<std::pair<int, int>> {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const double left = std::chrono::duration<double>(end - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            auto line = game.waitLine([](const std::string& l) { return l.find("Vec2(POSX*") != std::string::npos; }, left);
            int tx = 0, ty = 0;
            if (!line || std::sscanf(line->c_str() + line->find("Vec2(POSX*"), "Vec2(POSX*%d,POSY*%d)", &tx, &ty) != 2)
                return std::nullopt;
            if (!skip || std::abs(tx - skip->first) > 2 || std::abs(ty - skip->second) > 2) return std::make_pair(tx, ty);
        }
    };

    // The first window is sized to the screen, then fitted to it once the window manager has told
    // its frame: a resize of ours before that would be undone. Once the fit has reached the window,
    // a window of exactly 3:4.
    auto fitted = game.waitLine([](const std::string& l) { return l.find("first window fitted") != std::string::npos; }, 60);
    ASSERT_TRUE(fitted) << "the first window was not fitted to the screen; the game printed:\n" << game.seen();
    int fw = 0, fh = 0;
    ASSERT_EQ(std::sscanf(fitted->c_str() + fitted->find(": ") + 2, "%d x %d", &fw, &fh), 2) << *fitted;
    auto settled = settledGeometry(window, [&](const Box& b) { return b.w == fw && b.h == fh; });
    ASSERT_TRUE(settled) << geometryError_;
    ASSERT_EQ(settled->w, fw) << "the fitted size never reached the window";
    ASSERT_EQ(settled->h, fh) << "the fitted size never reached the window";
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "576", "768"}));
    settled = settledGeometry(window, [](const Box& b) { return b.w == 576 && b.h == 768; });
    ASSERT_TRUE(settled) << geometryError_;
    ASSERT_EQ(settled->w, 576);
    ASSERT_EQ(settled->h, 768);

    // Empty places of the title screen: the middle, and the garland along the top. The splash takes
    // no touches: the garland is clicked until the title screen answers; then the middle once. The
    // garland's traces that come late are passed over, so the middle's is the last one pending.
    const Box whole{0, 0, 576, 768};
    std::optional<std::pair<int, int>> p;
    const auto answered = Clock::now() + std::chrono::seconds(60);
    while (!p && Clock::now() < answered) {
        ASSERT_TRUE(clickAt(whole, 200, 990));
        p = nextTrace(0.5);
    }
    ASSERT_TRUE(p) << "no touch traced on the title screen; the game printed:\n" << game.seen();
    EXPECT_NEAR(p->first, 200, 2);
    EXPECT_NEAR(p->second, 990, 2);
    ASSERT_TRUE(clickAt(whole, 384, 512));
    p = nextTrace(30, std::make_pair(200, 990));
    ASSERT_TRUE(p) << "no touch traced; the game printed:\n" << game.seen();
    EXPECT_NEAR(p->first, 384, 2);
    EXPECT_NEAR(p->second, 512, 2);

    // After the resize (done when xdotool returns: the game hears of it before the click).
    ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "900", "600"}));
    settled = settledGeometry(window, [](const Box& b) { return b.w == 900 && b.h == 600; });
    ASSERT_TRUE(settled) << geometryError_;
    ASSERT_EQ(settled->w, 900);
    ASSERT_EQ(settled->h, 600);
    const Box box{225, 0, 450, 600};
    ASSERT_TRUE(clickAt(box, 200, 990));
    p = nextTrace(30);
    ASSERT_TRUE(p) << "no touch traced after the resize; the game printed:\n" << game.seen();
    EXPECT_NEAR(p->first, 200, 2.5);
    EXPECT_NEAR(p->second, 990, 2.5);
    if (onPath("import")) {
        // The backdrop: the palette's pale pink, nowhere black (once the frame at the new size is on
        // the screen).
        const int ys[] = {20, 300, 580}, xs[] = {10, 100, 800, 890};
        auto pale = [](Rgb c) { return c.r > 200 && c.g + c.b > 300; };
        std::optional<Shot> shot;
        const auto end = Clock::now() + std::chrono::seconds(30);
        do {
            shot = grab(window);
            bool all = shot.has_value();
            for (int y : ys)
                for (int x : xs) all = all && pale(shot->at(x, y));
            if (all) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (Clock::now() < end);
        ASSERT_TRUE(shot) << "no screenshot";
        for (int y : ys)
            for (int x : xs) {
                const Rgb c = shot->at(x, y);
                EXPECT_GT(c.r, 200) << x << "," << y << " " << str(c);
                EXPECT_GT(c.g + c.b, 300) << x << "," << y << " " << str(c);
            }
    }

    EXPECT_EQ(game.stop(SIGTERM, 30), 0) << game.seen();
    EXPECT_TRUE(fs::exists(data / "store.dat")) << "the store is written";
    EXPECT_NE(readFile(data / "window.txt").find("width 900\nheight 600"), std::string::npos)
        << "the window is remembered in the data folder";
}

// Without a reachable display the game says so and ends, instead of running where nobody sees it;
// without its pictures it says what is missing instead of showing a black window.
TEST(WindowlessTest, TheGameNeverRunsInvisiblyNorBlind) {
    const fs::path data = fs::temp_directory_path() / ("veltroma-windowless-" + std::to_string(::getpid()));
    struct {
        std::vector<std::string> env;
        const char* says;
    } cases[] = {
        {{"DISPLAY=:987", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, "no display can be reached"},
        {{"DISPLAY=:987", "WAYLAND_DISPLAY=", "VELTROMA_ASSETS=/nonexistent/veltroma-assets"},
         "cannot find the game's pictures"},
    };
    for (auto& c : cases) {
        Child game;
        std::vector<std::string> env = c.env;
        env.push_back("SDL_AUDIODRIVER=dummy");
        // SDL's start on a display that is not there leaves D-Bus's allocations behind: none of ours.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0");
        ASSERT_TRUE(game.start({VELTROMA_EXECUTABLE, "--data-dir", data.string()}, env));
        auto said = game.waitLine([&](const std::string& l) { return l.find(c.says) != std::string::npos; }, 60);
        EXPECT_TRUE(said) << "expected \"" << c.says << "\"; the game printed:\n" << game.seen();
        EXPECT_EQ(game.stop(0, 30), 1) << game.seen();
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}
#endif

#ifdef VELTROMA_EXECUTABLE
// Two copies of the game on one data folder would write over each other's settings: the second
// says the game is already running and ends with status 1, without a window of its own.
TEST_F(WindowTest, ASecondGameOnTheSameDataFolderSaysSoAndShowsNothing) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("veltroma-twice-" + std::to_string(::getpid()));
    Child first;
    ASSERT_TRUE(first.start({VELTROMA_EXECUTABLE, "--data-dir", data.string()}, env()));
    ASSERT_FALSE(findWindow("Veltroma").empty()) << "no window titled Veltroma; the first printed:\n" << first.seen();

    Child second;
    ASSERT_TRUE(second.start({VELTROMA_EXECUTABLE, "--data-dir", data.string()}, env()));
    EXPECT_TRUE(second.waitLine([](const std::string& l) { return l.find("already running") != std::string::npos; }, 60))
        << "the second printed:\n" << second.seen();
    EXPECT_EQ(second.stop(0, 30), 1) << second.seen();
    // Every window of that name, shown or not (a search that met a window going away is asked again).
    std::optional<std::string> windows;
    for (const auto end = Clock::now() + std::chrono::seconds(30); !windows && Clock::now() < end;) {
        windows = xdotool({"search", "--name", "^Veltroma$"});
        if (!windows) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(windows) << "no window titled Veltroma";
    EXPECT_EQ(std::count(windows->begin(), windows->end(), '\n'), 1) << "windows: " << *windows;

    EXPECT_EQ(first.stop(SIGTERM, 30), 0) << first.seen();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
#endif
