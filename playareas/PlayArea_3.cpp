#include "playareas/PlayArea_3.h"

#include "core/SceneSkeleton.h"

PlayArea_3* PlayArea_3::create() { return createLayer<PlayArea_3>(); }

engine::Scene* PlayArea_3::createScene() { return createSceneWith<PlayArea_3>(); }

bool PlayArea_3::init() { return engine::Layer::init(); }
