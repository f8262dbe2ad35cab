// veltroma - the desktop game, and the headless replay runner.
//
//   veltroma                                   the game in a window
//   veltroma --headless --replay FILE          runs a replay script on the headless stage
//   veltroma --headless --demo [--out DIR]     plays the built-in demo (a picture of every scene)
//
// See --help, the manual page (packaging/veltroma.6.in) and docs/replay.md.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#include "app/runner/GameSession.h"
#include "app/runner/Identity.h"
#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "app/runner/StateDump.h"
#include "core/CallLog.h"
#include "core/GameApplication.h"
#include "core/GameContext.h"
#include "core/SceneFlow.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/backend/sdl/XdgUrlOpener.h"
#include "engine/core/Audio.h"
#include "engine/core/FileWrite.h"
#include "engine/core/FolderLock.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "host/desktop/DesktopHost.h"
#include "playareas/PlayAreas.h"
#include "screens/Screens.h"
#include "core/HostActivity.h"
#include "host/desktop/DesktopLinks.h"


namespace {

const char* kUsage =
    "Usage: veltroma [options]\n"
    "\n"
    "  (no option)        play in a window (without a display: the demo, headless)\n"
    "  --headless         run without a window, 1/60 s a frame, as fast as the CPU allows\n"
    "  --replay FILE      run the replay script FILE (headless; see docs/replay.md)\n"
    "  --demo             play the built-in demo: launch to the end of step 4 (headless)\n"
    "  --out DIR          with --demo or --replay: write a PNG of every scene visited into DIR\n"
    "  --data-dir DIR     keep the store in DIR (headless default: a fresh temporary folder;\n"
    "                     windowed default: $VELTROMA_DATA_DIR, $XDG_DATA_HOME/veltroma)\n"
    "  --seed N           seed of the random generator (headless default: 1)\n"
    "  --verbose          print the debug traces\n"
    "  --fullscreen       start the window fullscreen (F11 toggles)\n"
    "  --renderer NAME    draw the window with gles2 (the game's own renderer, OpenGL ES 2; the\n"
    "                     default) or sdl (SDL's renderer; also used where OpenGL is missing)\n"
    "  --stretch          stretch the picture over the whole window (default: keep its shape,\n"
    "                     with a backdrop around it)\n"
    "  --banner           the desktop host shows its banner strip (B toggles it)\n"
    "  --state-file FILE  in a window: write the state dump (docs/replay.md) to FILE on SIGUSR1\n"
    "  --version          the version and the licences\n"
    "  --help             this text\n"
    "\n"
    "An option's value may also follow it after '=', as in --out=DIR.\n"
    "\n"
    "The data folder keeps the settings, the window's size and place and the finished nails; one\n"
    "game at a time runs on it (a second one started on it says so and exits 1). A saved nail goes\n"
    "to the Veltroma folder of the desktop's pictures folder. What the game asked of the\n"
    "advertising, rating and analytics services, which this build does not use, is noted in\n"
    "$XDG_STATE_HOME/veltroma (default ~/.local/state/veltroma).\n"
    "Exit status: 0 done, 1 a run-time failure, 2 a bad option or a bad script line.\n";

const char* kVersion =
    "veltroma " VELTROMA_VERSION "\n"
    "Copyright 2026 The Veltroma developers\n"
    "The code is under the MIT licence; the art and sounds are under CC BY 4.0.\n";

struct Options {
    bool headless = false;
    bool demo = false;
    bool verbose = false;
    bool fullscreen = false;
    bool stretch = false;
    engine::DesktopRenderer renderer = engine::DesktopRenderer::Gles2;
    bool banner = false;
    bool seedGiven = false;
    uint64_t seed = 1;
    std::string replay;
    std::string out;
    std::string dataDir;
    std::string stateFile;
};

// 0 to go on, otherwise the exit status + 1 (so that --help can end with 0).
int parseArgs(int argc, char** argv, Options& o) {
    // "--opt=value" is "--opt value"; `inlineValue` holds the part after '=' of the current option.
    std::optional<std::string> inlineValue;
    auto needValue = [&](int& i, const char* name, std::string& into) {
        if (inlineValue) {
            into = *inlineValue;
            inlineValue.reset();
        } else if (i + 1 < argc) {
            into = argv[++i];
        } else {
            into.clear();
        }
        if (into.empty()) {
            std::cerr << "veltroma: " << name << " needs a value\n" << kUsage;
            return false;
        }
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        inlineValue.reset();
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos) {
                inlineValue = a.substr(eq + 1);
                a.resize(eq);
            }
        }
        auto noValue = [&] {
            if (!inlineValue) return true;
            std::cerr << "veltroma: " << a << " takes no value\n" << kUsage;
            return false;
        };
        if (a == "--help" || a == "-h" || a == "--version") {
            if (!noValue()) return 3;
            std::cout << (a == "--version" ? kVersion : kUsage);
            return 1;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--stretch") {
            o.stretch = true;
        } else if (a == "--renderer") {
            std::string v;
            if (!needValue(i, "--renderer", v)) return 3;
            if (v == "gles2") {
                o.renderer = engine::DesktopRenderer::Gles2;
            } else if (v == "sdl") {
                o.renderer = engine::DesktopRenderer::Sdl;
            } else {
                std::cerr << "veltroma: --renderer takes gles2 or sdl, not '" << v << "'\n";
                return 3;
            }
        } else if (a == "--banner") {
            o.banner = true;
        } else if (a == "--replay") {
            if (!needValue(i, "--replay", o.replay)) return 3;
        } else if (a == "--out") {
            if (!needValue(i, "--out", o.out)) return 3;
        } else if (a == "--data-dir") {
            if (!needValue(i, "--data-dir", o.dataDir)) return 3;
        } else if (a == "--state-file") {
            if (!needValue(i, "--state-file", o.stateFile)) return 3;
        } else if (a == "--seed") {
            std::string v;
            if (!needValue(i, "--seed", v)) return 3;
            char* end = nullptr;
            errno = 0;
            unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || v[0] == '-' || *end != '\0' || errno == ERANGE) {
                std::cerr << "veltroma: --seed needs a whole number of 0 or more, not '" << v << "'\n";
                return 3;
            }
            o.seed = n;
            o.seedGiven = true;
        } else {
            std::cerr << "veltroma: unknown option '" << argv[i] << "'\n" << kUsage;
            return 3;
        }
        if (!noValue()) return 3;   // a flag given as --flag=value
    }
    if (o.demo && !o.replay.empty()) {
        std::cerr << "veltroma: --demo and --replay cannot be used together\n";
        return 3;
    }
    return 0;
}

