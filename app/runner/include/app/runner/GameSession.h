// GameSession.h - the real game on the headless stage, driven one command at a time.
//
// A session makes its own engine and game contexts (so it starts as a new process would and leaves
// nothing behind), installs a scripted host and recording stand-ins, and then runs the game at
// exactly 1/60 s a frame. Every input (touch, key, host or rating callback)
// is delivered and then followed by one frame, so a tap takes two frames. The replay runner and the
// test harness both drive the game through this class, so a script reproduces what a test does.
//
// Everything here runs on the calling thread, which is the engine's main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/GameApplication.h"
#include "core/HostActivity.h"
#include "engine/backend/headless/RecordingUrlOpener.h"
#include "engine/core/DrawList.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Platform.h"

class GameContext;

namespace engine {
class Context;
class HeadlessDriver;
class Layer;
class Node;
class Scene;
}  // namespace engine

// What the scripted host's "showApplovinFullAd" answers.
enum class AdResult {
    Shown,     // the method exists and reports an interstitial shown (true)
    None,      // the method exists and reports no interstitial (false)
    Missing,   // the method cannot be found
};

// The rating plugin's four callbacks on its listener.
enum class RatingAnswer { Display, Decline, Rate, Later };

// The host activity of headless runs: every method exists (and does nothing) except that
// "showApplovinFullAd" answers as set, and can be missing.
class ScriptedHost : public HostActivity {
public:
    bool BannerLoad() override { return true; }
    bool showApplovinFullAd(bool& shown) override;
    bool showExitPop() override { return true; }
    bool showLoadingBar() override { return true; }
    bool sharePhoto(const std::string& path) override { return true; }

    AdResult adResult = AdResult::None;
};

// Forwards to an inner opener after recording the call in the CallLog (to "url", op "open").
class CallLoggingUrlOpener : public engine::UrlOpener {
public:
    explicit CallLoggingUrlOpener(std::unique_ptr<engine::UrlOpener> inner) : inner_(std::move(inner)) {}
    void open(const std::string& url) override;
    engine::UrlOpener* inner() const { return inner_.get(); }

private:
    std::unique_ptr<engine::UrlOpener> inner_;
};

// The folder of the game's built assets: $VELTROMA_ASSETS when set, else the first that exists of
// the installed data folder from the executable's folder (../share/veltroma in a prefix,
// ../share/games/veltroma in the Debian games layout: a moved install still finds it), the build
// tree's (../assets/out, assets/out from the executable's folder) and the data folder compiled in.
// "" when none is found.
std::string findAssetsDir();

struct SessionOptions {
    // The store's folder. Empty: a fresh temporary folder, removed when the session ends.
    std::string dataDir;
    // Where images and sounds are looked up. Empty: none (images come out 0 x 0).
    std::string assetsDir;
    uint64_t seed = 1;
    // Warnings are kept off stderr (tests).
    bool quiet = false;
    // Debug traces are printed too (--verbose).
    bool verbose = false;
    // Store flushes fsync (a power cut cannot lose them). Tests, which flush thousands of times,
    // switch it off; the replace stays atomic.
    bool durableStore = true;
};

class GameSession {
public:
    explicit GameSession(const SessionOptions& options = {});
    // Ends the game and the engine (their contexts go) and removes a temporary data folder.
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The application's launch through the headless driver, as the game launches: the splash runs
    // as the first scene, or the scene `firstScene` makes (called where the splash would be made).
    void launch(GameApplication::FirstScene firstScene = {});
    bool launched() const { return launched_; }

    // ---- time
    void frames(int n);
    // Lets `seconds` pass in whole 1/60 s frames (rounded to the nearest frame).
    void wait(double seconds);

    // ---- input: each delivers the event, then runs one frame
    // One touch event with one touch per point: fingers 0, 1, ... in the order given.
    void touches(engine::TouchPhase phase, const std::vector<engine::Vec2>& designPoints);
    // One touch event for finger `id` alone. A finger is down from its Began until its Ended or
    // Cancelled, whatever other fingers do meanwhile.
    void touch(engine::TouchPhase phase, int id, engine::Vec2 designPoint);
    // Ends (Ended) or cancels (Cancelled) finger `id`, or with -1 every finger, that is down, where
    // it is, in one event. With no such finger only the frame runs.
    void release(engine::TouchPhase phase, int id = -1);
    // The fingers delivered as down and not yet ended, by id, at their last points.
    const std::map<int, engine::Vec2>& fingersDown() const { return fingers_; }
    void tap(engine::Vec2 p);
    void backKey();            // pressed and released in one delivery, then one frame
    // The app's "entered background" hook, then one frame (which does nothing: the loop is stopped).
    void background();
    // The app's "will enter foreground" hook, then one frame.
    void foreground();
    // The host's native callbacks (saveShareCallback, resetviewscale, resetviewscale1), then a frame.
    void shareDone();
    void bannerOn();
    void bannerOff();
    // What "showApplovinFullAd" answers from now on.
    void setAdResult(AdResult r);
    AdResult adResult() const;
    // The rating plugin calls its listener (when one is set), then a frame.
    void rating(RatingAnswer a);

    // ---- inspection
    // The scene in charge now (a fade while one runs).
    engine::Scene* runningScene() const;
    // The scene that runs, or will once a fade or pending replacement is done.
    engine::Scene* targetScene() const;
    // The target scene's layer (its first child), or nullptr.
    engine::Layer* layer() const;
    // Class name of the target scene's layer; "" when there is none.
    std::string sceneName() const;
    bool inFade() const;
    // The first node named `debugName` in the target scene, depth first.
    engine::Node* find(const std::string& debugName) const;
    // The state dump (see docs/replay.md).
    nlohmann::json dump() const;
    // Writes the current frame as a 768 x 1024 PNG. False when it could not be written.
    bool screenshot(const std::string& path) const;
    // The URLs the game asked to open (nothing is really opened).
    engine::RecordingUrlOpener& urls() const { return *urls_; }
    ScriptedHost& host() const { return *host_; }
    const std::string& dataDir() const { return dataDir_; }

    // Called after every frame the session runs (the demo's per-scene screenshots use it).
    void setFrameObserver(std::function<void()> fn) { observer_ = std::move(fn); }

private:
    void oneFrame();
    void deliver(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& fingers);

    std::unique_ptr<engine::Context> engine_;
    std::unique_ptr<GameContext> game_;
    std::unique_ptr<GameApplication> app_;
    std::unique_ptr<engine::HeadlessDriver> driver_;
    ScriptedHost* host_ = nullptr;                    // owned by Host
    engine::RecordingUrlOpener* urls_ = nullptr;      // owned by the Platform's opener
    std::string dataDir_;
    bool tempDataDir_ = false;
    bool launched_ = false;
    std::function<void()> observer_;
    std::map<int, engine::Vec2> fingers_;
};

// Writes a draw list as a PNG of the design size through the software renderer. False when it cannot.
bool writeDrawListPng(const engine::DrawList& list, const std::string& path);
