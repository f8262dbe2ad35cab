#include "screens/Level_Screen.h"

#include "core/SceneSkeleton.h"

Level_Screen* Level_Screen::create() { return createLayer<Level_Screen>(); }

engine::Scene* Level_Screen::createScene() { return createSceneWith<Level_Screen>(); }

bool Level_Screen::init() { return engine::Layer::init(); }
