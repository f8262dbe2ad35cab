// The desktop main loop in a real window under Xvfb: clicks made with xdotool arrive as touch 0 at
// the design coordinates of the point clicked, before and after the window is resized to another
// aspect ratio; Escape arrives as the back key; F11 goes fullscreen; closing the program ends the
// loop cleanly.
// Skipped when Xvfb or xdotool is not installed. Every wait is time-boxed.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace {

using namespace sdltest;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        // Xvfb picks a free display itself and writes its number to the descriptor we hand it.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        ASSERT_TRUE(xvfb_.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"},
                                {}, false, fds[1]));
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < end && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 200) > 0) {
                char ch[32];
                ssize_t n = ::read(fds[0], ch, sizeof ch);
                if (n <= 0) break;
                number.append(ch, static_cast<std::size_t>(n));
            }
        }
        ::close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
        display_ = "DISPLAY=:" + number.substr(0, number.find('\n'));
    }

    // Under AddressSanitizer the window's system libraries (D-Bus, the GL driver, unloaded before
    // exit) leave allocations behind that are none of ours: the window programs run without leak
    // detection; every other error still aborts them.
    std::vector<std::string> env() const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
        return {display_, "SDL_AUDIODRIVER=dummy", options};
    }

    std::optional<std::string> xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return run(args, env());
    }

    // Clicks the window at the point that shows design point (x, y) and checks that touch 0 began
    // and ended there (within 2 design units).
    void clickAt(Child& probe, const std::string& window, int w, int h, float x, float y) {
        const int wx = static_cast<int>(std::lround(x * w / 768.0f));
        const int wy = static_cast<int>(std::lround((1024.0f - y) * h / 1024.0f));
        ASSERT_TRUE(xdotool({"mousemove", "--window", window, std::to_string(wx), std::to_string(wy), "click", "1"}));
        for (const char* phase : {"began", "ended"}) {
            auto line = probe.waitLine([&](const std::string& l) { return l.rfind(std::string("touch ") + phase, 0) == 0; }, 10);
            ASSERT_TRUE(line) << "no touch " << phase << "; the probe printed:\n" << probe.seen();
            int id = -1;
            float gx = 0, gy = 0;
            char name[16];
            ASSERT_EQ(std::sscanf(line->c_str(), "touch %15s %d %f %f", name, &id, &gx, &gy), 4) << *line;
            EXPECT_EQ(id, 0) << *line;
            EXPECT_NEAR(gx, x, 2.0) << *line << " (window " << w << " x " << h << ")";
            EXPECT_NEAR(gy, y, 2.0) << *line << " (window " << w << " x " << h << ")";
        }
    }

    Child xvfb_;
    std::string display_;
};

}  // namespace

TEST_F(WindowTest, ClicksArriveAsTouchesAtDesignCoordinatesBeforeAndAfterAResize) {
    Child probe;
    ASSERT_TRUE(probe.start({VELTROMA_SDL_PROBE}, env()));
    auto size = probe.waitLine([](const std::string& l) { return l.rfind("size ", 0) == 0; }, 20);
    ASSERT_TRUE(size) << "the window did not come up; the probe printed:\n" << probe.seen();
    EXPECT_EQ(*size, "size 576 768") << "the 3:4 design space at 0.75";

    auto found = xdotool({"search", "--sync", "--name", "^Veltroma$"});
    ASSERT_TRUE(found && !found->empty()) << "no window titled Veltroma";
    const std::string window = found->substr(0, found->find('\n'));

    clickAt(probe, window, 576, 768, 192, 768);
    clickAt(probe, window, 576, 768, 700, 40);

    // Another aspect ratio: the design space is stretched over it, x and y independently.
    ASSERT_TRUE(xdotool({"windowsize", window, "900", "600"}));
    ASSERT_TRUE(probe.waitLine([](const std::string& l) { return l == "size 900 600"; }, 10))
        << "the view did not follow the resize; the probe printed:\n" << probe.seen();
    clickAt(probe, window, 900, 600, 384, 512);
    clickAt(probe, window, 900, 600, 100, 900);

    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(probe.waitLine([](const std::string& l) { return l == "key released 6"; }, 10))
        << "Escape is the back key (code 6); the probe printed:\n" << probe.seen();

    // F11 is the driver's own: the window goes fullscreen (the whole 1280 x 1024 screen) and the
    // scene hears no key.
    ASSERT_TRUE(xdotool({"key", "F11"}));
    EXPECT_TRUE(probe.waitLine([](const std::string& l) { return l == "size 1280 1024" || l.rfind("key", 0) == 0; }, 10)
                    .value_or("nothing") == "size 1280 1024")
        << "the probe printed:\n" << probe.seen();

    // SIGTERM is SDL's quit request: the loop ends normally.
    const std::optional<int> status = probe.stop(SIGTERM, 10);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(probe.waitLine([](const std::string& l) { return l == "exit 0"; }, 2)) << probe.seen();
}