// VELTROMA_BENCH_FIRST_FRAME set: the start-up benchmark (bench/proc_bench) wants the moment the
// first frame is done: "first-frame-ns T decoded-bytes B" on stdout (T on CLOCK_MONOTONIC, B the
// image pixels decoded so far), and then the process ends (headless: without running the script).
bool benchFirstFrame() {
    const char* v = std::getenv("VELTROMA_BENCH_FIRST_FRAME");
    return v && *v;
}

void printFirstFrame() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::printf("first-frame-ns %lld decoded-bytes %llu\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec,
                engine::decodedImageBytes());
    std::fflush(stdout);
}

// One game at a time on a data folder: two would write over each other's settings.
constexpr const char* kDataFolderLock = "veltroma.lock";

// Takes the data folder for this run; false (and the reason said) when another game has it.
bool lockDataFolder(engine::FolderLock& lock, const std::string& dataDir) {
    if (lock.acquire(dataDir, kDataFolderLock) != engine::FolderLock::Result::Busy) return true;
    std::cerr << "veltroma: the game is already running (its data folder " << dataDir
              << " is in use); close it before starting another\n";
    return false;
}

// The native entry point's one line, written before the application object is made.
void entryPointLine() { ENGINE_TRACE("main: native entry point, creating the application"); }

int runHeadless(const Options& o) {
    ReplayScript script;
    if (o.demo) {
        ReplayParseError pe;
        if (!parseReplayScript(demoScript(), script, pe)) {
            std::cerr << "veltroma: the built-in demo does not parse: " << pe.text() << "\n";
            return 1;
        }
    } else {
        std::string error;
        if (!loadReplayFile(o.replay, script, error)) {
            std::cerr << o.replay << ": " << error << "\n";
            return 2;
        }
    }
    if (!o.out.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.out, ec);
        if (ec) {
            std::cerr << "veltroma: cannot make the folder '" << o.out << "': " << ec.message() << "\n";
            return 1;
        }
    }

    engine::FolderLock lock;   // a run in a fresh temporary folder needs none
    if (!o.dataDir.empty() && !lockDataFolder(lock, o.dataDir)) return 1;
    SessionOptions so;
    so.dataDir = o.dataDir;
    so.assetsDir = findAssetsDir();
    so.seed = o.seed;
    so.verbose = o.verbose;
    if (so.assetsDir.empty()) std::cerr << "veltroma: warning: no assets folder found; images are empty\n";
    GameSession session(so);
    std::unique_ptr<SceneShots> shots;
    if (!o.out.empty()) {
        shots = std::make_unique<SceneShots>(session, o.out);
        shots->attach();
    }
    entryPointLine();
    session.launch();
    if (benchFirstFrame()) {
        session.frames(1);
        printFirstFrame();
        return 0;
    }
    int status = runReplay(session, script, std::cerr);
    if (shots) {
        for (const std::string& path : shots->finish()) std::cout << path << "\n";
        if (shots->failed()) {
            std::cerr << "veltroma: some scene pictures could not be written into '" << o.out << "'\n";
            if (status == 0) status = 1;
        }
    }
    return status;
}

