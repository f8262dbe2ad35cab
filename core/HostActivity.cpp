// Host: records every call to the host activity, then forwards it to the installed one. The three
// native callbacks are queued onto the main thread and reach the bridge there.
#include "core/HostActivity.h"

#include "core/CallLog.h"
#include "core/CommanBridge.h"
#include "engine/core/Stage.h"

namespace {

std::unique_ptr<HostActivity>& installed() {
    static std::unique_ptr<HostActivity> host = std::make_unique<HostActivity>();
    return host;
}

HostLinks& configuredLinks() {
    static HostLinks links;
    return links;
}

}  // namespace

const HostLinks& Host::links() { return configuredLinks(); }

void Host::setLinks(HostLinks links) { configuredLinks() = std::move(links); }

HostActivity& Host::activity() { return *installed(); }

void Host::install(std::unique_ptr<HostActivity> host) {
    installed() = host ? std::move(host) : std::make_unique<HostActivity>();
}

void Host::reset() {
    installed() = std::make_unique<HostActivity>();
    configuredLinks() = HostLinks{};
}

bool Host::BannerLoad() {
    CallLog::shared().record("host", "BannerLoad");
    return activity().BannerLoad();
}

bool Host::showApplovinFullAd(bool& shown) {
    CallLog::shared().record("host", "showApplovinFullAd");
    shown = false;
    bool found = activity().showApplovinFullAd(shown);
    if (!found) shown = false;
    return found;
}

bool Host::showExitPop() {
    CallLog::shared().record("host", "showExitPop");
    return activity().showExitPop();
}

bool Host::showLoadingBar() {
    CallLog::shared().record("host", "showLoadingBar");
    return activity().showLoadingBar();
}

bool Host::sharePhoto(const std::string& path) {
    CallLog::shared().record("host", "sharePhoto", nlohmann::json::array({path}));
    return activity().sharePhoto(path);
}

void saveShareCallback() {
    engine::Stage::shared().postToMainThread([] { CommanBridge::getInstance()->shareDone(); });
}

void resetviewscale() {
    engine::Stage::shared().postToMainThread([] { CommanBridge::getInstance()->setViewScaleRatio(0.914f); });
}

void resetviewscale1() {
    engine::Stage::shared().postToMainThread([] { CommanBridge::getInstance()->setViewScaleRatio(1.0f); });
}
