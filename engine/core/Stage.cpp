// Stage.cpp - the frame loop: posted tasks, input, timers, actions, fades, replacement, drawing,
// captures, autorelease.
//
// Sections: view; construction and shutdown; scenes; the frame; input; drawing; captures; threads.
#include "engine/core/Stage.h"

#include <algorithm>

#include "engine/core/Action.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-6;
}

// ---------------------------------------------------------------- view

void View::setDesignResolutionSize(float w, float h) {
    if (w > 0 && h > 0) design_ = {w, h};
}

Vec2 View::framePointToView(Vec2 pixel) const {
    const float fw = frame_.width > 0 ? frame_.width : design_.width;
    const float fh = frame_.height > 0 ? frame_.height : design_.height;
    return {pixel.x * design_.width / fw, pixel.y * design_.height / fh};
}

// ---------------------------------------------------------------- construction and shutdown

Stage::Stage(Size designSize, std::string title) : designSize_(designSize), title_(std::move(title)) {}

Stage::~Stage() { shutdown(); }

void Stage::shutdown() {
    phase_ = Phase::Idle;
    pending_ = RefPtr<Scene>();
    pendingFade_ = -1;
    if (running_) {
        RefPtr<Scene> old = std::move(running_);
        running_ = RefPtr<Scene>();
        if (old->isRunning()) old->onExit();
    }
    if (overlay_) {
        RefPtr<Node> old = std::move(overlay_);
        overlay_ = RefPtr<Node>();
        if (old->isRunning()) old->onExit();
    }
    replaceHook_ = nullptr;
    input_.clear();
    touches_.clear();
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.clear();
    }
    captures_.clear();
    for (auto& n : active_) n->inActions_ = false;
    for (auto& n : timerNodes_) n->inTimers_ = false;
    for (auto& n : updateNodes_) n->inUpdates_ = false;
    active_.clear();
    timerNodes_.clear();
    updateNodes_.clear();
    exitsPending_ = false;
    drawList_.clear();
    autoreleasePool().drain();
    dispatcher_.removeAll();
    autoreleasePool().drain();
}

Size Stage::getDesignSize() const { return view_ ? view_->getDesignResolutionSize() : designSize_; }

void Stage::createView() {
    view_ = viewFactory_ ? viewFactory_(title_) : nullptr;
    if (!view_) view_ = std::make_unique<View>(title_, designSize_);
}

// ---------------------------------------------------------------- scenes

void Stage::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    enterScene(scene);
}

void Stage::enterScene(Scene* s) {
    if (s && !s->isRunning()) s->onEnter();
}

void Stage::replaceScene(Scene* scene) {
    if (!scene) return;
    pending_ = scene;
    pendingFade_ = -1;
}

void Stage::replaceScene(Scene* scene, float fadeSeconds) {
    if (!scene) return;
    pending_ = scene;
    pendingFade_ = fadeSeconds;
}

Scene* Stage::getRunningScene() const { return running_.get(); }

TransitionFade* Stage::activeFade() const { return dynamic_cast<TransitionFade*>(running_.get()); }

Scene* Stage::getTargetScene() const {
    if (pending_) return pending_.get();
    if (TransitionFade* f = activeFade()) return f->incoming();
    return running_.get();
}

void Stage::setOverlay(Node* overlay) {
    if (overlay_.get() == overlay) return;
    RefPtr<Node> old = std::move(overlay_);
    overlay_ = overlay;
    if (old && old->isRunning()) old->onExit();
    if (overlay && !overlay->isRunning()) overlay->onEnter();
}

