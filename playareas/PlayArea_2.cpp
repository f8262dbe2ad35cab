#include "playareas/PlayArea_2.h"

#include "core/SceneSkeleton.h"

PlayArea_2* PlayArea_2::create() { return createLayer<PlayArea_2>(); }

engine::Scene* PlayArea_2::createScene() { return createSceneWith<PlayArea_2>(); }

bool PlayArea_2::init() { return engine::Layer::init(); }
