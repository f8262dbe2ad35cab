// StandIns.h - the desktop's ad, rating and analytics plugins, and the grown-ups' gate in front of
// the URL opener.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Plugins.h"
#include "engine/core/Platform.h"

// Ads: initialise only (the desktop shows no ads of a network).
class DesktopAds : public AdPluginImpl {
public:
    void init() override {}
};

// The rating prompt: an in-game dialog whose answers call the listener. `showPrompt` opens it.
class DesktopRating : public RatingPluginImpl {
public:
    explicit DesktopRating(std::function<void()> showPrompt) : showPrompt_(std::move(showPrompt)) {}
    void init(const char*) override {}
    void setListener(RatingListener* l) override { listener_ = l; }
    void show(bool force) override {
        if (showPrompt_) showPrompt_();
    }
    RatingListener* listener() const { return listener_; }

private:
    std::function<void()> showPrompt_;
    RatingListener* listener_ = nullptr;
};

// Analytics: one JSON object per call, {"op": ..., "args": [...], "desktop": ...}, appended as a
// line to "analytics.jsonl" in the game's state folder ($XDG_STATE_HOME/veltroma, else
// ~/.local/state/veltroma). "op" and "args" are the call as the game made it; "desktop" says in
// plain words what this build does with it (nothing is sent anywhere; advertising is not used).
// A path in the args keeps only its part within the data folder (never the user's folders). The
// file is bounded: past kMaxBytes it becomes "analytics.jsonl.1" (replacing the one before) and a
// new file starts. Calls before init do nothing (sessions start and stop with the foreground from
// the first frame on). dispatchHits flushes the file. A folder that cannot be written loses the
// lines, with one warning.
class JsonlAnalytics : public AnalyticsPluginImpl {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    // `dir` "": the state folder above (none without a home folder: the lines are dropped).
    explicit JsonlAnalytics(std::string dir = "");
    ~JsonlAnalytics() override;

    void init(const char* config) override;
    void enableAdvertisingTracking(bool on) override;
    void startSession() override;
    void stopSession() override;
    void logScreen(const std::string& name) override;
    void dispatchHits() override;
    void logEvent(const std::string& category, const std::string& action, const std::string& label,
                  int value) override;

    // The file lines go to ("" when there is no folder for it).
    std::string filePath() const;
    // $XDG_STATE_HOME/veltroma when that is an absolute path, else ~/.local/state/veltroma; "" when
    // there is no home folder either.
    static std::string defaultDir();

private:
    void write(const char* op, nlohmann::json args, const char* desktop);
    bool openFile();
    void closeFile();
    void failed(const char* what);
    std::string dir_;
    bool initialised_ = false;
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;   // bytes in the open file
    bool warned_ = false;
};

// Every URL waits behind the gate, then goes to the inner opener.
class GatedUrlOpener : public engine::UrlOpener {
public:
    // Runs `then` once a grown-up has answered, else `otherwise` (which may be empty).
    using Gate = std::function<void(std::function<void()> then, std::function<void()> otherwise)>;
    GatedUrlOpener(std::unique_ptr<engine::UrlOpener> inner, Gate gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    void open(const std::string& url) override { open(url, nullptr, nullptr); }
    // The same, and `passed` runs just before the URL is opened, `refused` when the gate is not
    // passed (or there is no gate, so nobody can pass it).
    void open(const std::string& url, std::function<void()> passed, std::function<void()> refused);
    engine::UrlOpener* inner() const { return inner_.get(); }
    std::unique_ptr<engine::UrlOpener> takeInner() { return std::move(inner_); }
    void setGate(Gate g) { gate_ = std::move(g); }

private:
    std::unique_ptr<engine::UrlOpener> inner_;
    Gate gate_;
};

// Screen captures show the game only: the host's banner, spinner and dialogs stand outside the game's
// picture (as a phone's host views stand outside its GL surface), so the capture is drawn again from
// the running scene alone and handed to the inner capturer. A capture that fails (a full disk) is
// told to `failed`, so the host can say the picture could not be saved: the game itself then asks
// for no share sheet.
class SceneOnlyCapturer : public engine::FrameCapturer {
public:
    explicit SceneOnlyCapturer(std::unique_ptr<engine::FrameCapturer> inner, std::function<void()> failed = {})
        : inner_(std::move(inner)), failed_(std::move(failed)) {}
    bool capture(const engine::DrawList& list, const std::string& path) override;
    engine::FrameCapturer* inner() const { return inner_.get(); }
    std::unique_ptr<engine::FrameCapturer> takeInner() { return std::move(inner_); }
    void setFailed(std::function<void()> failed) { failed_ = std::move(failed); }

private:
    std::unique_ptr<engine::FrameCapturer> inner_;
    std::function<void()> failed_;
};
