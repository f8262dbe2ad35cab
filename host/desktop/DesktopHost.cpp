// The desktop host activity: what each host method does on the desktop, and the installation of the
// overlay, the plugin stand-ins and the gate.
#include "host/desktop/DesktopHost.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/GameContext.h"
#include "core/HostActivity.h"
#include "core/Language.h"
#include "core/Plugins.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "host/desktop/DesktopLinks.h"
#include "DesktopLocale.h"
#include "HostOverlay.h"
#include "SharedPictures.h"
#include "StandIns.h"
#include "TextLine.h"
#include "UserDirs.h"

namespace {

struct HostState {
    DesktopHostOptions options;
    std::string picturesDir;
    std::string language = language::kSource;
    std::string lastSaved;
    engine::RefPtr<HostOverlay> overlay;
    DesktopRating* rating = nullptr;   // owned by RatingPlugin
    bool bannerLoaded = false;         // the bridge asked for the banner
    bool bannerWanted = false;         // --banner, toggled by B
    bool quitRequested = false;
    std::unique_ptr<GlyphSheet> glyphs;   // loaded when a line of text is first shown
};

class DesktopHostActivity;
// The desktop host installed in the current game context, or nullptr.
DesktopHostActivity* active();
HostState* hostState();

HostOverlay* overlayNode() {
    HostState* s = hostState();
    return s ? s->overlay.get() : nullptr;
}

// The languages the asset folder has the words in (its list file; English alone without it).
std::vector<std::string> shippedLanguages() {
    const std::string path = engine::images().resolve(language::kListFile);
    if (path.empty()) return language::parseList("");
    std::ifstream in(path, std::ios::binary);
    return language::parseList(std::string(std::istreambuf_iterator<char>(in), {}));
}

void showBanner(bool on) {
    HostOverlay* o = overlayNode();
    if (!o || o->bannerShown() == on) return;
    o->setBannerShown(on);
    // The game makes room for the strip (or takes the room back), as for a real banner.
    if (on)
        resetviewscale();
    else
        resetviewscale1();
}

// The picture was handed on by the share hook: the card says how that went.
void sharePictureDone(const std::string& path, bool saved, const std::string& where) {
    HostOverlay* o = overlayNode();
    if (!o || (saved && where.empty())) {   // a share sheet showed itself: no card
        if (o) o->hideSpinner();
        saveShareCallback();
        return;
    }
    if (saved) ENGINE_INFO("share: handed on to %s", where.c_str());
    else ENGINE_WARN("share: the picture could not be handed on");
    o->hideSpinner();
    o->openSaved(saved ? path : "", saved, where);
}

void sharePicture(const std::string& path) {
    HostState* state = hostState();
    if (!state) return;
    HostState& s = *state;
    const std::time_t now = s.options.clock ? s.options.clock() : std::time(nullptr);
    if (s.options.share) {
        s.options.share(path, pictureName(now),
                        [path](bool saved, const std::string& where) { sharePictureDone(path, saved, where); });
        return;
    }
    SavedPicture saved = savePictureCopy(path, s.picturesDir, now);
    if (saved.ok) {
        s.lastSaved = saved.path;
        ENGINE_INFO("share: saved %s", saved.path.c_str());
    } else {
        ENGINE_WARN("share: could not save the picture (%s)", saved.error.c_str());
    }
    HostOverlay* o = overlayNode();
    if (!o) {
        saveShareCallback();   // sharing is never blocked
        return;
    }
    o->hideSpinner();
    o->openSaved(saved.path, saved.ok, describeFolder(s.picturesDir, homeFolder()));
}

class DesktopHostActivity : public HostActivity {
public:
    // Its overlay leaves the stage with it.
    ~DesktopHostActivity() override {
        if (state.overlay && engine::Context::exists() && engine::stage().scenes().getOverlay() == state.overlay.get())
            engine::stage().scenes().setOverlay(nullptr);
    }
    bool BannerLoad() override {
        state.bannerLoaded = true;
        if (state.bannerWanted) showBanner(true);
        return true;
    }
    // No ad network on the desktop: never an interstitial, so the rating prompt path runs.
    bool showApplovinFullAd(bool& shown) override {
        shown = false;
        return true;
    }
    bool showExitPop() override {
        if (HostOverlay* o = overlayNode()) o->openExit();
        return true;
    }
    bool showLoadingBar() override {
        if (HostOverlay* o = overlayNode()) o->showSpinner();
        return true;
    }
    bool sharePhoto(const std::string& path) override {
        sharePicture(path);
        return true;
    }