// A request made while a fade runs waits until the fade is over and then replaces the fade's
// target (input cannot make one during a fade, but timers and actions can).
void Stage::applyPending() {
    if (!pending_ || activeFade()) return;
    RefPtr<Scene> next = std::move(pending_);
    pending_ = RefPtr<Scene>();
    const float fade = pendingFade_;
    pendingFade_ = -1;
    if (next.get() == running_.get()) return;   // already the running scene
    if (!running_) {
        running_ = next;
        enterScene(next.get());
        if (replaceHook_) replaceHook_(next.get());
        return;
    }
    if (fade > 0) {
        RefPtr<TransitionFade> f(TransitionFade::create(fade, running_.get(), next.get()));
        if (!f) return;
        running_ = f.get();
        f->onEnter();   // enters the incoming scene; the outgoing one keeps running
        if (replaceHook_) replaceHook_(f.get());
        return;
    }
    RefPtr<Scene> old = running_;
    running_ = next;
    if (old->isRunning()) old->onExit();
    enterScene(next.get());
    if (replaceHook_) replaceHook_(next.get());
}

void Stage::finishFade() {
    RefPtr<TransitionFade> fade(activeFade());
    if (!fade) return;
    RefPtr<Scene> in(fade->incoming());
    // The fade's onExit takes the outgoing scene out of the running tree and leaves the incoming
    // one running.
    if (fade->isRunning()) fade->onExit();
    running_ = in;
    if (replaceHook_ && in) replaceHook_(in.get());
    // `fade` goes now, and with it the last reference to the outgoing scene.
}

// ---------------------------------------------------------------- the frame

uint64_t Stage::firstStepForNewTimer() const {
    switch (phase_) {
        case Phase::Posted:
        case Phase::Input:
            return frame_;
        default:
            return frame_ + 1;
    }
}

void Stage::registerActive(Node* node) {
    if (!node || !node->running_) return;
    if (!node->inActions_ && !node->actions_.empty()) {
        node->inActions_ = true;
        active_.emplace_back(node);
    }
    if (!node->inTimers_ && !node->timers_.empty()) {
        node->inTimers_ = true;
        timerNodes_.emplace_back(node);
    }
    if (!node->inUpdates_ && node->updateScheduled_) {
        node->inUpdates_ = true;
        updateNodes_.emplace_back(node);
    }
}

void Stage::step(float dt) {
    if (stopped_) return;
    if (dt < 0) dt = 0;
    ++frame_;
    time_ += dt;

    phase_ = Phase::Posted;
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        postedBatch_.swap(posted_);
    }
    for (auto& fn : postedBatch_)
        if (fn) fn();
    postedBatch_.clear();

    phase_ = Phase::Input;
    dispatchInput();

    stepTimersAndActions(dt);

    phase_ = Phase::Late;
    if (TransitionFade* f = activeFade()) {
        if (f->advance(dt)) finishFade();
    }
    applyPending();

    drawFrame();
    finishCaptures();

    // Nodes that left the running tree let go of their list entries now, so a scene that ended
    // this frame dies this frame.
    if (exitsPending_) pruneLists();
    retiring_.clear();

    autoreleasePool().drain();
    phase_ = Phase::Idle;
}

namespace {

// Keeps the entries for which keep(node) holds, in order; the others go to `retiring` with their
// flag cleared. Entries appended while it runs are looked at too.
template <class Keep, class Flag>
void pruneList(std::vector<RefPtr<Node>>& list, std::vector<RefPtr<Node>>& retiring, Keep keep, Flag flag) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < list.size(); ++r) {
        Node* n = list[r].get();
        if (keep(n)) {
            if (w != r) list[w] = std::move(list[r]);
            ++w;
        } else {
            flag(n) = false;
            retiring.push_back(std::move(list[r]));
        }
    }
    list.resize(w);
}

}  // namespace

void Stage::pruneLists() {
    exitsPending_ = false;
    pruneList(active_, retiring_, [](Node* n) { return n->running_ && !n->actions_.empty(); },
              [](Node* n) -> bool& { return n->inActions_; });
    pruneList(timerNodes_, retiring_, [](Node* n) { return n->running_ && !n->timers_.empty(); },
              [](Node* n) -> bool& { return n->inTimers_; });
    pruneList(updateNodes_, retiring_, [](Node* n) { return n->running_ && n->updateScheduled_; },
              [](Node* n) -> bool& { return n->inUpdates_; });
}

