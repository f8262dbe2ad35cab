// SceneSwitcher.h - the stage's part that knows which scene runs: the running scene, a replacement
// asked for and not yet applied, the fade between two scenes, and the overlay drawn above them.
//
// Replacement: replaceScene() only records the request; the stage applies it between frames, and a
// later request in the same frame drops the earlier one. The incoming scene enters (its timers and
// actions start) when the request is applied. With a fade both scenes run until it ends, input
// reaches neither (only the overlay is asked), and the outgoing scene exits and is released when
// the fade ends. A request made while a fade runs waits for its end and then replaces the fade's
// target.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Node;
class Scene;
class TransitionFade;

class SceneSwitcher {
public:
    SceneSwitcher() = default;
    SceneSwitcher(const SceneSwitcher&) = delete;
    SceneSwitcher& operator=(const SceneSwitcher&) = delete;

    void runWithScene(Scene* scene);          // the first scene: no replacement hook, no fade
    void replaceScene(Scene* scene);          // at once (between frames)
    void replaceScene(Scene* scene, float fadeSeconds);
    // The scene in charge now: the fade while one runs, else the running scene.
    Scene* getRunningScene() const { return running_.get(); }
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
    // The trees that get input now, in drawing order: the running scene unless a fade runs, then
    // the overlay.
    std::vector<Node*> inputRoots() const;

    // ---- the stage's frame
    // Advances a running fade; the outgoing scene goes when it is over.
    void advanceFade(float dt);
    // Applies the replacement asked for (unless a fade still runs).
    void applyPending();
    // Ends the running scene and the overlay and forgets the request and the hook.
    void shutdown();

private:
    void finishFade();

    RefPtr<Scene> running_;
    RefPtr<Scene> pending_;
    float pendingFade_ = -1;
    RefPtr<Node> overlay_;
    std::function<void(Scene*)> replaceHook_;
};

}  // namespace engine
