// The desktop main loop in a real window under Xvfb: clicks made with xdotool arrive as touch 0 at
// the design coordinates of the point clicked, before and after the window is resized to another
// aspect ratio; Escape arrives as the back key; F11 goes fullscreen; closing the program ends the
// loop cleanly.
// Skipped when Xvfb or xdotool is not installed. Every wait is time-boxed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// A child process with its stdout and stderr on one pipe (or on /dev/null), killed when this goes
// away.
class Child {
public:
    // `extraEnv` entries ("NAME=value") override the environment; `passFd` is kept open in the child.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
               bool captureStdout = true, int passFd = -1) {
        int fds[2] = {-1, -1};
        if (captureStdout && ::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        if (captureStdout) {
            posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
            posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
        } else {
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        }
        if (passFd >= 0) posix_spawn_file_actions_adddup2(&fa, passFd, passFd);   // clears CLOEXEC
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            bool overridden = false;
            for (auto& x : extraEnv)
                if (kv.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) overridden = true;
            if (!overridden) env.push_back(kv);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int rc = posix_spawnp(&pid_, args[0].c_str(), &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (captureStdout) {
            ::close(fds[1]);
            out_ = fds[0];
        }
        if (rc != 0) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    ~Child() {
        stop(SIGKILL, 2.0);
        if (out_ >= 0) ::close(out_);
    }

    // The next line of output that satisfies `want`, or nothing once `seconds` have passed.
    template <class F>
    std::optional<std::string> waitLine(F want, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            std::size_t nl;
            while ((nl = buffer_.find('\n')) != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                seen_ += line + "\n";
                if (want(line)) return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || out_ < 0) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Everything the program printed so far (for failure messages).
    const std::string& seen() const { return seen_; }

    // Sends `sig` and waits up to `seconds` for the exit; SIGKILL after that. The exit status.
    std::optional<int> stop(int sig, double seconds) {
        if (pid_ <= 0) return std::nullopt;
        ::kill(pid_, sig);
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (Clock::now() < end) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_, seen_;
};

// Runs a short command to its end (at most `seconds`) and returns its stdout.
std::optional<std::string> run(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               double seconds = 10) {
    Child c;
    if (!c.start(args, env)) return std::nullopt;
    std::string out;
    while (auto line = c.waitLine([](const std::string&) { return true; }, seconds)) out += *line + "\n";
    if (c.stop(0, seconds) != 0) return std::nullopt;
    return out;
}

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