// Each list is walked once per step; entries are compacted in the same walk. Callbacks may add
// nodes to a list while it is walked: they are appended and reached in the same walk.
void Stage::stepTimersAndActions(float dt) {
    phase_ = Phase::Timers;
    const uint64_t now = frame_;
    {
        std::size_t w = 0;
        for (std::size_t r = 0; r < timerNodes_.size(); ++r) {
            Node* n = timerNodes_[r].get();
            if (n->running_ && !n->timers_.empty()) {
                n->steppingTimers_ = true;
                for (std::size_t k = 0; k < n->timers_.size(); ++k) {
                    Node::Timer& t = n->timers_[k];
                    if (t.cancelled || t.firstStep > now) continue;
                    t.remaining -= dt;
                    if (t.remaining <= kTimeEpsilon) {
                        t.cancelled = true;   // no longer pending: its callback may schedule the key again
                        std::function<void()> fn = std::move(t.fn);
                        if (fn) fn();
                        if (!n->running_) break;
                    }
                }
                n->steppingTimers_ = false;
                n->compactTimers();
            }
            if (n->running_ && !n->timers_.empty()) {
                if (w != r) timerNodes_[w] = std::move(timerNodes_[r]);
                ++w;
            } else {
                n->inTimers_ = false;
                retiring_.push_back(std::move(timerNodes_[r]));
            }
        }
        timerNodes_.resize(w);
    }

    phase_ = Phase::Actions;
    {
        std::size_t w = 0;
        for (std::size_t r = 0; r < active_.size(); ++r) {
            // The nodes and their actions are scattered over the heap: fetch ahead.
            if (r + 16 < active_.size()) {
                const char* ahead = reinterpret_cast<const char*>(active_[r + 16].get());
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
            if (r + 8 < active_.size()) {
                const Node* ahead = active_[r + 8].get();
                if (!ahead->actions_.empty()) __builtin_prefetch(ahead->actions_.front().get());
            }
            Node* n = active_[r].get();
            if (n->running_ && !n->actions_.empty()) {
                n->steppingActions_ = true;
                for (std::size_t k = 0; k < n->actions_.size(); ++k) {
                    Action* a = n->actions_[k].get();
                    if (!a) continue;
                    a->retain();   // a call step may stop (and release) it
                    a->advance(dt);
                    const bool done = a->isDone();
                    a->release();
                    if (!n->running_) break;
                    // Entries never move while stepping: stops only clear them.
                    if (done && n->actions_[k].get() == a) {
                        n->actions_[k] = RefPtr<Action>();
                        n->actionsHaveHoles_ = true;
                    }
                }
                n->steppingActions_ = false;
                n->compactActions();
            }
            if (n->running_ && !n->actions_.empty()) {
                if (w != r) active_[w] = std::move(active_[r]);
                ++w;
            } else {
                n->inActions_ = false;
                retiring_.push_back(std::move(active_[r]));
            }
        }
        active_.resize(w);
    }

    {
        std::size_t w = 0;
        for (std::size_t r = 0; r < updateNodes_.size(); ++r) {
            Node* n = updateNodes_[r].get();
            if (n->running_ && n->updateScheduled_) n->update(dt);
            if (n->running_ && n->updateScheduled_) {
                if (w != r) updateNodes_[w] = std::move(updateNodes_[r]);
                ++w;
            } else {
                n->inUpdates_ = false;
                retiring_.push_back(std::move(updateNodes_[r]));
            }
        }
        updateNodes_.resize(w);
    }
}

// ---------------------------------------------------------------- input

Vec2 Stage::convertToGL(Vec2 viewPoint) const { return {viewPoint.x, getDesignSize().height - viewPoint.y}; }

Vec2 Stage::convertToView(Vec2 glPoint) const { return {glPoint.x, getDesignSize().height - glPoint.y}; }

void Stage::queueTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& idsAndViewPoints) {
    if (idsAndViewPoints.empty()) return;
    QueuedInput in{};
    in.isKey = false;
    in.phase = phase;
    in.touches = idsAndViewPoints;
    input_.push_back(std::move(in));
}

