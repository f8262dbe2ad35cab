// idle_cpu - what the desktop window costs the processor when nobody plays: the real main loop
// (frame pacing included) in a real window, the game left alone on the title screen, and in step 4
// with stickers on the nail. CPU is this process's user + system time (all its threads, the
// software GL driver's included) over a span of wall time, in % of one core; the X server's own
// share is not counted. The frame rate and the largest gap between two frames tell whether pacing
// holds 60 frames a second.
//
//   idle_cpu [--seconds S] [--warmup S]     needs a display (bench/run starts Xvfb)
//
// Output: one tab-separated "ROW" line per figure.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/runner/GameSession.h"
#include "app/runner/Identity.h"
#include "core/GameApplication.h"
#include "core/GameContext.h"
#include "playareas/PlayAreas.h"
#include "screens/Screens.h"
#include "core/Globals.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/core/Audio.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "host/desktop/DesktopHost.h"
#include "playareas/PlayArea_4.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void row(const std::string& measure, const std::string& value, const std::string& goal, const std::string& ok) {
    std::printf("ROW\t%s\t%s\t%s\t%s\n", measure.c_str(), value.c_str(), goal.c_str(), ok.c_str());
    std::fflush(stdout);
}

// Step 4 at once, with a few stickers on the nail, after the launch has run the splash.
class Step4App : public GameApplication {
public:
    bool applicationDidFinishLaunching() override {
        if (!GameApplication::applicationDidFinishLaunching()) return false;
        globals().selected_finger = 1;
        engine::stage().scenes().replaceScene(PlayArea_4::createScene());
        return true;
    }
};

struct Figures {
    double cpuPercent = 0, fps = 0, worstGapMs = 0;
    int presented = 0, frames = 0;
    bool ok = false;
};

Figures measure(GameApplication& app, int w, int h, double warmup, double seconds, const std::string& assets,
                bool stickers) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("veltroma-idle-" + std::to_string(::getpid()));
    engine::store().open(data.string());
    engine::stage().setWritablePath(data.string());
    engine::images().setSearchPaths({assets});
    engine::images().loadPagesIn(assets);
    engine::audio().setSearchPath(assets);
    installDesktopHost({});
    engine::DesktopOptions desk;
    desk.windowWidth = w;
    desk.windowHeight = h;
    desk.audio = false;
    desk.backdrop = gameBackdrop(assets);   // the game's own window, as it runs
    Figures f;
    const auto start = Clock::now();
    Clock::time_point last{}, spanStart{};
    double cpu0 = 0;
    int frames = 0;
    bool added = false;
    desk.afterFrame = [&] {
        const auto now = Clock::now();
        const double t = std::chrono::duration<double>(now - start).count();
        if (stickers && !added && t > 3.0) {
            if (auto* l = dynamic_cast<PlayArea_4*>(engine::stage().scenes().getRunningScene()->getChildren().empty()
                                                        ? nullptr
                                                        : engine::stage().scenes().getRunningScene()->getChildren()[0])) {
                for (int k = 0; k < 10; ++k) l->addStiker(k % 10 + 1);
                added = true;
            }
        }
        if (t >= warmup) {
            if (frames == 0) {
                spanStart = now;
                cpu0 = cpuSeconds();
            } else {
                f.worstGapMs = std::max(f.worstGapMs, std::chrono::duration<double, std::milli>(now - last).count());
            }
            ++frames;
            f.presented += engine::lastDesktopFrame().presented;
            f.frames = frames;
            last = now;
            const double span = std::chrono::duration<double>(now - spanStart).count();
            if (span >= seconds) {
                f.cpuPercent = 100.0 * (cpuSeconds() - cpu0) / span;
                f.fps = (frames - 1) / span;
                f.ok = true;
                return false;
            }
        }
        return t < warmup + seconds + 30;
    };
    engine::runDesktop(app, desk);
    desktop_host::uninstall();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return f;
}

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 6, warmup = 6;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (a == "--warmup" && i + 1 < argc) warmup = std::atof(argv[++i]);
    }
    std::string assets = findAssetsDir();
    if (assets.empty()) {
        std::fprintf(stderr, "idle_cpu: no assets folder (set VELTROMA_ASSETS)\n");
        return 1;
    }
    int status = 0;
    struct Case {
        const char* label;
        int w, h;
        bool step4;
        double goal;   // % of one core; 0: no goal
    } cases[] = {
        {"idle title screen, 768 x 1024 window", 768, 1024, false, 15},
        {"idle title screen, 576 x 768 window", 576, 768, false, 15},
        {"step 4 with 10 stickers, 768 x 1024 window", 768, 1024, true, 0},
    };
    for (const Case& c : cases) {
        // Each case on a new engine and game, as a new process.
        engine::Context engineContext(engineDef(1));
        GameContext game;
        registerScreens(game.flow);
        registerPlayAreas(game.flow);
        engine::logger().setQuiet(true);
        Figures f;
        if (c.step4) {
            Step4App app;
            f = measure(app, c.w, c.h, warmup, seconds, assets, true);
        } else {
            GameApplication app;
            f = measure(app, c.w, c.h, warmup, seconds, assets, false);
        }
        if (!f.ok) {
            row(std::string("6. CPU, ") + c.label, "no figure", c.goal > 0 ? "< 15 % of a core" : "report", "MISSED");
            status = 1;
            continue;
        }
        row(std::string("6. CPU, ") + c.label + " (idle_cpu)", fmt("%.0f %% of a core", f.cpuPercent),
            c.goal > 0 ? fmt("< %.0f %% of a core", c.goal) : "report",
            c.goal > 0 ? (f.cpuPercent < c.goal ? "ok" : "MISSED") : "");
        row("   its frames: rate, longest gap, presented", fmt("%.1f frames/s", f.fps) + fmt(", %.0f ms", f.worstGapMs) +
                                                        fmt(", %.0f %% presented", 100.0 * f.presented / std::max(1, f.frames)),
            "60 +- 1 frames/s", (f.fps > 59 && f.fps < 61) ? "ok" : "MISSED");
    }
    return status;
}