    HostState state;
};

DesktopHostActivity* active() {
    if (!GameContext::exists()) return nullptr;
    return dynamic_cast<DesktopHostActivity*>(GameContext::current().host.get());
}

HostState* hostState() {
    DesktopHostActivity* a = active();
    return a ? &a->state : nullptr;
}

}  // namespace

const GlyphSheet& desktopGlyphs() {
    static const GlyphSheet none;   // no desktop host: no text
    HostState* s = hostState();
    if (!s) return none;
    if (!s->glyphs) s->glyphs = GlyphSheet::fromAssets();
    return *s->glyphs;
}

namespace {

void quitAfterExitYes() {
    engine::store().flush();
    HostState* s = hostState();
    if (!s) return;
    if (s->options.quit) {
        s->options.quit();
        return;
    }
    // No quit hook: the main loop is asked to end; if it does not, the process ends shortly after.
    // The store is on disk; nothing else needs saving.
    s->quitRequested = true;
    if (HostOverlay* o = overlayNode()) {
        o->scheduleOnce(
            [] {
                std::fflush(nullptr);
                std::_Exit(0);
            },
            0.5f, "quitFallback");
    }
}

HostOverlay::Callbacks overlayCallbacks() {
    HostOverlay::Callbacks cb;
    cb.exitYes = quitAfterExitYes;
    auto listener = []() -> RatingListener* {
        HostState* s = hostState();
        return s && s->rating ? s->rating->listener() : nullptr;
    };
    cb.ratingShown = [listener] {
        if (RatingListener* l = listener()) l->onDisplayAlert();
    };
    // "Rate" counts once a grown-up has passed the gate in front of the page; a child's tap on the
    // star that fails or closes the gate counts as "later", like closing the prompt.
    cb.rate = [listener] {
        auto rated = [listener] {
            if (RatingListener* l = listener()) l->onRate();
        };
        auto later = [listener] {
            if (RatingListener* l = listener()) l->onRemindLater();
        };
        const std::string& page = Host::links().rate;
        auto* gated = dynamic_cast<GatedUrlOpener*>(engine::platform().urlOpener());
        if (gated && !page.empty()) {
            gated->open(page, rated, later);
        } else if (HostOverlay* o = overlayNode()) {
            o->openGate(rated, later);   // no page to go to: the answer still waits for a grown-up
        } else {
            later();
        }
    };
    cb.later = [listener] {
        if (RatingListener* l = listener()) l->onRemindLater();
    };
    cb.noThanks = [listener] {
        if (RatingListener* l = listener()) l->onDeclineToRate();
    };
    cb.shareClosed = [] { saveShareCallback(); };
    cb.bannerKey = [] {
        HostState* s = hostState();
        if (!s) return;
        s->bannerWanted = !s->bannerWanted;
        if (s->bannerLoaded) showBanner(s->bannerWanted);
    };
    return cb;
}

// The share's picture could not be written: no share sheet follows, so the spinner goes and the
// card says the picture could not be saved.
void captureFailed() {
    if (HostOverlay* o = overlayNode()) {
        o->hideSpinner();
        o->openSaved("", false);
    }
}

void gate(std::function<void()> then, std::function<void()> otherwise) {
    if (HostOverlay* o = overlayNode()) {
        o->openGate(std::move(then), std::move(otherwise));
        return;
    }
    // Without the overlay nobody can answer the gate, so nothing is opened.
    if (otherwise) otherwise();
}

}  // namespace

