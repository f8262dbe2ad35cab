#include "screens/Main_Screen.h"

#include "core/SceneSkeleton.h"

Main_Screen* Main_Screen::create() { return createLayer<Main_Screen>(); }

engine::Scene* Main_Screen::createScene() { return createSceneWith<Main_Screen>(); }

bool Main_Screen::init() { return engine::Layer::init(); }
