// CommanBridge: host calls, the interstitial with its rating prompt, the review state, analytics
// names, the share path and the banner's view scale.
//
// Sections: the single instance; host calls; rating prompt and listener; share; view scale.
#include "core/CommanBridge.h"

#include <cstdio>

#include "core/GameContext.h"
#include "core/Globals.h"
#include "core/HostActivity.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

namespace {

constexpr const char* kProduct = "Glimmerdell";
constexpr const char* kPlatform = "Android";

// Review states kept in "isReviewCancle".
constexpr int kReviewMayPrompt = 0;
constexpr int kReviewRated = 1;
constexpr int kReviewPutOff = 2;

// "Glimmerdell_Android_<word>".
std::string screenName(const char* word) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s_%s_%s", kProduct, kPlatform, word);
    return buf;
}

void logScreenAndDispatch(const char* word) {
    AnalyticsPlugin::logScreen(screenName(word));
    AnalyticsPlugin::dispatchHits();
}

void setReviewState(int state) {
    engine::Store& store = engine::store();
    store.setInt(store_keys::kIsReviewCancle, state);
    store.flush();
}

}  // namespace

// ---- the single instance

CommanBridge* CommanBridge::getInstance() { return GameContext::current().bridge(); }

bool CommanBridge::init() { return engine::Layer::init(); }

void CommanBridge::loadPlugins() {
    loadBanner();
    AnalyticsPlugin::enableAdvertisingTracking(true);
    RatingPlugin::setListener(this);
}

// ---- host calls (a missing method does nothing and reports nothing)

void CommanBridge::loadBanner() { Host::BannerLoad(); }

void CommanBridge::showFullAd() {
    bool shown = false;
    if (Host::showApplovinFullAd(shown)) ENGINE_TRACE("ShowApplovinFullAd");
    ENGINE_TRACE("full ad result = %d", shown ? 1 : 0);
    // No interstitial (or no method to show one): the one moment the rating prompt may come up.
    if (!shown && engine::store().getInt(store_keys::kIsReviewCancle) == kReviewMayPrompt)
        showReviewPopUp();
}

void CommanBridge::showExitDialog() { Host::showExitPop(); }

void CommanBridge::showLoadingBar() { Host::showLoadingBar(); }

// ---- rating prompt and its answers

void CommanBridge::showReviewPopUp() {
    RatingPlugin::show(true);
    logScreenAndDispatch("showReviewPopUp");
}

void CommanBridge::onDisplayAlert() {}

void CommanBridge::onDeclineToRate() {
    setReviewState(kReviewPutOff);
    logScreenAndDispatch("onDeclineToRate");
}

void CommanBridge::onRate() {
    setReviewState(kReviewRated);
    logScreenAndDispatch("onRate");
}

void CommanBridge::onRemindLater() {
    setReviewState(kReviewPutOff);
    logScreenAndDispatch("onRemindLater");
}

// ---- share

void CommanBridge::openShareSheet(const std::string& path) {
    AnalyticsPlugin::logEvent(kProduct, path, "openShareSheet", 1);
    Host::sharePhoto(path);
}

void CommanBridge::shareDone() { globals().isShareRunning = false; }

// ---- view scale (the host's banner band)

void CommanBridge::setViewScaleRatio(float ratio) {
    engine::Store& store = engine::store();
    store.setFloat(store_keys::kAdScaleRatio, ratio);
    store.flush();
    resetViewScale();
}

void CommanBridge::resetViewScale() {
    engine::Stage& stage = engine::stage();
    const float ratio = engine::store().getFloat(store_keys::kAdScaleRatio);
    auto scaleOver1s = [ratio](engine::Scene* scene) { runBannerSqueeze(scene, ratio, 1.0f); };
    // A fade draws its two scenes, not itself: both of them follow the new ratio, so the scene that
    // comes in does not keep the old height once the fade is over.
    if (engine::TransitionFade* fade = stage.scenes().activeFade()) {
        scaleOver1s(fade->outgoing());
        scaleOver1s(fade->incoming());
        return;
    }
    scaleOver1s(stage.scenes().getRunningScene());
}
