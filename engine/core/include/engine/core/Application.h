// Application.h - the application object the engine calls at launch, background and foreground.
// Exactly one exists per process; making it makes it the engine's application object.
#pragma once

namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    static Application* shared();

    // Called before the view is made (the desktop backend reads View::getGLContextAttrs()).
    virtual void initGLContextAttrs() {}
    // The view is ready: build the first scene. Returns true on success.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

private:
    static inline Application* instance_ = nullptr;
};

}  // namespace engine