void Stage::queueKey(KeyCode key, bool pressed) {
    QueuedInput in{};
    in.isKey = true;
    in.key = key;
    in.pressed = pressed;
    input_.push_back(std::move(in));
}

// During a fade only the overlay (the host's dialogs, not a scene) is asked.
std::vector<Node*> Stage::inputRoots() const {
    std::vector<Node*> roots;
    if (running_ && !activeFade()) roots.push_back(running_.get());
    if (overlay_) roots.push_back(overlay_.get());
    return roots;
}

void Stage::dispatchInput() {
    if (input_.empty()) return;
    inputBatch_.swap(input_);
    for (QueuedInput& in : inputBatch_) {
        // No event reaches any scene while a fade runs; it is dropped, not kept for later.
        const std::vector<Node*> roots = inputRoots();
        const bool deliver = !roots.empty();
        if (in.isKey) {
            if (deliver) dispatcher_.dispatchKey(roots, in.key, in.pressed);
            continue;
        }
        // Update the touches first (the table may grow), then take stable pointers.
        for (const auto& entry : in.touches) {
            const int id = entry.first;
            const Vec2 p = convertToGL(entry.second);
            auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.getId() == id; });
            if (in.phase == TouchPhase::Began || it == touches_.end()) {
                if (it != touches_.end()) *it = Touch(id, p);
                else touches_.emplace_back(id, p);
            } else {
                it->moveTo(p);
            }
        }
        std::vector<Touch*> list;
        list.reserve(in.touches.size());
        for (const auto& entry : in.touches) {
            for (Touch& t : touches_)
                if (t.getId() == entry.first) { list.push_back(&t); break; }
        }
        if (deliver) dispatcher_.dispatchTouches(roots, in.phase, list);
        if (in.phase == TouchPhase::Ended || in.phase == TouchPhase::Cancelled) {
            for (const auto& entry : in.touches) {
                const int id = entry.first;
                touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                              [id](const Touch& t) { return t.getId() == id; }),
                               touches_.end());
            }
        }
    }
    inputBatch_.clear();
}

// ---------------------------------------------------------------- drawing

void Stage::buildDrawList(Node* root, DrawList& out) const {
    if (!root) return;
    std::vector<DrawCommand>& cmds = out.commands();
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
        out.add(black);
        return;
    }
    Node::visitForDraw(root, AffineTransform{}, DrawContext{}, out);
    out.sortByGlobalZ(begin);
}

void Stage::drawFrame() {
    drawList_.clear();
    if (running_) buildDrawList(running_.get(), drawList_);
    if (overlay_) buildDrawList(overlay_.get(), drawList_);
}

// ---------------------------------------------------------------- captures

void Stage::captureScreen(std::function<void(bool, const std::string&)> done, const std::string& path) {
    std::string full = path;
    if (full.empty() || full.front() != '/') {
        const std::string dir = writable_.empty() ? "." : writable_;
        full = dir.back() == '/' ? dir + full : dir + "/" + full;
    }
    captures_.push_back({std::move(done), std::move(full)});
}

void Stage::finishCaptures() {
    if (captures_.empty()) return;
    std::vector<Capture> batch;
    batch.swap(captures_);
    for (Capture& c : batch) {
        FrameCapturer* cap = platform().frameCapturer();
        const bool ok = cap && cap->capture(drawList_, c.path);
        if (!ok) ENGINE_WARN("screen capture to %s failed", c.path.c_str());
        if (c.done) c.done(ok, c.path);
    }
}

// ---------------------------------------------------------------- threads

void Stage::postToMainThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

}  // namespace engine
