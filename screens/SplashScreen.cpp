/*
 * Shows one stretched image while a one-shot timer set in init runs; its callback starts the
 * plugins and the bridge, then asks the flow for the next scene.
 */
#include "SplashScreen.h"

#include "core/CommanBridge.h"
#include "core/Globals.h"
#include "core/Plugins.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Sprite.h"
#include "screens/Screens.h"

SplashScreen* SplashScreen::create() { return createLayer<SplashScreen>(); }

engine::Scene* SplashScreen::createScene() { return createSceneWith<SplashScreen>(); }

SplashScreen::~SplashScreen() = default;

bool SplashScreen::init() {
    if (!engine::Layer::init()) return false;

    auto* splash = engine::Sprite::create(kSplashImage);
    splash->setName("splash");
    engine::Size image = splash->getContentSize();
    // Stretch the image over the whole design space, whatever its own size (0 x 0 when missing).
    float sx = image.width > 0 ? globals().screenSize.width / image.width : 1.0f;
    float sy = image.height > 0 ? globals().screenSize.height / image.height : 1.0f;
    // The axes scale separately, so proportions may change: a 512 x 1024 image on a 768 x 1024
    // screen gets 1.5 across and 1 down.
    splash->setScale(sx, sy);
    splash->setPosition(designPos(384, 512));
    addChild(splash, 0);

    scheduleOnce([this] { gotoHome(); }, kShowSeconds, "gotoHome");
    return true;
}

void SplashScreen::gotoHome() {
    AdPlugin::init();
    RatingPlugin::init(nullptr);
    AnalyticsPlugin::init(nullptr);
    CommanBridge::getInstance()->loadPlugins();
    // Comes last because the later screens call the bridge for the exit dialog and interstitials.
    goOn(SceneId::SplashScreen, Move::gotoHome);
}
