// Application.h - the application object the engine calls at launch, background and foreground.
// Making it makes it the current engine context's application object (Context::application()).
#pragma once

namespace engine {

class Application {
public:
    Application();
    virtual ~Application();

    // Called before the view is made (the desktop backend reads Stage::getGLContextAttrs()).
    virtual void initGLContextAttrs() {}
    // The view is ready: build the first scene. Returns true on success.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
};

}  // namespace engine
