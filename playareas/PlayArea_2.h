// PlayArea_2.h - placeholder until the scene is built.
#pragma once

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

class PlayArea_2 : public engine::Layer {
public:
    static PlayArea_2* create();
    static engine::Scene* createScene();
    bool init() override;
};
