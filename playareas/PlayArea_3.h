// PlayArea_3.h - placeholder until the scene is built.
#pragma once

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

class PlayArea_3 : public engine::Layer {
public:
    static PlayArea_3* create();
    static engine::Scene* createScene();
    bool init() override;
};
