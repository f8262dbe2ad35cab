// GameHarness.h - the real game on the headless stage, for scenario tests.
//
// Make one per test case: the constructor gives a fresh stage, store (in a new temporary folder),
// audio, log, plugins, call log, bridge and globals; the destructor puts everything back, so cases
// are independent. Points are in design space (768 x 1024, origin bottom left). Every input call
// delivers its event and then runs one frame of 1/60 s, exactly like the replay runner (the harness
// is a thin layer over GameSession, so a failing test can be replayed as a script).
//
//   GameHarness h;
//   h.launch();                 // the splash, as at a real launch
//   h.wait(2.5);
//   EXPECT_EQ(h.sceneName(), "Main_Screen");
//
//   auto* level = h.start<Level_Screen>();   // straight into one scene, no splash
//   h.tap(384, 500);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runner/GameSession.h"
#include "core/CallLog.h"
#include "engine/core/Audio.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/core/Node.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/Store.h"

class GameHarness {
public:
    GameHarness();
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // ---- starting
    // The application's launch: the splash runs as the first scene.
    void launch();
    // The launch with T::createScene() as the first scene instead of the splash (everything else as
    // at a real launch). Returns the scene's layer as T.
    template <class T>
    T* start() {
        session_->launch(&T::createScene);
        return layerAs<T>();
    }

    // ---- time
    void wait(double seconds) { session_->wait(seconds); }
    void frames(int n) { session_->frames(n); }

    // ---- input (each: deliver, then one frame)
    void down(float x, float y) { touches(engine::TouchPhase::Began, {{x, y}}); }
    void move(float x, float y) { touches(engine::TouchPhase::Moved, {{x, y}}); }
    void up(float x, float y) { touches(engine::TouchPhase::Ended, {{x, y}}); }
    void cancel(float x, float y) { touches(engine::TouchPhase::Cancelled, {{x, y}}); }
    // down, then up: two frames.
    void tap(float x, float y) { session_->tap({x, y}); }
    void tap(engine::Vec2 p) { session_->tap(p); }
    // One event with one touch per point (ids 0, 1, ... in the order given).
    void touches(engine::TouchPhase phase, const std::vector<engine::Vec2>& points) {
        session_->touches(phase, points);
    }
    // Finger `id` alone; it stays down from its Began until its Ended or Cancelled.
    void touch(engine::TouchPhase phase, int id, float x, float y) { session_->touch(phase, id, {x, y}); }
    // Ends or cancels finger `id` (-1: every finger down) where it is.
    void release(engine::TouchPhase phase, int id = -1) { session_->release(phase, id); }
    // down at `from`, `steps` moves evenly along the line (the last one at `to`), up at `to`.
    void drag(engine::Vec2 from, engine::Vec2 to, int steps = 10);
    void backKey() { session_->backKey(); }
    void background() { session_->background(); }
    void foreground() { session_->foreground(); }

    // ---- the host and the plugins
    void shareDone() { session_->shareDone(); }     // saveShareCallback
    void bannerOn() { session_->bannerOn(); }       // resetviewscale
    void bannerOff() { session_->bannerOff(); }     // resetviewscale1
    void setAdResult(AdResult r) { session_->setAdResult(r); }
    void rating(RatingAnswer a) { session_->rating(a); }

    // ---- inspection
    engine::Scene* scene() const { return session_->runningScene(); }
    // Class name of the layer of the scene that runs (or will once a fade ends); "" when none.
    std::string sceneName() const { return session_->sceneName(); }
    engine::Layer* layer() const { return session_->layer(); }
    // The target scene's layer as T, or nullptr when it is not a T.
    template <class T>
    T* layerAs() const {
        return dynamic_cast<T*>(session_->layer());
    }
    // The first node with this debug name in the target scene (depth first), or nullptr.
    engine::Node* find(const std::string& debugName) const { return session_->find(debugName); }
    template <class T>
    T* findAs(const std::string& debugName) const {
        return dynamic_cast<T*>(find(debugName));
    }
    nlohmann::json dump() const { return session_->dump(); }
    CallLog& calls() const { return callLog(); }
    engine::Store& store() const { return engine::store(); }
    engine::AudioEngine& audio() const { return engine::audio(); }
    std::vector<std::string> traces() const;
    // Effects started since the harness was made whose file name is `file`.
    int effectsStarted(const std::string& file) const;
    engine::RecordingUrlOpener& urls() const { return session_->urls(); }
    bool inFade() const { return session_->inFade(); }
    GameSession& session() const { return *session_; }
    // The temporary data folder the store lives in.
    const std::string& dataDir() const { return session_->dataDir(); }

private:
    std::unique_ptr<GameSession> session_;
};
