// GameApplication.h - the first code of the game that runs: launch, background and foreground.
#pragma once

#include "engine/core/Application.h"

class GameApplication : public engine::Application {
public:
    GameApplication() = default;
    ~GameApplication() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The music switch: persisted, and the music volume 0.1 (on) or 0.0 (off). Non-zero is on.
    static void setMusicStatus(float value);
    // The sound-effects switch: persisted, and the effects volume 1.0 (on) or 0.0 (off).
    static void setSoundStatus(float value);
};
