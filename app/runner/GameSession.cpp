// GameSession: the game on the headless stage with every singleton in a known state.
#include "app/runner/GameSession.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/runner/Identity.h"
#include "app/runner/StateDump.h"
#include "core/CallLog.h"
#include "core/CommanBridge.h"
#include "core/GameContext.h"
#include "core/GameApplication.h"
#include "core/Globals.h"
#include "core/Plugins.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/backend/headless/HeadlessDriver.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/core/Audio.h"
#include "engine/core/FileWrite.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Layer.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "engine/core/TreeDump.h"
#include "playareas/PlayAreas.h"
#include "screens/Screens.h"

#include "host/desktop/DesktopLinks.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Scripted host, URL recording, screenshots

bool ScriptedHost::showApplovinFullAd(bool& shown) {
    // The returned bool and `shown` are two separate answers: None gives true with shown false,
    // while Missing gives false, so a caller can tell the two apart.
    switch (adResult) {
        case AdResult::Shown: shown = true; return true;
        case AdResult::None: shown = false; return true;
        case AdResult::Missing: shown = false; return false;
    }
    // Reached only when adResult holds none of the three values; shown is then left as the caller
    // had it.
    return false;
}

// The call is logged before it is passed on, so the entry is there even when inner_ is null and
// nothing is opened.
void CallLoggingUrlOpener::open(const std::string& url) {
    callLog().record("url", "open", nlohmann::json::array({url}));
    if (inner_) inner_->open(url);
}

namespace {

// Returns an empty string when no folder can be made; the constructor then does not mark the
// folder as temporary.
std::string makeTempDir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // mkdtemp() writes the real name over the six X's in place, so the pattern has to be a
    // writable string and not a literal.
    std::string pattern = (base / "veltroma-session-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) return made;
    return "";
}

}  // namespace

// The install's data folder, relative to its executable's folder and in full (app/CMakeLists.txt).
#ifndef VELTROMA_DATADIR_FROM_BINDIR
#define VELTROMA_DATADIR_FROM_BINDIR "../share/veltroma"
#endif
#ifndef VELTROMA_DATADIR_FULL
// Empty means that no full path was built in, and findAssetsDir() then leaves that candidate out.
#define VELTROMA_DATADIR_FULL ""
#endif

