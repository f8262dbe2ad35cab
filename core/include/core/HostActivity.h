// HostActivity.h - the host activity's static methods as the game sees them. On Android each one
// is a JNI static method of the activity class looked up by name and signature; on the desktop it is
// the desktop host. Every method can be missing: the call then does nothing and reports nothing
// (the operations return false). Calls go through Host, which records them in the CallLog
// (to "host", op = the host method name) before forwarding.
#pragma once

#include <memory>
#include <string>

class HostActivity {
public:
    virtual ~HostActivity() = default;
    virtual bool BannerLoad() { return false; }                       // "BannerLoad" "()V"
    // "showApplovinFullAd" "()Z": `shown` is the method's result.
    virtual bool showApplovinFullAd(bool& shown) { return false; }
    virtual bool showExitPop() { return false; }                      // "showExitPop" "()V"
    virtual bool showLoadingBar() { return false; }                   // "showLoadingBar" "()V"
    virtual bool sharePhoto(const std::string& path) { return false; } // "sharePhoto" "(Ljava/lang/String;)V"
};

// Where the game's two links go: the more-apps button (the makers' page) and the rating prompt's
// "rate". They come from the host's configuration, set once when the host is put in place; an empty
// address opens nothing.
struct HostLinks {
    std::string moreApps;
    std::string rate;
};

// The current game context's host activity, as the bridge calls it.
class Host {
public:
    static const HostLinks& links();
    static void setLinks(HostLinks links);
    // The installed host (a host with every method missing until one is installed).
    static HostActivity& activity();
    // Installs `host` (nullptr: one with every method missing) in the current game context.
    static void install(std::unique_ptr<HostActivity> host);

    // Recording wrappers used by the bridge. false = the method is missing.
    static bool BannerLoad();
    static bool showApplovinFullAd(bool& shown);
    static bool showExitPop();
    static bool showLoadingBar();
    static bool sharePhoto(const std::string& path);
};

// The host's three native callbacks, in the names the activity declares. Safe from any thread:
// they are queued and delivered on the main thread at the start of the next frame, in order.
void saveShareCallback();   // -> CommanBridge::shareDone()
void resetviewscale();      // -> CommanBridge::setViewScaleRatio(0.914)
void resetviewscale1();     // -> CommanBridge::setViewScaleRatio(1.0)