#ifdef VELTROMA_EXECUTABLE
// The game itself: with --verbose it traces the design point of every touch that ends on the title
// screen ("Vec2(POSX*%3.0f,POSY*%3.0f)"); clicks on empty places of it must trace the places clicked.
TEST_F(WindowTest, TheGameTracesClicksAtTheirDesignPointsBeforeAndAfterAResize) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("veltroma-window-" + std::to_string(::getpid()));
    Child game;
    ASSERT_TRUE(game.start({VELTROMA_EXECUTABLE, "--verbose", "--data-dir", data.string()}, env()));
    auto found = xdotool({"search", "--sync", "--name", "^Veltroma$"});
    ASSERT_TRUE(found && !found->empty()) << "no window titled Veltroma";
    const std::string window = found->substr(0, found->find('\n'));

    auto traced = [&](int w, int h, float x, float y, double seconds) -> std::optional<std::pair<int, int>> {
        const int wx = static_cast<int>(std::lround(x * w / 768.0f));
        const int wy = static_cast<int>(std::lround((1024.0f - y) * h / 1024.0f));
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        // The splash takes no touches: click until the title screen answers.
        while (Clock::now() < end) {
            if (!xdotool({"mousemove", "--window", window, std::to_string(wx), std::to_string(wy), "click", "1"}))
                return std::nullopt;
            auto line = game.waitLine([](const std::string& l) { return l.find("Vec2(POSX*") != std::string::npos; }, 0.5);
            int tx = 0, ty = 0;
            if (line && std::sscanf(line->c_str() + line->find("Vec2(POSX*"), "Vec2(POSX*%d,POSY*%d)", &tx, &ty) == 2)
                return std::make_pair(tx, ty);
        }
        return std::nullopt;
    };
    // Empty places of the title screen: the middle, and the garland along the top.
    auto p = traced(576, 768, 384, 512, 20);
    ASSERT_TRUE(p) << "no touch traced; the game printed:\n" << game.seen();
    EXPECT_NEAR(p->first, 384, 2);
    EXPECT_NEAR(p->second, 512, 2);

    ASSERT_TRUE(xdotool({"windowsize", window, "900", "600"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    p = traced(900, 600, 200, 990, 10);
    ASSERT_TRUE(p) << "no touch traced after the resize; the game printed:\n" << game.seen();
    EXPECT_NEAR(p->first, 200, 2);
    EXPECT_NEAR(p->second, 990, 2);

    EXPECT_EQ(game.stop(SIGTERM, 10), 0) << game.seen();
    EXPECT_TRUE(std::filesystem::exists(data / "store.dat")) << "the store is written";
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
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
    auto found = xdotool({"search", "--sync", "--name", "^Veltroma$"});
    ASSERT_TRUE(found && !found->empty()) << "no window titled Veltroma";

    Child second;
    ASSERT_TRUE(second.start({VELTROMA_EXECUTABLE, "--data-dir", data.string()}, env()));
    EXPECT_TRUE(second.waitLine([](const std::string& l) { return l.find("already running") != std::string::npos; }, 15))
        << "the second printed:\n" << second.seen();
    EXPECT_EQ(second.stop(0, 15), 1) << second.seen();
    auto windows = xdotool({"search", "--name", "^Veltroma$"});
    ASSERT_TRUE(windows);
    EXPECT_EQ(std::count(windows->begin(), windows->end(), '\n'), 1) << "windows: " << *windows;

    EXPECT_EQ(first.stop(SIGTERM, 10), 0) << first.seen();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
#endif
