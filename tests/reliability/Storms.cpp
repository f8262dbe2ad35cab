// Storms.cpp - storms of random events, each run in a child process.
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

#if defined(__SANITIZE_ADDRESS__)
#define VELTROMA_RELIAB_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a preprocessor
// without that operator could not parse it as part of the #elif above.
#define VELTROMA_RELIAB_LSAN 1
#endif
#endif
#ifdef VELTROMA_RELIAB_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace reliability_test {

namespace {

// A pipe may take only part of the text, so this goes on from where the last write stopped. An
// interrupted call is retried; another error ends it quietly with the rest unsent.
void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Reads until end of file, which comes only once every copy of the write end is closed: the caller
// must close its own first, or this waits for ever.
std::string readAll(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// The largest sticker count on one PlayArea_4 layer, not a sum over the layers. It is 0 when no
// such layer is shown.
int stickersShown() {
    int n = 0;
    for (Scene* scene : shownScenes())
        for (engine::Layer* l : layersOf(scene))
            if (dynamic_cast<PlayArea_4*>(l)) n = std::max(n, static_cast<int>(stickerTags(l).size()));
    return n;
}

// Checks run after every event: the invariants, then the options' extra check.
struct Checker {
    Invariants invariants;
    // Borrowed, so the function must outlive the checker. Both a null pointer and an empty
    // function mean that there is no extra check.
    const std::function<std::string(GameSession&)>* extra;
    std::string operator()(GameSession& s) {
        std::string bad = invariants.check(s);
        // The extra check runs only when the invariants hold, so the text returned is that of the
        // first rule found broken; "" means that all is well.
        if (bad.empty() && extra && *extra) bad = (*extra)(s);
        return bad;
    }
};

// The storm's event generator: chaos (touches anywhere, with several fingers, far off the screen,
// moves and ends without a beginning, keys, lifecycle, host and plugin callbacks, waits) mixed with
// the player's purposeful moves so that the storm gets through the whole game.
class StormGenerator {
public:
    // Both random sources come from the seed alone. Seed 0 gives 7 here and 1000 for the player.
    explicit StormGenerator(uint64_t seed) : rng_(seed * 0x9E3779B97F4A7C15ull + 7), player_(seed + 1000) {}

    // Draws one random number and walks down a ladder of thresholds. With the flip chances below,
    // a calm stretch lasts 400 events on average and a storm 250.
    ReplayCommand next(GameSession& s) {
        // Calm stretches (mostly the player, a little noise) alternate with storms, so that the
        // storm reaches every step of the game and hits each of them hard.
        if (unit() < (calm_ ? 1.0 / 400 : 1.0 / 250)) calm_ = !calm_;
        const bool away = engine::stage().isAnimationStopped();
        double r = unit();
        // While the stage is stopped, one event in five brings the app back at once, so the storm
        // does not spend long in the background.
        if (away && r < 0.2) return simple(K::Foreground);
        // A fresh draw is needed: reusing the old one, known here to be at least 0.2 when away,
        // would skew the chances below.
        r = unit();
        if (calm_) {
            if (r < 0.93) return purposeful(s);
            if (r < 0.98) return chaosTouch(s);
            // Stretches the last 2% over the ladder from 0.955 to 0.985, which holds the banner,
            // ad and rating callbacks but no keys or lifecycle events. For example, 0.99 becomes
            // 0.97, a BannerOff.
            r = 0.955 + (r - 0.98) * 1.5;   // now and then a host or plugin callback
        }
        if (r < 0.38) return purposeful(s);
        if (r < 0.80) return chaosTouch(s);
        if (r < 0.90) {
            std::uniform_int_distribution<int> frames(0, 20);
            // Zero frames gets extra weight: 5% directly, plus one in 21 of the remaining draws,
            // so events also arrive with no frame between them.
            return waitFrames(unit() < 0.05 ? 0 : frames(rng_));
        }
        if (r < 0.93) return simple(K::BackKey);
        // A stopped stage gets Foreground here instead of a second Background.
        if (r < 0.94) return simple(away ? K::Foreground : K::Background);
        if (r < 0.945) return simple(K::Foreground);
        if (r < 0.955) return simple(K::ShareDone);
        if (r < 0.965) return simple(K::BannerOn);
        if (r < 0.975) return simple(K::BannerOff);
        if (r < 0.982) {
            ReplayCommand c = simple(K::AdResult);
            std::uniform_int_distribution<int> pick(0, 2);
            // The bounds are inclusive, so 0, 1 and 2 are cast. The range does not follow the enum
            // by itself; the same goes for the rating below.
            c.ad = static_cast<AdResult>(pick(rng_));
            return c;
        }
        ReplayCommand c = simple(K::Rating);
        std::uniform_int_distribution<int> pick(0, 3);
        c.rating = static_cast<RatingAnswer>(pick(rng_));
        return c;
    }

private:
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

    ReplayCommand purposeful(GameSession& s) {
        const std::string scene = s.sceneName();
        // A plan is good only for the scene it was made in, since its moves aim at what was there.
        // The 1% chance also drops a plan halfway and makes a new one from the present state.
        if (plan_.empty() || scene != planScene_ || unit() < 0.01) {
            std::vector<ReplayCommand> p = player_.plan(s);
            plan_.assign(p.begin(), p.end());
            planScene_ = scene;
        }
        // Relies on the player returning at least one command, because front() on an empty vector
        // is undefined.
        ReplayCommand c = plan_.front();
        plan_.erase(plan_.begin());
        return c;
    }

    // Picks 65% of points evenly over the 768 by 1024 screen, 25% near visible nodes and 10% with
    // a coordinate from the table of extremes.
    Vec2 chaosPoint(GameSession& s) {
        double r = unit();
        if (r < 0.65) {
            return {static_cast<float>(unit() * 768), static_cast<float>(unit() * 1024)};
        }
        if (r < 0.9) {
            // Near something the player can see: buttons, tools, stickers, list entries.
            std::vector<Node*> nodes = onScreen(s, "");
            if (!nodes.empty()) {
                std::uniform_int_distribution<std::size_t> pick(0, nodes.size() - 1);
                Vec2 c = centreOf(nodes[pick(rng_)]);
                // With a deviation of 15, about two thirds of the offsets on each axis stay within
                // 15 units, giving both hits and near misses.
                std::normal_distribution<float> jitter(0.0f, 15.0f);
                return {c.x + jitter(rng_), c.y + jitter(rng_)};
            }
            return {384, 512};
        }
        // Far outside the screen, as far as a script can say.
        static const float far[] = {-1.0f, -50.0f, 769.0f, 1025.0f, -1e4f, 5e4f, -static_cast<float>(kMaxCoordinate),
                                    static_cast<float>(kMaxCoordinate)};
        std::uniform_int_distribution<std::size_t> pick(0, std::size(far) - 1);
        Vec2 p{static_cast<float>(unit() * 768), static_cast<float>(unit() * 1024)};
        if (unit() < 0.5) p.x = far[pick(rng_)];
        else p.y = far[pick(rng_)];
        // This second draw lets both coordinates be extreme: y was replaced in half the cases, so
        // 15% of these points have both.
        if (unit() < 0.3) p.x = far[pick(rng_)];
        return p;
    }

    ReplayCommand chaosTouch(GameSession& s) {
        double r = unit();
        // The phase is drawn without regard to earlier touches: 35% begin, 40% move and 25% end.
        TouchPhase phase = r < 0.35 ? TouchPhase::Began : r < 0.75 ? TouchPhase::Moved : TouchPhase::Ended;
        double f = unit();
        int fingers = f < 0.7 ? 1 : f < 0.85 ? 2 : f < 0.93 ? 3 : 4;
        // Turns some single-finger beginnings into whole taps: 0.35 * 0.7 * 0.3, or about 7% of
        // calls.
        if (phase == TouchPhase::Began && fingers == 1 && unit() < 0.3) return tapAt(chaosPoint(s));
        std::vector<Vec2> points;
        for (int i = 0; i < fingers; ++i) points.push_back(chaosPoint(s));
        return touch(phase, std::move(points));
    }

    // One stream feeds every choice made in this class, so adding or reordering a draw changes all
    // later events for the same seed.
    std::mt19937_64 rng_;
    bool calm_ = true;
    Player player_;
    std::vector<ReplayCommand> plan_;
    std::string planScene_;
};

bool leakCheckFails() {
#ifdef VELTROMA_RELIAB_LSAN
    // The recoverable check reports leaks without ending the process, so the caller can still send
    // its own failure line.
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// The storm itself, in the child: every event is written to `fd` before it is delivered, so the
// parent holds the whole event list even when the child dies on it.
[[noreturn]] void stormChild(const StormOptions& o, int fd) {
    // Counted before the session exists, so that nodes already alive at this point are not taken
    // for leaks.
    const std::size_t nodesBefore = Node::liveCount();
    std::string stats;
    {
        GameSession s(sessionOptions(o.seed, o.assetsDir));
        relaxStore();
        Checker check{{}, &o.extraCheck};
        StormGenerator gen(o.seed);
        s.launch();
        std::map<std::string, int> entered;
        std::string last;
        int stickersMax = 0;
        // The state right after launch is checked too; if it is already bad, the loop sends no
        // event.
        std::string bad = check(s);
        for (std::size_t i = 0; i < o.events && bad.empty(); ++i) {
            ReplayCommand c = gen.next(s);
            writeAll(fd, formatCommand(c) + "\n");
            run(s, c);
            bad = check(s);
            const std::string name = s.sceneName();
            if (name != last) {
                // Counts changes of scene name seen after an event: A, A, B, A gives A=2 and B=1.
                ++entered[name];
                last = name;
            }
            stickersMax = std::max(stickersMax, stickersShown());
        }
        if (!bad.empty()) {
            writeAll(fd, "#fail " + bad + "\n");
            ::_exit(3);
        }
        std::ostringstream st;
        // runStorm reads this line back word by word, so the labels and the name=count form must
        // stay in step with it.
        st << "#stats frames " << engine::stage().frame() << " stickers " << stickersMax << " scenes";
        for (const auto& [name, n] : entered) st << " " << name << "=" << n;
        stats = st.str() + "\n";
    }
    // The session is gone: every node it made is gone with it.
    if (Node::liveCount() != nodesBefore) {
        writeAll(fd, "#fail leak: " + std::to_string(Node::liveCount() - nodesBefore) +
                         " nodes still alive after the session ended\n");
        ::_exit(3);
    }
    if (leakCheckFails()) {
        writeAll(fd, "#fail leak: the leak checker found unreachable memory (see its report above)\n");
        ::_exit(3);
    }
    // Sent only after the leak checks, so a failed storm has no statistics line.
    writeAll(fd, stats);
    ::_exit(0);
}

struct ChildOutcome {
    std::string output;
    std::string failure;   // "" when the child ended well
};

// The child dies without unwinding (_exit, abort, a crash), so its session cannot remove the data
// folder it made: the child makes its temporary files in a folder of its own that the parent removes.
ChildOutcome inChild(const std::function<void(int)>& body) {
    ChildOutcome out;
    std::string tmp = (std::filesystem::temp_directory_path() / "veltroma-child-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so from here on tmp holds the real folder name.
    if (!::mkdtemp(tmp.data())) {
        out.failure = "harness: mkdtemp failed";
        return out;
    }
    // Removes the folder on every later return in the parent. The child leaves through _exit,
    // which runs no destructors.
    struct RemoveAfter {
        std::string dir;
        ~RemoveAfter() {
            std::error_code ec;
            // The error code form keeps a failed removal from throwing out of a destructor.
            std::filesystem::remove_all(dir, ec);
        }
    } removeAfter{tmp};
    int fds[2];
    if (::pipe(fds) != 0) {
        out.failure = "harness: pipe failed";
        return out;
    }
    // Empties the stdio buffers before the fork; otherwise the child would get a copy of pending
    // text and could print it again.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        out.failure = "harness: fork failed";
        return out;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    // Must come before waitpid: a child with more output than the pipe holds would block on
    // writing while the parent waited for it to end.
    out.output = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A failure line sent by the child takes precedence over its exit status, which says less.
    std::size_t fail = out.output.rfind("#fail ");
    if (fail != std::string::npos) {
        std::size_t end = out.output.find('\n', fail);
        // 6 is the length of "#fail ". For "#fail leak: x" at position 0 the newline is at 13, so
        // 7 characters are taken: "leak: x". Without a newline the rest of the output is taken.
        out.failure = out.output.substr(fail + 6, end == std::string::npos ? std::string::npos : end - fail - 6);
    } else if (WIFSIGNALED(status)) {
        out.failure = "crash: killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        // Reached when the child ended by itself without a failure line, as when a sanitizer stops
        // it.
        out.failure = "crash: exit status " + std::to_string(WEXITSTATUS(status));
    }
    return out;
}

}  // namespace

// Replays the commands in a fresh session and returns the first failure, or "" if there is none.
// It runs in the calling process, so a crash takes the caller down.
std::string replayAndCheck(const std::vector<ReplayCommand>& commands, uint64_t seed, const std::string& assetsDir,
                           const std::function<std::string(GameSession&)>& extraCheck, std::size_t* failedAt) {
    GameSession s(sessionOptions(seed, assetsDir));
    relaxStore();
    Checker check{{}, &extraCheck};
    s.launch();
    std::string bad = check(s);
    for (std::size_t i = 0; i < commands.size() && bad.empty(); ++i) {
        run(s, commands[i]);
        bad = check(s);
        // Zero-based: a failure after the third command gives 2. A failure at launch, or none,
        // leaves the caller's value untouched.
        if (!bad.empty() && failedAt) *failedAt = i;
    }
    return bad;
}

// Runs the storm in a child, rebuilds its event list from the pipe's text and, on failure, shrinks
// that list to a shorter one that fails in the same way.
StormResult runStorm(const StormOptions& o) {
    StormResult result;
    ChildOutcome storm = inChild([&](int fd) { stormChild(o, fd); });

    ReplayScript script;
    ReplayParseError error;
    // The whole output is parsed, so the parser has to pass over the lines starting with #.
    if (!parseReplayScript(storm.output, script, error)) {
        result.failed = true;
        result.failure = "harness: the storm's own event list does not parse: " + error.text();
        return result;
    }
    // Includes the event the child died on, since each is written before it is delivered.
    result.eventsRun = script.commands.size();
    std::istringstream lines(storm.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#stats ", 0) != 0) continue;
        std::istringstream in(line.substr(7));
        std::string word;
        // The word "scenes" matches no branch and is skipped; "Level_Screen=3" is split at the
        // equals sign into name and count.
        while (in >> word) {
            if (word == "frames") in >> result.frames;
            else if (word == "stickers") in >> result.stickersMax;
            else if (std::size_t eq = word.find('='); eq != std::string::npos)
                result.scenesEntered[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
        }
    }
    if (storm.failure.empty()) return result;

    result.failed = true;
    result.failure = storm.failure;
    const std::string kind = Invariants::kindOf(storm.failure);
    // Each trial gets a child of its own, because a candidate list may crash like the storm did.
    auto sameFailure = [&](const std::vector<ReplayCommand>& cmds) {
        ChildOutcome t = inChild([&](int fd) {
            std::string bad = replayAndCheck(cmds, o.seed, o.assetsDir, o.extraCheck);
            if (!bad.empty()) writeAll(fd, "#fail " + bad + "\n");
            ::_exit(0);
        });
        // A shorter list that fails in another way is rejected, so shrinking cannot drift to a
        // different problem.
        return !t.failure.empty() && Invariants::kindOf(t.failure) == kind;
    };
    // Both limits bound the search, so the result may not be the shortest list possible.
    result.reproducer = shrink(script.commands, sameFailure, o.maxShrinkTrials, o.maxShrinkSeconds, &result.shrinkTrials);
    result.reproducerScript = formatScript(result.reproducer);
    return result;
}

}  // namespace reliability_test
