// GameSession: the game on the headless stage with every singleton in a known state.
#include "app/runner/GameSession.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/runner/StateDump.h"
#include "core/CallLog.h"
#include "core/CommanBridge.h"
#include "core/GameApplication.h"
#include "core/Globals.h"
#include "core/Plugins.h"
#include "core/SceneSkeleton.h"
#include "engine/backend/headless/HeadlessDriver.h"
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

#if __has_include("host/desktop/DesktopLinks.h")
#include "host/desktop/DesktopLinks.h"
#define VELTROMA_HAVE_DESKTOP_LINKS 1
#else
#define VELTROMA_HAVE_DESKTOP_LINKS 0
#endif

#if __has_include("engine/backend/sdl/Desktop.h")
#include "engine/backend/sdl/Desktop.h"
#define VELTROMA_HAVE_SOFTWARE_RENDERER 1
#else
#define VELTROMA_HAVE_SOFTWARE_RENDERER 0
#endif

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Scripted host, URL recording, screenshots

bool ScriptedHost::showApplovinFullAd(bool& shown) {
    switch (adResult) {
        case AdResult::Shown: shown = true; return true;
        case AdResult::None: shown = false; return true;
        case AdResult::Missing: shown = false; return false;
    }
    return false;
}

void CallLoggingUrlOpener::open(const std::string& url) {
    CallLog::shared().record("url", "open", nlohmann::json::array({url}));
    if (inner_) inner_->open(url);
}

