// Launch, background and foreground, and the two audio switches.
#include "core/GameApplication.h"

#include "core/Globals.h"
#include "core/Plugins.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Audio.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "screens/SplashScreen.h"

namespace {

constexpr float kDesignWidth = 768;
constexpr float kDesignHeight = 1024;

void storeBool(const char* key, bool v) {
    auto& store = engine::Store::shared();
    store.setBool(key, v);
    store.flush();
}

void storeInt(const char* key, int v) {
    auto& store = engine::Store::shared();
    store.setInt(key, v);
    store.flush();
}

void storeFloat(const char* key, float v) {
    auto& store = engine::Store::shared();
    store.setFloat(key, v);
    store.flush();
}

}  // namespace

GameApplication::~GameApplication() = default;

void GameApplication::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    engine::View::setGLContextAttrs(attrs);
}

bool GameApplication::applicationDidFinishLaunching() {
    auto& stage = engine::Stage::shared();
    auto& store = engine::Store::shared();

    if (!stage.getView()) stage.createView("Veltroma");
    stage.setAnimationInterval(1.0 / 60.0);
    screenSize = engine::Size{kDesignWidth, kDesignHeight};
    if (engine::View* view = stage.getView()) {
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::ExactFit);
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
    isMusicOn = store.getBool(store_keys::kIsMusicOn, true);
    setMusicStatus(isMusicOn ? 1.0f : 0.0f);
    isSoundOn = store.getBool(store_keys::kIsSoundOn, true);
    setSoundStatus(isSoundOn ? 1.0f : 0.0f);

    installBannerSqueeze();
    stage.runWithScene(SplashScreen::createScene());
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    AnalyticsPlugin::stopSession();
    engine::Stage::shared().stopAnimation();
    engine::AudioEngine::shared().pauseBackgroundMusic();
    // A held spray or sponge loops until its tool is put down, which cannot happen while the game
    // is away: its sound waits with the music.
    engine::AudioEngine::shared().pauseLoopingEffects();
}

void GameApplication::applicationWillEnterForeground() {
    AnalyticsPlugin::startSession();
    engine::Stage::shared().startAnimation();
    engine::AudioEngine::shared().resumeBackgroundMusic();
    engine::AudioEngine::shared().resumeLoopingEffects();
}

void GameApplication::setMusicStatus(float value) {
    isMusicOn = value != 0.0f;
    storeBool(store_keys::kIsMusicOn, isMusicOn);
    engine::AudioEngine::shared().setBackgroundMusicVolume(isMusicOn ? 0.1f : 0.0f);
}

void GameApplication::setSoundStatus(float value) {
    isSoundOn = value != 0.0f;
    storeBool(store_keys::kIsSoundOn, isSoundOn);
    engine::AudioEngine::shared().setEffectsVolume(isSoundOn ? 1.0f : 0.0f);
}
