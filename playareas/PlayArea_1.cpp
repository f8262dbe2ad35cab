#include "playareas/PlayArea_1.h"

#include "core/SceneSkeleton.h"

PlayArea_1* PlayArea_1::create() { return createLayer<PlayArea_1>(); }

engine::Scene* PlayArea_1::createScene() { return createSceneWith<PlayArea_1>(); }

bool PlayArea_1::init() { return engine::Layer::init(); }
