// PlayArea_1.h - placeholder until the scene is built.
#pragma once

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

class PlayArea_1 : public engine::Layer {
public:
    static PlayArea_1* create();
    static engine::Scene* createScene();
    bool init() override;
};
