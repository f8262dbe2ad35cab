// Plugins.h - the three plugins beside the game: ads, the rating prompt and analytics.
// Each is a service reached through class operations; no plugin object is held by the game. The
// implementations are installed in the current game context (PluginSet). Every call is recorded in
// the CallLog, then forwarded to the installed implementation (a do-nothing one until something is
// installed, so calls before initialisation are harmless).
#pragma once

#include <memory>
#include <string>

// Answers of the rating prompt, delivered on the main thread.
class RatingListener {
public:
    virtual ~RatingListener() = default;
    virtual void onDisplayAlert() {}
    virtual void onDeclineToRate() {}
    virtual void onRate() {}
    virtual void onRemindLater() {}
};

class AdPluginImpl {
public:
    virtual ~AdPluginImpl() = default;
    virtual void init() {}
};

class RatingPluginImpl {
public:
    virtual ~RatingPluginImpl() = default;
    virtual void init(const char* config) {}
    virtual void setListener(RatingListener* listener) {}
    virtual void show(bool force) {}
};

class AnalyticsPluginImpl {
public:
    virtual ~AnalyticsPluginImpl() = default;
    virtual void init(const char* config) {}
    virtual void enableAdvertisingTracking(bool on) {}
    virtual void startSession() {}
    virtual void stopSession() {}
    virtual void logScreen(const std::string& name) {}
    virtual void dispatchHits() {}
    virtual void logEvent(const std::string& category, const std::string& action, const std::string& label,
                          int value) {}
};

// Logged as to "ads": op "init".
class AdPlugin {
public:
    static void init();
    static void install(std::unique_ptr<AdPluginImpl> impl);
};

// Logged as to "rating": ops "init", "setListener", "show" (args [force]).
class RatingPlugin {
public:
    static void init(const char* config);
    static void setListener(RatingListener* listener);
    static void show(bool force);
    // The listener set last (nullptr before setListener); stand-ins call its callbacks.
    static RatingListener* listener();
    static void install(std::unique_ptr<RatingPluginImpl> impl);
};

// Logged as to "analytics": ops "init", "enableAdvertisingTracking", "startSession", "stopSession",
// "logScreen" [name], "dispatchHits", "logEvent" [category, action, label, value].
class AnalyticsPlugin {
public:
    static void init(const char* config);
    static void enableAdvertisingTracking(bool on);
    static void startSession();
    static void stopSession();
    static void logScreen(const std::string& name);
    static void dispatchHits();
    static void logEvent(const std::string& category, const std::string& action, const std::string& label,
                         int value);
    static void install(std::unique_ptr<AnalyticsPluginImpl> impl);
};

// The plugins installed in a game context: do-nothing ones until others are installed, and the
// rating listener set last.
struct PluginSet {
    std::unique_ptr<AdPluginImpl> ads = std::make_unique<AdPluginImpl>();
    std::unique_ptr<RatingPluginImpl> rating = std::make_unique<RatingPluginImpl>();
    std::unique_ptr<AnalyticsPluginImpl> analytics = std::make_unique<AnalyticsPluginImpl>();
    RatingListener* listener = nullptr;
};