// The environment variable wins and is returned unchecked, even if no such folder exists. After it
// the first candidate that is a directory is taken, so their order is their priority. An empty
// result means that nothing was found, which runHeadless() only warns about but assetsUsable()
// refuses.
std::string findAssetsDir() {
    if (const char* env = std::getenv(kAssetsVariable); env && *env) return env;
    std::error_code ec;
    // The link names the running binary, so the search does not depend on the current directory.
    // When it cannot be read, dir stays empty and the candidates relative to the program are
    // skipped.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = ec ? fs::path() : exe.parent_path();
    std::vector<fs::path> candidates;
    if (!dir.empty()) {
        candidates = {dir / VELTROMA_DATADIR_FROM_BINDIR, dir / ".." / "assets" / "out", dir / "assets" / "out"};
    }
    if (*VELTROMA_DATADIR_FULL) candidates.push_back(VELTROMA_DATADIR_FULL);
    for (const fs::path& candidate : candidates) {
        // For a program in /usr/bin the default relative path gives /usr/bin/../share/veltroma,
        // which is returned as /usr/share/veltroma.
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return "";
}

bool writeDrawListPng(const engine::DrawList& list, const std::string& path) { return engine::renderToPng(list, path); }

// ---------------------------------------------------------------------------------------------
// Session

GameSession::GameSession(const SessionOptions& options)
    : engine_(std::make_unique<engine::Context>(engineDef(options.seed))), game_(std::make_unique<GameContext>()) {
    // install() takes the ownership, so the raw pointer is kept first; setAdResult() and
    // adResult() reach the scripted host through it later.
    auto host = std::make_unique<ScriptedHost>();
    host_ = host.get();
    Host::install(std::move(host));
    // The same links as the desktop game, so a replay opens what a window would.
    Host::setLinks(desktopLinks(options.assetsDir));

    auto& log = engine::logger();
    log.setQuiet(options.quiet);
    log.setVerbose(options.verbose);
    engine::audio().setSearchPath(options.assetsDir);
    engine::images().setSearchPaths({options.assetsDir});
    engine::images().loadPagesIn(options.assetsDir);   // the built assets' texture pages, when there are any

    dataDir_ = options.dataDir;
    if (dataDir_.empty()) {
        dataDir_ = makeTempDir();
        // Set only for a folder made here, because the destructor deletes the whole folder when
        // this is true. A folder named by the caller is kept.
        tempDataDir_ = !dataDir_.empty();
    }
    auto& store = engine::store();
    store.setDurable(options.durableStore);
    store.open(dataDir_);
    engine::stage().setWritablePath(dataDir_);

    // An opened link goes through the logging opener first and then to this recorder. The platform
    // owns the pair, and urls_ is just a view of the inner one.
    auto urls = std::make_unique<engine::RecordingUrlOpener>();
    urls_ = urls.get();
    auto& platform = engine::platform();
    platform.setUrlOpener(std::make_unique<CallLoggingUrlOpener>(std::move(urls)));
    platform.setFrameCapturer(engine::makeSoftwareCapturer());

    // The flow has to know the screens and play areas before launch() creates the application that
    // uses them.
    registerScreens(game_->flow);
    registerPlayAreas(game_->flow);
    driver_ = std::make_unique<engine::HeadlessDriver>();
}

// The driver was handed the application by reference in launch(), so it is dropped first. The
// temporary folder goes last, once the engine whose store was opened in it is gone.
GameSession::~GameSession() {
    driver_.reset();
    app_.reset();
    // The game goes before the engine it stands on; both take everything they kept with them.
    game_.reset();
    engine_.reset();
    if (tempDataDir_) {
        std::error_code ec;
        // The error_code form does not throw on a file system error; a folder that cannot be
        // removed is left behind silently.
        fs::remove_all(dataDir_, ec);
    }
}

// The application is made here and not in the constructor, so a caller can set a frame observer in
// between. The observer is not called by the launch itself but from the first oneFrame() on.
void GameSession::launch(GameApplication::FirstScene firstScene) {
    app_ = std::make_unique<GameApplication>(std::move(firstScene));
    driver_->launch(*app_);
    launched_ = true;
}

void GameSession::oneFrame() {
    driver_->stepFrames(1);
    if (observer_) observer_();
}

// Without an observer the driver takes all steps in one call. With one, the frames are stepped
// singly so that it sees each of them. Zero or a negative count does nothing.
void GameSession::frames(int n) {
    if (n <= 0) return;
    if (!observer_) {
        driver_->stepFrames(n);
        return;
    }
    for (int i = 0; i < n; ++i) oneFrame();
}

void GameSession::wait(double seconds) {
    if (!(seconds > 0)) return;
    frames(static_cast<int>(std::llround(seconds / engine::HeadlessDriver::kStep)));
}

// All touch input passes through here. fingers_ keeps the last design point of every finger still
// down, which release() needs later. One frame is run after queueing, so each call takes up a
// frame, even with an empty list.
void GameSession::deliver(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& fingers) {
    auto& stage = engine::stage();
    std::vector<std::pair<int, engine::Vec2>> inView;
    inView.reserve(fingers.size());
    for (const auto& [id, p] : fingers) {
        // Callers give design coordinates, while the input queue takes view coordinates; fingers_
        // keeps the unconverted point.
        inView.emplace_back(id, stage.convertToView(p));
        if (phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Cancelled) fingers_.erase(id);
        else fingers_[id] = p;
    }
    stage.input().queueTouches(phase, inView);
    oneFrame();
}

// The position in the list becomes the finger's id. Two points that began are fingers 0 and 1; an
// Ended with one point then lifts finger 0 and leaves 1 down.
void GameSession::touches(engine::TouchPhase phase, const std::vector<engine::Vec2>& designPoints) {
    std::vector<std::pair<int, engine::Vec2>> fingers;
    fingers.reserve(designPoints.size());
    for (std::size_t i = 0; i < designPoints.size(); ++i) fingers.emplace_back(static_cast<int>(i), designPoints[i]);
    deliver(phase, fingers);
}

void GameSession::touch(engine::TouchPhase phase, int id, engine::Vec2 designPoint) {
    deliver(phase, {{id, designPoint}});
}

// Lifts fingers where they last were, so no point is needed; a negative id means all that are
// down. They are copied into a list of their own because deliver() erases from fingers_. An id
// that is not down gives an empty list, and the frame still runs.
void GameSession::release(engine::TouchPhase phase, int id) {
    std::vector<std::pair<int, engine::Vec2>> fingers;
    for (const auto& [down, p] : fingers_)
        if (id < 0 || down == id) fingers.emplace_back(down, p);
    deliver(phase, fingers);
}

// Takes two frames, as press and lift are delivered separately, and uses finger 0.
void GameSession::tap(engine::Vec2 p) {
    touches(engine::TouchPhase::Began, {p});
    touches(engine::TouchPhase::Ended, {p});
}

// Press and release are both sent before the single frame.
void GameSession::backKey() {
    driver_->key(engine::KeyCode::Back, true);
    driver_->key(engine::KeyCode::Back, false);
    oneFrame();
}

// Before launch() there is no application to notify, and just the frame is run; foreground() does
// the same.
void GameSession::background() {
    if (app_) driver_->background(*app_);
    oneFrame();
}

void GameSession::foreground() {
    if (app_) driver_->foreground(*app_);
    oneFrame();
}

// This is the call the Android activity's native method makes. It only queues its work for the
// main thread, hence the frame after it.
void GameSession::shareDone() {
    saveShareCallback();
    oneFrame();
}

void GameSession::bannerOn() {
    resetviewscale();
    oneFrame();
}

void GameSession::bannerOff() {
    resetviewscale1();
    oneFrame();
}

// Runs no frame, unlike the calls above; the value counts from the next time the host is asked for
// an ad.
void GameSession::setAdResult(AdResult r) { host_->adResult = r; }

AdResult GameSession::adResult() const { return host_->adResult; }

void GameSession::rating(RatingAnswer a) {
    // The plugin answers on the main thread, at the start of the next frame, like the host does.
    engine::stage().postToMainThread([a] {
        // The listener is looked up when the posted work runs, not when the answer is given.
        // Without a listener the answer is dropped.
        RatingListener* listener = RatingPlugin::listener();
        if (!listener) return;
        switch (a) {
            case RatingAnswer::Display: listener->onDisplayAlert(); break;
            case RatingAnswer::Decline: listener->onDeclineToRate(); break;
            case RatingAnswer::Rate: listener->onRate(); break;
            case RatingAnswer::Later: listener->onRemindLater(); break;
        }
    });
    oneFrame();
}

engine::Scene* GameSession::runningScene() const { return engine::stage().scenes().getRunningScene(); }

engine::Scene* GameSession::targetScene() const { return engine::stage().scenes().getTargetScene(); }

// Looks at the scene's direct children only and returns the first that is a Layer, or null when
// there is no scene or no such child.
engine::Layer* GameSession::layer() const {
    engine::Scene* scene = targetScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* l = dynamic_cast<engine::Layer*>(child)) return l;
    return nullptr;
}

std::string GameSession::sceneName() const { return sceneLayerName(targetScene()); }

bool GameSession::inFade() const { return engine::stage().scenes().activeFade() != nullptr; }

engine::Node* GameSession::find(const std::string& debugName) const {
    engine::Scene* scene = targetScene();
    return scene ? engine::findByName(scene, debugName) : nullptr;
}

nlohmann::json GameSession::dump() const { return dumpState(); }

// Draws the stage as it stands without stepping a frame, so taking a picture does not shift the
// replay's timing.
bool GameSession::screenshot(const std::string& path) const {
    return writeDrawListPng(engine::stage().drawList(), path);
}
