// SplashScreen.h - the first scene: one full-screen image for 2.5 s, then the plugins and the bridge
// start and the title screen follows without a fade. No touch or key handling.
#pragma once

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

class SplashScreen : public engine::Layer {
public:
    static SplashScreen* create();
    static engine::Scene* createScene();
    ~SplashScreen() override;
    bool init() override;

    // Starts the ad, rating and analytics plugins and the bridge, then moves on to Main_Screen.
    void gotoHome();

    static constexpr float kShowSeconds = 2.5f;
};