// Set by SIGUSR1; the frame loop writes the state dump after the frame it sees it in.
volatile std::sig_atomic_t stateDumpAsked = 0;

// The dump goes to FILE.tmp first and is then renamed, so a reader never sees half a file.
void writeStateFile(const std::string& path) {
    const std::string tmp = path + ".tmp";
    if (std::string why; !engine::writeWholeFile(tmp, dumpStateText() + "\n", &why)) {
        std::cerr << "veltroma: cannot write the state dump to '" << tmp << "': " << why << "\n";
        return;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::cerr << "veltroma: cannot write the state dump to '" << path << "': " << ec.message() << "\n";
}

// The window's look around the game (its title is the engine context's): the icon, and a backdrop of pale pink with a soft
// pattern (the art's palette) where the window has another shape than the game.
void windowLook(engine::DesktopOptions& desk, const std::string& assets) {
    desk.icon = assets + "/host_window_icon.png";
    desk.backdrop = gameBackdrop(assets);
    desk.firstImages = {kSplashImage};
}

// A window without the game's pictures would show nothing but black: say what is missing instead.
bool assetsUsable(const std::string& assets) {
    std::error_code ec;
    if (!assets.empty() && std::filesystem::is_regular_file(std::filesystem::path(assets) / "Default1.png", ec))
        return true;
    std::cerr << "veltroma: cannot find the game's pictures and sounds";
    if (assets.empty())
        std::cerr << " (no assets folder beside the program, and VELTROMA_ASSETS is not set).\n";
    else
        std::cerr << " in " << assets << " (it has no Default1.png).\n";
    std::cerr << "Build them with ./play (or cmake --build), reinstall the game, or set VELTROMA_ASSETS to the folder\n"
                 "that holds them.\n";
    return false;
}

int runWindowed(const Options& o) {
    const std::string dataDir = o.dataDir.empty() ? engine::Store::defaultDataDir(kGameFolder, kDataDirVariable) : o.dataDir;
    engine::FolderLock lock;
    if (!lockDataFolder(lock, dataDir)) return 1;   // before anything is brought up
    // The engine's and the game's contexts, for the life of the window.
    engine::Context engineContext(engineDef(o.seedGiven ? o.seed : std::random_device{}()));
    GameContext game;
    std::string assets = findAssetsDir();
    if (!assetsUsable(assets)) return 1;
    auto& log = engine::logger();
    log.setVerbose(o.verbose);
    engine::images().setSearchPaths({assets});
    engine::images().loadPagesIn(assets);   // the built assets' texture pages
    engine::audio().setSearchPath(assets);
    engine::store().open(dataDir);
    engine::stage().setWritablePath(dataDir);
    auto& platform = engine::platform();
    // The parents' page in every language it is written in: the host opens the one of its dialogs.
    platform.setUrlOpener(
        std::make_unique<CallLoggingUrlOpener>(std::make_unique<engine::XdgUrlOpener>(parentsPages(assets))));
    platform.setFrameCapturer(engine::makeSoftwareCapturer());
    DesktopHostOptions host;
    host.banner = o.banner;
    host.analyticsDir = o.dataDir;   // a run in a folder of its own keeps everything there
    host.assetsDir = assets;         // the links lead to the parents' page in the dialogs' language
    installDesktopHost(host);
    registerScreens(game.flow);
    registerPlayAreas(game.flow);
    entryPointLine();
    GameApplication app;
    engine::DesktopOptions desk;
    windowLook(desk, assets);
    desk.fullscreen = o.fullscreen;
    desk.stretch = o.stretch;
    desk.renderer = o.renderer;
    // Remembered beside the store, so --data-dir keeps one window's place apart from another's.
    if (!dataDir.empty()) desk.placementFile = dataDir + "/window.txt";
    if (!o.stateFile.empty()) {
        std::signal(SIGUSR1, [](int) { stateDumpAsked = 1; });
        desk.afterFrame = [path = o.stateFile] {
            if (stateDumpAsked) {
                stateDumpAsked = 0;
                writeStateFile(path);
            }
            return true;
        };
    }
    if (benchFirstFrame()) {
        desk.afterFrame = [] {
            printFirstFrame();
            return false;
        };
    }
    // The exit dialog's "yes" has flushed the store: end the loop so SDL shuts down cleanly.
    desk.afterFrame = [inner = desk.afterFrame] {
        if (inner && !inner()) return false;
        if (desktop_host::quitRequested()) return false;
        return true;
    };
    return engine::runDesktop(app, desk);
}

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (int r = parseArgs(argc, argv, o)) return r == 1 ? 0 : 2;

    if (o.demo || !o.replay.empty()) return runHeadless(o);
    if (o.headless) {
        std::cerr << "veltroma: --headless needs --replay FILE or --demo\n";
        return 2;
    }
    if (!haveDisplay()) {
        std::cout << "No display found: playing the built-in demo headless.\n";
        o.demo = true;
        return runHeadless(o);
    }
    return runWindowed(o);
}
