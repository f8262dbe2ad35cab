// The three plugins: each operation is recorded in the call log, then handed to the installed
// implementation (a do-nothing one until something is installed).
#include "core/Plugins.h"

#include "core/CallLog.h"
#include "core/GameContext.h"

namespace {

// Looked up afresh on each use, so an operation reaches the implementations and the listener of
// whichever game context is current at that moment. One must exist, since GameContext::current()
// aborts without it.
PluginSet& state() { return GameContext::current().plugins; }

// A null config is recorded as JSON null and an empty one as "", so the log tells them apart; the
// test also keeps a null pointer from being read as a string.
nlohmann::json configArg(const char* config) {
    return config ? nlohmann::json(config) : nlohmann::json(nullptr);
}

}  // namespace

void AdPlugin::init() {
    callLog().record("ads", "init");
    state().ads->init();
}

void AdPlugin::install(std::unique_ptr<AdPluginImpl> impl) {
    // Null puts the do-nothing base back, so no empty pointer is left for the operations that call
    // through it unchecked.
    state().ads = impl ? std::move(impl) : std::make_unique<AdPluginImpl>();
}

void RatingPlugin::init(const char* config) {
    callLog().record("rating", "init", nlohmann::json::array({configArg(config)}));
    state().rating->init(config);
}

void RatingPlugin::setListener(RatingListener* listener) {
    callLog().record("rating", "setListener");
    // Kept in the context too, without ownership, so that install() can pass it to a later
    // implementation.
    state().listener = listener;
    state().rating->setListener(listener);
}

void RatingPlugin::show(bool force) {
    callLog().record("rating", "show", nlohmann::json::array({force}));
    state().rating->show(force);
}

RatingListener* RatingPlugin::listener() { return state().listener; }

void RatingPlugin::install(std::unique_ptr<RatingPluginImpl> impl) {
    state().rating = impl ? std::move(impl) : std::make_unique<RatingPluginImpl>();
    // A replacement gets the listener whichever of setListener and install ran first; an earlier
    // init is not repeated for it.
    if (state().listener) state().rating->setListener(state().listener);
}

void AnalyticsPlugin::init(const char* config) {
    callLog().record("analytics", "init", nlohmann::json::array({configArg(config)}));
    state().analytics->init(config);
}

void AnalyticsPlugin::enableAdvertisingTracking(bool on) {
    callLog().record("analytics", "enableAdvertisingTracking", nlohmann::json::array({on}));
    state().analytics->enableAdvertisingTracking(on);
}

void AnalyticsPlugin::startSession() {
    callLog().record("analytics", "startSession");
    state().analytics->startSession();
}

void AnalyticsPlugin::stopSession() {
    callLog().record("analytics", "stopSession");
    state().analytics->stopSession();
}

void AnalyticsPlugin::logScreen(const std::string& name) {
    callLog().record("analytics", "logScreen", nlohmann::json::array({name}));
    state().analytics->logScreen(name);
}

void AnalyticsPlugin::dispatchHits() {
    callLog().record("analytics", "dispatchHits");
    state().analytics->dispatchHits();
}

void AnalyticsPlugin::logEvent(const std::string& category, const std::string& action, const std::string& label,
                               int value) {
    // Recorded before forwarding, with the arguments in parameter order: ("a", "b", "c", 3) is
    // logged as ["a","b","c",3].
    callLog().record("analytics", "logEvent", nlohmann::json::array({category, action, label, value}));
    state().analytics->logEvent(category, action, label, value);
}

void AnalyticsPlugin::install(std::unique_ptr<AnalyticsPluginImpl> impl) {
    state().analytics = impl ? std::move(impl) : std::make_unique<AnalyticsPluginImpl>();
}
