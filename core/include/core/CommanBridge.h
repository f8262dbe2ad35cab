// CommanBridge.h - the one object through which the game talks to the host activity and the
// plugins. Created on first use by getInstance() (one per game context, which keeps it to its end),
// never added to a scene. Everything here runs on the main thread.
#pragma once

#include <string>

#include "core/Plugins.h"
#include "engine/core/Layer.h"

class CommanBridge : public engine::Layer, public RatingListener {
public:
    // The current game context's bridge, made on first use.
    static CommanBridge* getInstance();
    bool init() override;

    // Splash's end: banner, advertising tracking on, the bridge becomes the rating listener.
    void loadPlugins();
    // Asks the host for an interstitial; when none was shown and the review state is 0, the
    // rating prompt follows.
    void showFullAd();
    void showReviewPopUp();
    void showExitDialog();
    void showLoadingBar();
    void openShareSheet(const std::string& path);
    void loadBanner();
    // Stores "AdScaleRatio" and rescales the running scene to it over 1 s.
    void setViewScaleRatio(float ratio);
    void resetViewScale();
    void shareDone();

    // Rating listener.
    void onDisplayAlert() override;
    void onDeclineToRate() override;
    void onRate() override;
    void onRemindLater() override;
};
