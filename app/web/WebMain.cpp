// WebMain.cpp - the game in a web page: the contexts, the web host, and the browser backend's loop.
//
// The page (index.html, page.js) loads this program with the game's pictures and sounds packed
// beside it (mounted at /assets). The settings are kept in the browser under /data. main() returns
// once everything is in place; the browser drives the game from then on, and what main made lives
// as long as the page.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>

#include "app/runner/Identity.h"
#include "app/runner/StateDump.h"
#include "core/GameApplication.h"
#include "core/GameContext.h"
#include "engine/backend/web/Browser.h"
#include "engine/core/Audio.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Stage.h"
#include "host/web/WebHost.h"
#include "playareas/PlayAreas.h"
#include "screens/Screens.h"

namespace {

constexpr const char* kAssets = "/assets";
constexpr const char* kData = "/data";
// Screen captures are handed on at once and need not be kept: a folder of the page's memory only.
constexpr const char* kCaptures = "/captures";

// The page's log: warnings and errors to the browser's console, and the debug traces with
// ?verbose in the address.
void pageLog(engine::LogLevel level, const std::string& line) {
    switch (level) {
    case engine::LogLevel::Error: EM_ASM({ console.error(UTF8ToString($0)); }, line.c_str()); break;
    case engine::LogLevel::Warning: EM_ASM({ console.warn(UTF8ToString($0)); }, line.c_str()); break;
    default:
        if (engine::logger().verbose()) EM_ASM({ console.log(UTF8ToString($0)); }, line.c_str());
        break;
    }
}

// What the page's address asks for: ?verbose (the debug traces), ?seed=N (the random generator's
// seed, for tests that compare the page with a replay), ?steps=manual (the game's time runs only
// when the page says so: Module.engineStep(n)), ?redraw=full|copy|keep (how the canvas is drawn,
// for measuring: every frame whole; only what changed, copied from the renderer's kept frame, the
// default; only what changed, drawn in the canvas that keeps it).
bool addressHas(const char* name) {
    return EM_ASM_INT({ return new URLSearchParams(location.search).has(UTF8ToString($0)) ? 1 : 0; }, name) != 0;
}

bool manualStepsAsked() {
    return EM_ASM_INT({ return new URLSearchParams(location.search).get('steps') === 'manual' ? 1 : 0; }) != 0;
}

// ?redraw=: 0 (none, or copy), 1 full, 2 keep.
int redrawAsked() {
    return EM_ASM_INT({
        var v = new URLSearchParams(location.search).get('redraw');
        return v === 'full' ? 1 : v === 'keep' ? 2 : 0;
    });
}

uint64_t seed() {
    const double asked = EM_ASM_DOUBLE({
        var s = new URLSearchParams(location.search).get('seed');
        var n = s === null ? NaN : Number(s);
        return Number.isSafeInteger(n) && n >= 0 ? n : -1;
    });
    if (asked >= 0) return static_cast<uint64_t>(asked);
    return (uint64_t(std::random_device{}()) << 32) | std::random_device{}();
}

// Tells the page after each browser frame which of the game's frames it shows (tests wait for it).
bool frameShown() {
    EM_ASM({
        Module.gameShownFrame = $0;
        if (Module.gameFirstFrame) Module.gameFirstFrame();
    }, double(engine::stage().frame()));
    return true;
}

}  // namespace

// The state dump (docs/replay.md) as JSON text, for the page's tests and anyone curious. The caller
// frees it (Module._free).
extern "C" EMSCRIPTEN_KEEPALIVE char* veltroma_state() { return ::strdup(dumpStateText().c_str()); }

int main() {
    // Made once and kept for the life of the page (the browser calls into them after main returns).
    auto* engineContext = new engine::Context(engineDef(seed()));
    auto* game = new GameContext;
    auto& log = engine::logger();
    log.setVerbose(addressHas("verbose"));
    log.setQuiet(true);   // the page's console gets every line through the sink instead of stderr
    log.setSink(pageLog);
    engine::images().setSearchPaths({kAssets});
    engine::images().loadPagesIn(kAssets);   // the built assets' texture pages
    engine::audio().setSearchPath(kAssets);
    ::mkdir(kCaptures, 0700);
    engine::stage().setWritablePath(kCaptures);
    registerScreens(game->flow);
    registerPlayAreas(game->flow);
    ENGINE_TRACE("main: native entry point, creating the application");
    auto* app = new GameApplication;

    // Links open in a new tab, behind the host's gate; the share's picture is the canvas's.
    engine::platform().setUrlOpener(engine::makeNewTabUrlOpener());
    engine::platform().setFrameCapturer(engine::makeCanvasCapturer());
    WebHostOptions host;
    host.leave = engine::leavePage;
    installWebHost(host);

    engine::BrowserOptions browser;
    browser.canvas = "#canvas";
    // Around the picture, as around the desktop's window: pale pink with a soft pattern and shadow.
    browser.backdrop = gameBackdrop(kAssets);
    const int redraw = redrawAsked();
    browser.partialRedraw = redraw != 1;
    browser.keepDrawingBuffer = redraw == 2;
    browser.dataDir = kData;
    browser.manualSteps = manualStepsAsked();
    browser.launched = [] { EM_ASM({ if (Module.gameLaunched) Module.gameLaunched(); }); };
    browser.afterFrame = frameShown;
    engine::runBrowser(*app, browser);
    (void)engineContext;
    return 0;
}