namespace {

// A 1 x 1 PNG, written when no software renderer is built in so that captures still succeed.
const unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
    0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
    0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class StubCapturer : public engine::FrameCapturer {
public:
    bool capture(const engine::DrawList&, const std::string& path) override {
        return engine::writeWholeFile(path, std::string_view(reinterpret_cast<const char*>(kTinyPng), sizeof kTinyPng));
    }
};

std::unique_ptr<engine::FrameCapturer> makeCapturer() {
#if VELTROMA_HAVE_SOFTWARE_RENDERER
    return engine::makeSoftwareCapturer();
#else
    return std::make_unique<StubCapturer>();
#endif
}

std::string makeTempDir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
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
#define VELTROMA_DATADIR_FULL ""
#endif

std::string findAssetsDir() {
    if (const char* env = std::getenv("VELTROMA_ASSETS"); env && *env) return env;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = ec ? fs::path() : exe.parent_path();
    std::vector<fs::path> candidates;
    if (!dir.empty()) {
        candidates = {dir / VELTROMA_DATADIR_FROM_BINDIR, dir / ".." / "assets" / "out", dir / "assets" / "out"};
    }
    if (*VELTROMA_DATADIR_FULL) candidates.push_back(VELTROMA_DATADIR_FULL);
    for (const fs::path& candidate : candidates) {
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return "";
}

bool screenshotsAvailable() { return VELTROMA_HAVE_SOFTWARE_RENDERER != 0; }

bool writeDrawListPng(const engine::DrawList& list, const std::string& path) {
#if VELTROMA_HAVE_SOFTWARE_RENDERER
    return engine::renderToPng(list, path);
#else
    (void)list;
    (void)path;
    return false;
#endif
}

// ---------------------------------------------------------------------------------------------
// Session

GameSession::GameSession(const SessionOptions& options) {
    auto& stage = engine::Stage::shared();
    stage.startAnimation();
    stage.reset();
    stage.setView(nullptr);
    resetGlobals();
    resetPlugins();
    CallLog::shared().clear();
    CommanBridge::destroyInstanceForTests();
    auto host = std::make_unique<ScriptedHost>();
    host_ = host.get();
    Host::install(std::move(host));
#if VELTROMA_HAVE_DESKTOP_LINKS
    // The same links as the desktop game, so a replay opens what a window would.
    Host::setLinks(desktopLinks(options.assetsDir));
#endif

    auto& log = engine::Log::instance();
    log.clear();
    log.setQuiet(options.quiet);
    log.setVerbose(options.verbose);

    auto& audio = engine::AudioEngine::shared();
    audio.reset();
    audio.setSearchPath(options.assetsDir);

    auto& images = engine::ImageCache::shared();
    images.clear();
    images.setSearchPaths({options.assetsDir});

    engine::Random::shared().seed(options.seed);

    dataDir_ = options.dataDir;
    if (dataDir_.empty()) {
        dataDir_ = makeTempDir();
        tempDataDir_ = !dataDir_.empty();
    }
    auto& store = engine::Store::shared();
    store.reset();
    store.setDurable(options.durableStore);
    store.open(dataDir_);
    stage.setWritablePath(dataDir_);

    auto urls = std::make_unique<engine::RecordingUrlOpener>();
    urls_ = urls.get();
    auto& platform = engine::Platform::shared();
    platform.setUrlOpener(std::make_unique<CallLoggingUrlOpener>(std::move(urls)));
    platform.setFrameCapturer(makeCapturer());

    app_ = std::make_unique<GameApplication>();
    driver_ = std::make_unique<engine::HeadlessDriver>();
}

GameSession::~GameSession() {
    auto& stage = engine::Stage::shared();
    stage.startAnimation();
    stage.reset();
    CommanBridge::destroyInstanceForTests();
    driver_.reset();
    app_.reset();
    Host::reset();
    resetPlugins();
    auto& platform = engine::Platform::shared();
    platform.setUrlOpener(nullptr);
    platform.setFrameCapturer(nullptr);
    engine::AudioEngine::shared().reset();
    engine::Store::shared().reset();
    engine::ImageCache::shared().clear();
    engine::Log::instance().clear();
    engine::Log::instance().setQuiet(false);
    engine::Log::instance().setVerbose(false);
    CallLog::shared().clear();
    resetGlobals();
    if (tempDataDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

void GameSession::launch() {
    driver_->launch(*app_);
    launched_ = true;
}

void GameSession::prepareFirstScene() {
    auto& stage = engine::Stage::shared();
    auto& store = engine::Store::shared();
    app_->initGLContextAttrs();
    if (!stage.getView()) stage.createView("Veltroma");
    stage.setAnimationInterval(1.0 / 60.0);
    screenSize = engine::Size{768, 1024};
    if (engine::View* view = stage.getView()) {
        view->setDesignResolutionSize(768, 1024, engine::ResolutionPolicy::ExactFit);
        view->setContentScaleFactor(1.0f);
    }
    store.setFloat(store_keys::kAdScaleRatio, 1.0f);
    store.flush();
    if (!store.getBool(store_keys::kIsGameLaunchFirstTime)) {
        store.setBool(store_keys::kIsGameLaunchFirstTime, true);
        store.flush();
        store.setInt(store_keys::kIsReviewCancle, 0);
        store.flush();
    }
    if (store.getInt(store_keys::kIsReviewCancle) == 2) {
        store.setInt(store_keys::kIsReviewCancle, 0);
        store.flush();
    }
    GameApplication::setMusicStatus(1.0f);
    GameApplication::setSoundStatus(1.0f);
    installBannerSqueeze();
}

void GameSession::runFirstScene(engine::Scene* scene) {
    engine::Stage::shared().runWithScene(scene);
    launched_ = true;
}

void GameSession::oneFrame() {
    driver_->stepFrames(1);
    if (observer_) observer_();
}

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

void GameSession::deliver(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& fingers) {
    auto& stage = engine::Stage::shared();
    std::vector<std::pair<int, engine::Vec2>> inView;
    inView.reserve(fingers.size());
    for (const auto& [id, p] : fingers) {
        inView.emplace_back(id, stage.convertToView(p));
        if (phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Cancelled) fingers_.erase(id);
        else fingers_[id] = p;
    }
    stage.queueTouches(phase, inView);
    oneFrame();
}

void GameSession::touches(engine::TouchPhase phase, const std::vector<engine::Vec2>& designPoints) {
    std::vector<std::pair<int, engine::Vec2>> fingers;
    fingers.reserve(designPoints.size());
    for (std::size_t i = 0; i < designPoints.size(); ++i) fingers.emplace_back(static_cast<int>(i), designPoints[i]);
    deliver(phase, fingers);
}

void GameSession::touch(engine::TouchPhase phase, int id, engine::Vec2 designPoint) {
    deliver(phase, {{id, designPoint}});
}

void GameSession::release(engine::TouchPhase phase, int id) {
    std::vector<std::pair<int, engine::Vec2>> fingers;
    for (const auto& [down, p] : fingers_)
        if (id < 0 || down == id) fingers.emplace_back(down, p);
    deliver(phase, fingers);
}

void GameSession::tap(engine::Vec2 p) {
    touches(engine::TouchPhase::Began, {p});
    touches(engine::TouchPhase::Ended, {p});
}

void GameSession::backKey() {
    driver_->key(engine::KeyCode::Back, true);
    driver_->key(engine::KeyCode::Back, false);
    oneFrame();
}

void GameSession::background() {
    driver_->background(*app_);
    oneFrame();
}

void GameSession::foreground() {
    driver_->foreground(*app_);
    oneFrame();
}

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

void GameSession::setAdResult(AdResult r) { host_->adResult = r; }

AdResult GameSession::adResult() const { return host_->adResult; }

void GameSession::rating(RatingAnswer a) {
    // The plugin answers on the main thread, at the start of the next frame, like the host does.
    engine::Stage::shared().postToMainThread([a] {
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

engine::Scene* GameSession::runningScene() const { return engine::Stage::shared().getRunningScene(); }

engine::Scene* GameSession::targetScene() const { return engine::Stage::shared().getTargetScene(); }

engine::Layer* GameSession::layer() const {
    engine::Scene* scene = targetScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* l = dynamic_cast<engine::Layer*>(child)) return l;
    return nullptr;
}

std::string GameSession::sceneName() const { return sceneLayerName(targetScene()); }

bool GameSession::inFade() const { return engine::Stage::shared().activeFade() != nullptr; }

engine::Node* GameSession::find(const std::string& debugName) const {
    engine::Scene* scene = targetScene();
    return scene ? engine::findByName(scene, debugName) : nullptr;
}

nlohmann::json GameSession::dump() const { return dumpState(); }

bool GameSession::screenshot(const std::string& path) const {
    return writeDrawListPng(engine::Stage::shared().drawList(), path);
}
