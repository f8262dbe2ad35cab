// GameApplication.h - the first code of the game that runs: launch, background and foreground.
#pragma once

#include <functional>

#include "engine/core/Application.h"

namespace engine {
class Scene;
}

class GameApplication : public engine::Application {
public:
    // Makes the first scene of the launch. Empty: the splash, as the game always starts.
    using FirstScene = std::function<engine::Scene*()>;

    // The game's application object. The runner and tests that start in another scene (a salon
    // step, a plain scene) name it here; everything else of the launch is the same.
    explicit GameApplication(FirstScene firstScene = {});
    ~GameApplication() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The music switch: persisted, and the music volume 0.1 (on) or 0.0 (off). Non-zero is on.
    static void setMusicStatus(float value);
    // The sound-effects switch: persisted, and the effects volume 1.0 (on) or 0.0 (off).
    static void setSoundStatus(float value);

private:
    FirstScene firstScene_;
};
