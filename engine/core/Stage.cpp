// Stage.cpp - the frame loop over the stage's parts: posted tasks, input, timers, actions, fades,
// replacement, drawing, captures, autorelease.
//
// Sections: view; construction and shutdown; the frame; drawing; captures; threads.
#include "engine/core/Stage.h"

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"

namespace engine {

// ---------------------------------------------------------------- view

void View::setDesignResolutionSize(float w, float h) {
    // A size that is not positive in both directions is ignored and the previous one stays.
    if (w > 0 && h > 0) design_ = {w, h};
}

Vec2 View::framePointToView(Vec2 pixel) const {
    // Without a known frame size the design size stands in, so the ratio is 1 and the point passes
    // through unchanged. With a frame 1920 wide and a design 960 wide, pixel x 480 becomes 240.
    const float fw = frame_.width > 0 ? frame_.width : design_.width;
    const float fh = frame_.height > 0 ? frame_.height : design_.height;
    return {pixel.x * design_.width / fw, pixel.y * design_.height / fh};
}

// ---------------------------------------------------------------- construction and shutdown

Stage::Stage(Size designSize, std::string title) : designSize_(designSize), title_(std::move(title)) {}

// After an explicit shutdown() this runs the teardown a second time, on parts that are already
// emptied.
Stage::~Stage() { shutdown(); }

void Stage::shutdown() {
    // Scenes go first, so their onExit() handlers still find the input, the scheduler and the
    // dispatcher in place.
    scenes_.shutdown();
    input_.clear();
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.clear();
    }
    captures_.clear();
    scheduler_.shutdown();
    drawList_.clear();
    autoreleasePool().drain();
    dispatcher_.removeAll();
    // Drained again for objects that were autoreleased while the listeners were removed.
    autoreleasePool().drain();
}

Size Stage::getDesignSize() const { return view_ ? view_->getDesignResolutionSize() : designSize_; }

void Stage::createView() {
    view_ = viewFactory_ ? viewFactory_(title_) : nullptr;
    // Covers both a missing factory and one that returns no view.
    if (!view_) view_ = std::make_unique<View>(title_, designSize_);
}

// Flips the y axis: at a design height of 640, y 100 becomes 540. The flip is its own inverse, so
// convertToView() uses the same formula.
Vec2 Stage::convertToGL(Vec2 viewPoint) const { return {viewPoint.x, getDesignSize().height - viewPoint.y}; }

Vec2 Stage::convertToView(Vec2 glPoint) const { return {glPoint.x, getDesignSize().height - glPoint.y}; }

// ---------------------------------------------------------------- the frame

void Stage::step(float dt) {
    if (stopped_) return;
    if (dt < 0) dt = 0;
    ++frame_;
    time_ += dt;
    scheduler_.beginStep(frame_);

    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        // Only the swap happens under the lock. The tasks run without it, so a task may call
        // postToMainThread() itself; what it posts waits for the next frame.
        postedBatch_.swap(posted_);
    }
    for (auto& fn : postedBatch_)
        if (fn) fn();
    postedBatch_.clear();

    input_.dispatch(dispatcher_, [this] { return scenes_.inputRoots(); },
                    [this](Vec2 viewPoint) { return convertToGL(viewPoint); });

    scheduler_.stepTime(dt);
    // The fade advances before pending requests are applied, because applyPending() does nothing
    // while a fade is active. A replacement that waited for the fade can thus start in the frame
    // in which the fade ends.
    scenes_.advanceFade(dt);
    scenes_.applyPending();

    drawFrame();
    // Runs after drawFrame(), so a capture requested earlier in this step shows this frame.
    finishCaptures();

    // Nodes that left the running tree let go of their list entries now, so a scene that ended
    // this frame dies this frame.
    scheduler_.endStep();
    autoreleasePool().drain();
}

// ---------------------------------------------------------------- drawing

void Stage::buildDrawList(Node* root, DrawList& out) const {
    if (!root) return;
    std::vector<DrawCommand>& cmds = out.commands();
    // Remembers where this root's commands start, so the sort leaves those of earlier roots alone.
    const std::size_t begin = cmds.size();
    out.clearGlobalZMark();
    if (auto* fade = dynamic_cast<TransitionFade*>(root)) {
        if (Scene* shown = fade->shownScene()) Node::visitForDraw(shown, AffineTransform{}, DrawContext{}, out);
        out.sortByGlobalZ(begin);
        DrawCommand black;
        black.image = nullptr;
        const Size ds = getDesignSize();
        black.transform = AffineTransform{};
        black.source = Rect(0, 0, ds.width, ds.height);
        black.color = Color4B{0, 0, 0, fade->blackness()};
        black.owner = fade;
        // Added after the sort, so the black quad covers the scene whatever global z its nodes
        // have.
        out.add(black);
        return;
    }
    Node::visitForDraw(root, AffineTransform{}, DrawContext{}, out);
    out.sortByGlobalZ(begin);
}

void Stage::drawFrame() {
    drawList_.clear();
    // The scene and the overlay are built and sorted separately, so the overlay's commands follow
    // all of the scene's, even those with a high global z.
    if (Scene* running = scenes_.getRunningScene()) buildDrawList(running, drawList_);
    if (Node* overlay = scenes_.getOverlay()) buildDrawList(overlay, drawList_);
}

// ---------------------------------------------------------------- captures

void Stage::captureScreen(std::function<void(bool, const std::string&)> done, const std::string& path) {
    std::string full = path;
    // A path that does not start with a slash is placed in the writable folder: with "/data",
    // "shot.png" becomes "/data/shot.png".
    if (full.empty() || full.front() != '/') {
        const std::string dir = writable_.empty() ? "." : writable_;
        full = dir.back() == '/' ? dir + full : dir + "/" + full;
    }
    captures_.push_back({std::move(done), std::move(full)});
}

void Stage::finishCaptures() {
    if (captures_.empty()) return;
    std::vector<Capture> batch;
    // A done callback may request another capture. The swap keeps that from changing the list
    // being walked; the new request waits for the next frame.
    batch.swap(captures_);
    for (Capture& c : batch) {
        FrameCapturer* cap = platform().frameCapturer();
        // Without a capturer this counts as a failure, and the callback is still told.
        const bool ok = cap && cap->capture(drawList_, c.path);
        if (!ok) ENGINE_WARN("screen capture to %s failed", c.path.c_str());
        if (c.done) c.done(ok, c.path);
    }
}

// ---------------------------------------------------------------- threads

void Stage::postToMainThread(std::function<void()> fn) {
    if (!fn) return;
    // Pairs with the lock in step(), so other threads can post while a frame runs.
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

}  // namespace engine
