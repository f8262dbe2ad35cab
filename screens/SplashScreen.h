// SplashScreen.h - placeholder until the scene is built.
#pragma once

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

class SplashScreen : public engine::Layer {
public:
    static SplashScreen* create();
    static engine::Scene* createScene();
    bool init() override;
};