void installDesktopHost(const DesktopHostOptions& options) {
    auto host = std::make_unique<DesktopHostActivity>();
    HostState& s = host->state;
    s.options = options;
    s.picturesDir = options.picturesDir.empty() ? defaultPicturesDir() : options.picturesDir;
    s.bannerWanted = options.banner;
    const std::vector<std::string> wanted = !options.language.empty() ? std::vector<std::string>{options.language}
                                            : !options.languages.empty() ? options.languages
                                                                         : localeLanguages();
    s.language = language::chooseLanguage(wanted, shippedLanguages());
    ENGINE_INFO("host: the dialogs' words in %s", s.language.c_str());
    s.overlay = HostOverlay::create(overlayCallbacks(), options.banner, s.language);
    if (!options.assetsDir.empty()) Host::setLinks(desktopLinks(options.assetsDir, s.language));
    HostOverlay* overlay = s.overlay.get();
    // A desktop host installed before goes now, and its overlay with it.
    Host::install(std::move(host));
    engine::stage().scenes().setOverlay(overlay);

    AdPlugin::install(std::make_unique<DesktopAds>());
    auto rating = std::make_unique<DesktopRating>([] {
        if (HostOverlay* o = overlayNode()) o->openRating();
    });
    hostState()->rating = rating.get();
    RatingPlugin::install(std::move(rating));
    if (options.keepAnalytics)
        AnalyticsPlugin::install(std::make_unique<JsonlAnalytics>(options.analyticsDir));
    else
        AnalyticsPlugin::install(std::make_unique<AnalyticsPluginImpl>());   // does nothing with any call

    engine::Platform& platform = engine::platform();
    if (auto* gated = dynamic_cast<GatedUrlOpener*>(platform.urlOpener())) {
        gated->setGate(gate);
    } else {
        // The opener the application installed goes behind the gate (none: the gate opens nothing).
        std::unique_ptr<engine::UrlOpener> inner = platform.takeUrlOpener();
        platform.setUrlOpener(std::make_unique<GatedUrlOpener>(std::move(inner), gate));
    }
    if (auto* only = dynamic_cast<SceneOnlyCapturer*>(platform.frameCapturer()))
        only->setFailed(captureFailed);
    else if (platform.frameCapturer())
        platform.setFrameCapturer(std::make_unique<SceneOnlyCapturer>(platform.takeFrameCapturer(), captureFailed));
}

namespace desktop_host {

engine::Node* overlay() { return overlayNode(); }

std::string openDialog() {
    HostOverlay* o = overlayNode();
    return o ? HostOverlay::dialogName(o->dialog()) : "";
}

bool spinnerShown() { return overlayNode() && overlayNode()->spinnerShown(); }

bool bannerShown() { return overlayNode() && overlayNode()->bannerShown(); }

std::string picturesDir() { return hostState() ? hostState()->picturesDir : ""; }

std::string savedFolderWords() { return hostState() ? describeFolder(hostState()->picturesDir, homeFolder()) : ""; }

bool quitRequested() { return hostState() && hostState()->quitRequested; }

std::string lastSavedPicture() { return hostState() ? hostState()->lastSaved : ""; }

std::string language() { return hostState() ? hostState()->language : language::kSource; }

std::string gateAnswer() {
    HostOverlay* o = overlayNode();
    if (!o || o->dialog() != HostOverlay::Dialog::Gate) return "";
    return o->gate().answer();
}

void uninstall() {
    Host::install(nullptr);   // the desktop host goes, and its overlay with it
    AdPlugin::install(nullptr);
    RatingPlugin::install(nullptr);
    AnalyticsPlugin::install(nullptr);
    engine::Platform& platform = engine::platform();
    if (auto* gated = dynamic_cast<GatedUrlOpener*>(platform.urlOpener())) platform.setUrlOpener(gated->takeInner());
    if (auto* only = dynamic_cast<SceneOnlyCapturer*>(platform.frameCapturer()))
        platform.setFrameCapturer(only->takeInner());
}

}  // namespace desktop_host
