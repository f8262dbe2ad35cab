// Host: records every call to the host activity, then forwards it to the installed one. The three
// native callbacks are queued onto the main thread and reach the bridge there.
#include "core/HostActivity.h"

#include "core/CallLog.h"
#include "core/CommanBridge.h"
#include "core/GameContext.h"
#include "engine/core/Stage.h"

const HostLinks& Host::links() { return GameContext::current().links; }

void Host::setLinks(HostLinks links) { GameContext::current().links = std::move(links); }

// Dereferences the context's pointer with no null check, so a host has to be in place before any
// forwarded call; install() keeps that true by putting a plain HostActivity where it is given
// null.
HostActivity& Host::activity() { return *GameContext::current().host; }

void Host::install(std::unique_ptr<HostActivity> host) {
    GameContext::current().host = host ? std::move(host) : std::make_unique<HostActivity>();
}

bool Host::BannerLoad() {
    callLog().record("host", "BannerLoad");
    return activity().BannerLoad();
}

// After this call a false return goes with shown == false: the flag is cleared before forwarding
// and again when the method was not found. CommanBridge::showFullAd() relies on that, as it
// decides on the rating prompt from shown alone.
bool Host::showApplovinFullAd(bool& shown) {
    callLog().record("host", "showApplovinFullAd");
    shown = false;
    bool found = activity().showApplovinFullAd(shown);
    if (!found) shown = false;
    return found;
}

bool Host::showExitPop() {
    callLog().record("host", "showExitPop");
    return activity().showExitPop();
}

bool Host::showLoadingBar() {
    callLog().record("host", "showLoadingBar");
    return activity().showLoadingBar();
}

bool Host::sharePhoto(const std::string& path) {
    callLog().record("host", "sharePhoto", nlohmann::json::array({path}));
    return activity().sharePhoto(path);
}

void saveShareCallback() {
    // The bridge is looked up inside the task because GameContext::bridge() creates it on first
    // use without a lock.
    engine::stage().postToMainThread([] { CommanBridge::getInstance()->shareDone(); });
}

void resetviewscale() {
    engine::stage().postToMainThread([] { CommanBridge::getInstance()->setViewScaleRatio(0.914f); });
}

// Undoes resetviewscale(): 1.0 is also the ratio that launch stores.
void resetviewscale1() {
    engine::stage().postToMainThread([] { CommanBridge::getInstance()->setViewScaleRatio(1.0f); });
}
