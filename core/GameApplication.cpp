// Launch, background and foreground, and the two audio switches.
#include "core/GameApplication.h"

#include "core/Globals.h"
#include "core/NailGallery.h"
#include "core/Plugins.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Audio.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

namespace {

void storeBool(const char* key, bool v) {
    auto& store = engine::store();
    store.setBool(key, v);
    store.flush();
}

void storeInt(const char* key, int v) {
    auto& store = engine::store();
    store.setInt(key, v);
    store.flush();
}

void storeFloat(const char* key, float v) {
    auto& store = engine::store();
    store.setFloat(key, v);
    store.flush();
}

}  // namespace

GameApplication::GameApplication(FirstScene firstScene) : firstScene_(std::move(firstScene)) {}

GameApplication::~GameApplication() = default;

void GameApplication::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    engine::stage().setGLContextAttrs(attrs);
}

bool GameApplication::applicationDidFinishLaunching() {
    auto& stage = engine::stage();
    auto& store = engine::store();

    if (!stage.getView()) stage.createView();
    stage.setAnimationInterval(1.0 / 60.0);
    globals().screenSize = kDesignSize;
    if (engine::View* view = stage.getView()) {
        view->setDesignResolutionSize(kDesignSize.width, kDesignSize.height);
        view->setContentScaleFactor(1.0f);
    }

    storeFloat(store_keys::kAdScaleRatio, 1.0f);

    if (!store.getBool(store_keys::kIsGameLaunchFirstTime)) {
        // The defaults go to disk in one write, so a first launch cut short (a kill, a full disk)
        // leaves all of them or none, and then the next launch is a first launch again.
        store.setBool(store_keys::kIsMusicOn, true);
        store.setBool(store_keys::kIsSoundOn, true);
        store.setInt(store_keys::kIsReviewCancle, 0);
        store.setBool(store_keys::kIsGameLaunchFirstTime, true);
        store.flush();
    }
    if (store.getInt(store_keys::kIsReviewCancle) == 2) storeInt(store_keys::kIsReviewCancle, 0);

    // A switch that was never written (a store left by an older first launch cut short between
    // its writes) is on, as the first launch would have made it.
    globals().isMusicOn = store.getBool(store_keys::kIsMusicOn, true);
    setMusicStatus(globals().isMusicOn ? 1.0f : 0.0f);
    globals().isSoundOn = store.getBool(store_keys::kIsSoundOn, true);
    setSoundStatus(globals().isSoundOn ? 1.0f : 0.0f);

    // The finished nails live in a file of their own beside the store: whatever becomes of it, the
    // settings above are not concerned.
    nailGallery().open(store.dataDir());

    installBannerSqueeze();
    stage.scenes().runWithScene(firstScene_ ? firstScene_() : sceneFlow().create(SceneId::SplashScreen));
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    AnalyticsPlugin::stopSession();
    engine::stage().stopAnimation();
    engine::audio().pauseBackgroundMusic();
    // A held spray or sponge loops until its tool is put down, which cannot happen while the game
    // is away: its sound waits with the music.
    engine::audio().pauseLoopingEffects();
}

void GameApplication::applicationWillEnterForeground() {
    AnalyticsPlugin::startSession();
    engine::stage().startAnimation();
    engine::audio().resumeBackgroundMusic();
    engine::audio().resumeLoopingEffects();
}

void GameApplication::setMusicStatus(float value) {
    globals().isMusicOn = value != 0.0f;
    storeBool(store_keys::kIsMusicOn, globals().isMusicOn);
    engine::audio().setBackgroundMusicVolume(globals().isMusicOn ? 0.1f : 0.0f);
}

void GameApplication::setSoundStatus(float value) {
    globals().isSoundOn = value != 0.0f;
    storeBool(store_keys::kIsSoundOn, globals().isSoundOn);
    engine::audio().setEffectsVolume(globals().isSoundOn ? 1.0f : 0.0f);
}
