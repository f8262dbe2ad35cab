// Level_Screen.h - placeholder until the scene is built.
#pragma once

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

class Level_Screen : public engine::Layer {
public:
    static Level_Screen* create();
    static engine::Scene* createScene();
    bool init() override;
};
