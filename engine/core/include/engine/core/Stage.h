// Stage.h - runs scenes: the frame loop over its three parts (scenes(): which scene runs, with fades
// and the overlay; scheduler(): timers, actions, updates; input(): queued touches and keys), the
// view, drawing and screen captures. The engine context owns the stage (engine::stage() is the
// current context's).
//
// One frame, step(dt):
//   1. run the tasks posted from other threads (postToMainThread), in order;
//   2. dispatch the queued input (touches, keys) to the running scene, unless a fade runs;
//   3. run due one-shot timers; 4. step actions; 5. advance a fade;
//   6. apply a pending scene replacement; 7. build the draw list; 8. finish screen captures;
//   9. drain the autorelease pool.
// While the frame loop is stopped (the app is in the background) step() does nothing at all: no
// time passes, no timer or action advances, queued input waits.
//
// How scenes are replaced, and when: SceneSwitcher.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/DrawList.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/InputQueue.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSwitcher.h"
#include "engine/core/Scheduler.h"

namespace engine {

class Node;
class Scene;
class TransitionFade;

struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// The rendering view: the window's size in pixels and the design resolution stretched over it.
class View {
public:
    virtual ~View() = default;
    // The design space is stretched over the whole frame (exact fit, each axis on its own).
    View(std::string title, Size design) : title_(std::move(title)), design_(design), frame_(design) {}
    const std::string& title() const { return title_; }
    void setDesignResolutionSize(float w, float h);
    Size getDesignResolutionSize() const { return design_; }
    void setFrameSize(Size pixels) { frame_ = pixels; }
    Size getFrameSize() const { return frame_; }
    // Window pixels (origin top left) to view coordinates in design units (origin top left).
    Vec2 framePointToView(Vec2 pixel) const;
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }

private:
    std::string title_;
    Size design_;
    Size frame_;
    float contentScale_ = 1;
};

class Stage {
public:
    // A stage whose views are `title` and stretch `designSize` over their frame.
    Stage(Size designSize, std::string title);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    // Ends the running scene and the overlay and drops every listener, timer, queued input and
    // hook (the engine context does this before it frees its services).
    void shutdown();

    // ---- the parts
    SceneSwitcher& scenes() { return scenes_; }
    const SceneSwitcher& scenes() const { return scenes_; }
    Scheduler& scheduler() { return scheduler_; }
    InputQueue& input() { return input_; }
    EventDispatcher& dispatcher() { return dispatcher_; }

    // ---- view and frame loop
    View* getView() const { return view_.get(); }
    void setView(std::unique_ptr<View> v) { view_ = std::move(v); }
    // Makes the view through the installed factory (a window on the desktop), or a plain view, with
    // the stage's title and design size.
    void createView();
    void setViewFactory(std::function<std::unique_ptr<View>(const std::string&)> f) { viewFactory_ = std::move(f); }
    // Colour, depth and stencil sizes for views drawn with OpenGL (set before the view is made).
    void setGLContextAttrs(const GLContextAttrs& a) { attrs_ = a; }
    GLContextAttrs getGLContextAttrs() const { return attrs_; }
    const std::string& title() const { return title_; }
    Size getDesignSize() const;
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void stopAnimation() { stopped_ = true; }
    void startAnimation() { stopped_ = false; }
    bool isAnimationStopped() const { return stopped_; }
    // View coordinates (design units, origin top left, y down) to GL ones (origin bottom left), and
    // back.
    Vec2 convertToGL(Vec2 viewPoint) const;
    Vec2 convertToView(Vec2 glPoint) const;

    // ---- the frame
    void step(float dt);
    uint64_t frame() const { return frame_; }
    double time() const { return time_; }           // game time in seconds
    const DrawList& drawList() const { return drawList_; }
    // Walks the tree from `root` into `out` (used for the running scene and the overlay).
    void buildDrawList(Node* root, DrawList& out) const;

    // ---- threads
    // Thread-safe: runs fn on the main thread at the start of the next step, in posting order.
    void postToMainThread(std::function<void()> fn);

    // ---- screen capture
    // After the next frame is drawn, writes it as PNG to `path` (a file in writablePath() when the
    // name has no folder) and calls done(succeeded, fullPath) on the main thread.
    void captureScreen(std::function<void(bool, const std::string&)> done, const std::string& path);
    void setWritablePath(std::string dir) { writable_ = std::move(dir); }
    const std::string& writablePath() const { return writable_; }

private:
    void drawFrame();
    void finishCaptures();

    Size designSize_;
    std::string title_;
    GLContextAttrs attrs_;
    std::unique_ptr<View> view_;
    std::function<std::unique_ptr<View>(const std::string&)> viewFactory_;
    double interval_ = 1.0 / 60.0;
    bool stopped_ = false;
    uint64_t frame_ = 0;
    double time_ = 0;
    DrawList drawList_;
    EventDispatcher dispatcher_;
    SceneSwitcher scenes_;
    Scheduler scheduler_;
    InputQueue input_;
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> postedBatch_;
    struct Capture {
        std::function<void(bool, const std::string&)> done;
        std::string path;
    };
    std::vector<Capture> captures_;
    std::string writable_ = ".";
};

}  // namespace engine
