// SceneFlow.h - the game's flow in one table: every scene of the game, how each is left and where
// that leads (SceneFlow.cpp). Screens and play areas register their factories at start-up (the
// application wires them: registerScreens, registerPlayAreas) and leave a scene with goOn(), which
// looks the move up, makes the next scene with its factory and replaces the running scene through
// the move's fade. No screen or play area knows another one.
#pragma once

namespace engine {
class Scene;
}

// The scenes, by the names of their classes. SettingPanel is the settings panel inside every salon
// step: it leaves scenes like one, but it is never a scene of its own and has no factory.
enum class SceneId { SplashScreen, Main_Screen, Level_Screen, PlayArea_1, PlayArea_2, PlayArea_3, PlayArea_4, SettingPanel };

// How a scene is left: by the method that moves on (named as in the scene), or by the back key.
enum class Move { gotoHome, home_Effect, title_Sound, navigationLevel, backKey };

// One line of the table: `from` left by `move` goes to `to` through a fade of `fade` seconds
// (below 0: at once, no fade).
struct Route {
    SceneId from;
    Move move;
    SceneId to;
    float fade;
};

class SceneFlow {
public:
    using Factory = engine::Scene* (*)();

    // The class operation createScene of a scene class. Registering again replaces the factory.
    void add(SceneId id, Factory make);
    // A new scene of that class; nullptr when none is registered (a build without that layer).
    engine::Scene* create(SceneId id) const;
    // The route of the table for `from` and `move`; nullptr when the table has none.
    static const Route* route(SceneId from, Move move);
    // Every route, in table order.
    static const Route* begin();
    static const Route* end();

private:
    Factory factories_[static_cast<int>(SceneId::SettingPanel) + 1] = {};
};

// The current game context's flow (the screens and play areas register into it).
SceneFlow& sceneFlow();

// Leaves `from` by `move`: the route's target scene, made now, replaces the running scene through
// the route's fade (applied between frames; the later request of a frame wins). A move the table
// does not have, or a target without a factory, does nothing.
void goOn(SceneId from, Move move);
