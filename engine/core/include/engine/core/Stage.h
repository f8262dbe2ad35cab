// Stage.h - runs scenes: the frame loop, scene replacement with fades, input, timers, actions and
// drawing. The engine context owns the stage (engine::stage() is the current context's).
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
// Replacement: replaceScene() only records the request; it is applied between frames, and a later
// request in the same frame drops the earlier one. The incoming scene enters (its timers and actions
// start) when the request is applied. With a fade both scenes run until it ends, input reaches
// neither (only the overlay is asked), and the outgoing scene exits and is released when the fade
// ends. A request made while a fade runs waits for its end and then replaces the fade's target.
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
#include "engine/core/Ref.h"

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
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    Size getDesignSize() const;
    void stopAnimation() { stopped_ = true; }
    void startAnimation() { stopped_ = false; }
    bool isAnimationStopped() const { return stopped_; }

    // ---- scenes
    void runWithScene(Scene* scene);          // the first scene: no replacement hook, no fade
    void replaceScene(Scene* scene);          // at once (between frames)
    void replaceScene(Scene* scene, float fadeSeconds);
    // The scene in charge now: the fade while one runs, else the running scene.
    Scene* getRunningScene() const;
    // The scene that runs, or will run once a pending replacement or fade is done.
    Scene* getTargetScene() const;
    TransitionFade* activeFade() const;
    bool hasPendingReplacement() const { return pending_.get() != nullptr; }
    // Called with the scene that comes in at every replacement: with a fade, first with the fade
    // scene and again with the target when the fade ends. Not called for runWithScene.
    void setReplaceHook(std::function<void(Scene*)> hook) { replaceHook_ = std::move(hook); }

    // A node drawn above the running scene and asked for input before it (the desktop host's
    // dialogs). It runs (timers, actions, listeners) like a scene and survives replacements.
    void setOverlay(Node* overlay);
    Node* getOverlay() const { return overlay_.get(); }

    // ---- the frame
    void step(float dt);
    uint64_t frame() const { return frame_; }
    double time() const { return time_; }           // game time in seconds
    const DrawList& drawList() const { return drawList_; }
    EventDispatcher& dispatcher() { return dispatcher_; }

    // ---- input, queued and dispatched at the next step
    // Touch locations in view coordinates (design units, origin top left, y down).
    void queueTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& idsAndViewPoints);
    void queueKey(KeyCode key, bool pressed);
    Vec2 convertToGL(Vec2 viewPoint) const;
    Vec2 convertToView(Vec2 glPoint) const;

    // ---- threads
    // Thread-safe: runs fn on the main thread at the start of the next step, in posting order.
    void postToMainThread(std::function<void()> fn);

    // ---- screen capture
    // After the next frame is drawn, writes it as PNG to `path` (a file in writablePath() when the
    // name has no folder) and calls done(succeeded, fullPath) on the main thread.
    void captureScreen(std::function<void(bool, const std::string&)> done, const std::string& path);
    void setWritablePath(std::string dir) { writable_ = std::move(dir); }
    const std::string& writablePath() const { return writable_; }

    // Walks the tree from `root` into `out` (used for the running scene and the overlay).
    void buildDrawList(Node* root, DrawList& out) const;

    // Internal: nodes with actions or timers register here while they run.
    void registerActive(Node* node);
    // Internal: the first step that advances a timer scheduled now. Timers scheduled before a
    // step or in its input phase count that step's time; ones scheduled later in a step (from a
    // timer, an action's call step) start counting at the next step.
    uint64_t firstStepForNewTimer() const;
    // Entries in the stage's lists of nodes with actions, timers or updates (inspection).
    std::size_t activeNodeCount() const { return active_.size() + timerNodes_.size() + updateNodes_.size(); }

private:
    friend class Node;
    void pruneLists();
    void applyPending();
    void enterScene(Scene* s);
    void stepTimersAndActions(float dt);
    void dispatchInput();
    void finishFade();
    void drawFrame();
    void finishCaptures();
    std::vector<Node*> inputRoots() const;

    enum class Phase { Idle, Posted, Input, Timers, Actions, Late };
    Phase phase_ = Phase::Idle;

    Size designSize_;
    std::string title_;
    GLContextAttrs attrs_;
    std::unique_ptr<View> view_;
    std::function<std::unique_ptr<View>(const std::string&)> viewFactory_;
    double interval_ = 1.0 / 60.0;
    bool stopped_ = false;
    RefPtr<Scene> running_;
    RefPtr<Scene> pending_;
    float pendingFade_ = -1;
    RefPtr<Node> overlay_;
    std::function<void(Scene*)> replaceHook_;
    uint64_t frame_ = 0;
    double time_ = 0;
    DrawList drawList_;
    EventDispatcher dispatcher_;
    struct QueuedInput {
        bool isKey;
        TouchPhase phase;
        std::vector<std::pair<int, Vec2>> touches;
        KeyCode key;
        bool pressed;
    };
    std::vector<QueuedInput> input_;
    std::vector<Touch> touches_;   // touches currently down, by id
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    struct Capture {
        std::function<void(bool, const std::string&)> done;
        std::string path;
    };
    std::vector<Capture> captures_;
    std::string writable_ = ".";
    std::vector<RefPtr<Node>> active_;            // running nodes with actions
    std::vector<RefPtr<Node>> timerNodes_;        // running nodes with timers
    std::vector<RefPtr<Node>> updateNodes_;       // running nodes with per-frame updates
    bool exitsPending_ = false;                   // a listed node left the running tree
    std::vector<RefPtr<Node>> retiring_;          // scratch: nodes leaving the lists
    std::vector<QueuedInput> inputBatch_;         // scratch: the input of this step
    std::vector<std::function<void()>> postedBatch_;
};

}  // namespace engine
