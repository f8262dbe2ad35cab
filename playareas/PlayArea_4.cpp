#include "playareas/PlayArea_4.h"

#include "core/SceneSkeleton.h"

PlayArea_4* PlayArea_4::create() { return createLayer<PlayArea_4>(); }

engine::Scene* PlayArea_4::createScene() { return createSceneWith<PlayArea_4>(); }

bool PlayArea_4::init() { return engine::Layer::init(); }
