// The three plugins: each operation is recorded in the call log, then handed to the installed
// implementation (a do-nothing one until something is installed).
#include "core/Plugins.h"

#include "core/CallLog.h"

namespace {

struct PluginState {
    std::unique_ptr<AdPluginImpl> ads = std::make_unique<AdPluginImpl>();
    std::unique_ptr<RatingPluginImpl> rating = std::make_unique<RatingPluginImpl>();
    std::unique_ptr<AnalyticsPluginImpl> analytics = std::make_unique<AnalyticsPluginImpl>();
    RatingListener* listener = nullptr;
};

PluginState& state() {
    static PluginState s;
    return s;
}

nlohmann::json configArg(const char* config) {
    return config ? nlohmann::json(config) : nlohmann::json(nullptr);
}

}  // namespace

void AdPlugin::init() {
    CallLog::shared().record("ads", "init");
    state().ads->init();
}

void AdPlugin::install(std::unique_ptr<AdPluginImpl> impl) {
    state().ads = impl ? std::move(impl) : std::make_unique<AdPluginImpl>();
}

void RatingPlugin::init(const char* config) {
    CallLog::shared().record("rating", "init", nlohmann::json::array({configArg(config)}));
    state().rating->init(config);
}

void RatingPlugin::setListener(RatingListener* listener) {
    CallLog::shared().record("rating", "setListener");
    state().listener = listener;
    state().rating->setListener(listener);
}

void RatingPlugin::show(bool force) {
    CallLog::shared().record("rating", "show", nlohmann::json::array({force}));
    state().rating->show(force);
}

RatingListener* RatingPlugin::listener() { return state().listener; }

void RatingPlugin::install(std::unique_ptr<RatingPluginImpl> impl) {
    state().rating = impl ? std::move(impl) : std::make_unique<RatingPluginImpl>();
    if (state().listener) state().rating->setListener(state().listener);
}

void AnalyticsPlugin::init(const char* config) {
    CallLog::shared().record("analytics", "init", nlohmann::json::array({configArg(config)}));
    state().analytics->init(config);
}

void AnalyticsPlugin::enableAdvertisingTracking(bool on) {
    CallLog::shared().record("analytics", "enableAdvertisingTracking", nlohmann::json::array({on}));
    state().analytics->enableAdvertisingTracking(on);
}

void AnalyticsPlugin::startSession() {
    CallLog::shared().record("analytics", "startSession");
    state().analytics->startSession();
}

void AnalyticsPlugin::stopSession() {
    CallLog::shared().record("analytics", "stopSession");
    state().analytics->stopSession();
}

void AnalyticsPlugin::logScreen(const std::string& name) {
    CallLog::shared().record("analytics", "logScreen", nlohmann::json::array({name}));
    state().analytics->logScreen(name);
}

void AnalyticsPlugin::dispatchHits() {
    CallLog::shared().record("analytics", "dispatchHits");
    state().analytics->dispatchHits();
}

void AnalyticsPlugin::logEvent(const std::string& category, const std::string& action, const std::string& label,
                               int value) {
    CallLog::shared().record("analytics", "logEvent", nlohmann::json::array({category, action, label, value}));
    state().analytics->logEvent(category, action, label, value);
}

void AnalyticsPlugin::install(std::unique_ptr<AnalyticsPluginImpl> impl) {
    state().analytics = impl ? std::move(impl) : std::make_unique<AnalyticsPluginImpl>();
}

void resetPlugins() {
    state().ads = std::make_unique<AdPluginImpl>();
    state().rating = std::make_unique<RatingPluginImpl>();
    state().analytics = std::make_unique<AnalyticsPluginImpl>();
    state().listener = nullptr;
}
