#include "screens/SplashScreen.h"

#include "core/SceneSkeleton.h"

SplashScreen* SplashScreen::create() { return createLayer<SplashScreen>(); }

engine::Scene* SplashScreen::createScene() { return createSceneWith<SplashScreen>(); }

bool SplashScreen::init() { return engine::Layer::init(); }
