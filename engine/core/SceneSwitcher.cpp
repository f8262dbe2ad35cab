// SceneSwitcher.cpp - the running scene, replacements, fades and the overlay.
#include "engine/core/SceneSwitcher.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
void enterScene(Scene* s) {
    if (s && !s->isRunning()) s->onEnter();
}
}  // namespace

void SceneSwitcher::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    enterScene(scene);
}

void SceneSwitcher::replaceScene(Scene* scene) {
    if (!scene) return;
    pending_ = scene;
    pendingFade_ = -1;
}

void SceneSwitcher::replaceScene(Scene* scene, float fadeSeconds) {
    if (!scene) return;
    pending_ = scene;
    pendingFade_ = fadeSeconds;
}

TransitionFade* SceneSwitcher::activeFade() const { return dynamic_cast<TransitionFade*>(running_.get()); }

Scene* SceneSwitcher::getTargetScene() const {
    if (pending_) return pending_.get();
    if (TransitionFade* f = activeFade()) return f->incoming();
    return running_.get();
}

void SceneSwitcher::setOverlay(Node* overlay) {
    if (overlay_.get() == overlay) return;
    RefPtr<Node> old = std::move(overlay_);
    overlay_ = overlay;
    if (old && old->isRunning()) old->onExit();
    if (overlay && !overlay->isRunning()) overlay->onEnter();
}

// During a fade only the overlay (the host's dialogs, not a scene) is asked.
std::vector<Node*> SceneSwitcher::inputRoots() const {
    std::vector<Node*> roots;
    if (running_ && !activeFade()) roots.push_back(running_.get());
    if (overlay_) roots.push_back(overlay_.get());
    return roots;
}

void SceneSwitcher::advanceFade(float dt) {
    if (TransitionFade* f = activeFade()) {
        if (f->advance(dt)) finishFade();
    }
}

// A request made while a fade runs waits until the fade is over and then replaces the fade's
// target (input cannot make one during a fade, but timers and actions can).
void SceneSwitcher::applyPending() {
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

void SceneSwitcher::finishFade() {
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

void SceneSwitcher::shutdown() {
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
}

}  // namespace engine
