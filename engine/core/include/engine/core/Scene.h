// Scene.h - the root of what is on screen. A scene has the design size and scales about its
// top-centre point: anchor (0.5, 1.0), placed at (384, 1024), so a vertical squeeze keeps the top
// edge where it was and frees a band at the bottom.
#pragma once

#include "engine/core/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create() { return makeAutoreleased<Scene>(); }
    bool init() override;
    // A scene squeezed into part of the screen draws only inside its own rectangle: the band it
    // frees is the host's, and whatever strays past the scene's edge (falling sparkles, a panel
    // sliding in) stays hidden there as it would off the screen.
    void adjustChildContext(DrawContext& ctx, const AffineTransform& world) const override;
};

// A fade through black from the outgoing to the incoming scene. Both scenes run (timers, actions)
// while it lasts; neither gets input. The outgoing scene is shown with black rising over it for the
// first half, the incoming one with black clearing from it for the second half.
class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* outgoing, Scene* incoming);
    bool initWith(float duration, Scene* outgoing, Scene* incoming);
    ~TransitionFade() override;

    Scene* outgoing() const { return outgoing_; }
    Scene* incoming() const { return incoming_; }
    float duration() const { return duration_; }
    float elapsed() const { return elapsed_; }
    // Advanced by the stage; true once the fade is over.
    bool advance(float dt);
    // Black's opacity over the picture, 0..255.
    uint8_t blackness() const;
    // The scene drawn now: the outgoing one for the first half, then the incoming one.
    Scene* shownScene() const { return elapsed_ * 2 < duration_ ? outgoing_ : incoming_; }

    void onEnter() override;
    void onExit() override;
    void describe(nlohmann::json& out) const override;

private:
    float duration_ = 0;
    float elapsed_ = 0;
    double elapsedExact_ = 0;
    bool finished_ = false;       // over: onExit leaves the incoming scene running
    Scene* outgoing_ = nullptr;   // retained
    Scene* incoming_ = nullptr;   // retained
};

}  // namespace engine
