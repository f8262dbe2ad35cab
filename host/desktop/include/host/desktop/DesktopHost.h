// DesktopHost.h - the host activity of the desktop game, and the three plugin stand-ins.
//
// Everything the host shows is drawn by the engine in the game window, above the running scene, in
// one overlay node (Stage::setOverlay): the house banner, the exit dialog, the loading spinner, the
// "Saved" card of the share sheet, the rating prompt and the grown-ups' gate in front of every URL.
// While a dialog is open the overlay swallows every touch and key, so the game below gets nothing;
// closed dialogs are invisible and take nothing.
//
//   installDesktopHost({});                 // no banner: a children's game on the desktop shows no ads
//   installDesktopHost({.banner = true});   // the house banner strip in the bottom band (B toggles it)
//
// The desktop host has no ad network: "showApplovinFullAd" answers "no ad shown", so the rating
// prompt path runs. The rating prompt's "rate" opens Host::links().rate (DesktopLinks.h) behind the
// gate, and counts as a rating only once the gate is passed. The analytics stand-in writes one JSON
// line per call to a bounded "analytics.jsonl" in the game's state folder and sends nothing anywhere.
//
// All of it runs on the main thread; the host's callbacks to the game go through the three native
// callbacks of HostActivity.h, like the callbacks of a real host.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
class UrlOpener;
}  // namespace engine

struct DesktopHostOptions {
    // The house banner strip in the bottom band; the host then calls resetviewscale once it shows,
    // and B toggles it (resetviewscale1 when it goes, resetviewscale when it comes back).
    bool banner = false;
    // Where shared pictures are copied. Empty: Veltroma in the desktop's pictures folder
    // (defaultPicturesDir()).
    std::string picturesDir;
    // Called after the exit dialog's "yes" has flushed the store. Empty: desktop_host::quitRequested()
    // turns true, for the main loop to end (DesktopOptions::afterFrame); a loop that goes on regardless
    // is ended half a second later with exit status 0.
    std::function<void()> quit;
    // The time used for the names of shared pictures. Empty: std::time.
    std::function<std::time_t()> clock;
    // The language of the words on the dialogs, the cards and the gate, as a locale name or a
    // language tag ("de", "fr_CA"). Empty: the first of `languages` the game has. One the game does
    // not have is English.
    std::string language;
    // The player's languages in order of preference (a browser's list, "de-AT", "en-GB", ...).
    // Empty: the desktop's, from its locale (DesktopLocale.h).
    std::vector<std::string> languages;
    // Where the analytics stand-in keeps its file. Empty: $XDG_STATE_HOME/veltroma, else
    // ~/.local/state/veltroma.
    std::string analyticsDir;
    // The folder of the game's assets: the links (Host::setLinks) then lead to the parents' page
    // there in the language of the dialogs, unless the release has its own addresses
    // (DesktopLinks.h). Empty: the links are left as they are.
    std::string assetsDir;
    // False: the analytics stand-in keeps nothing at all, not even a file of its own (a page).
    bool keepAnalytics = true;
    // How a shared picture is handed on. Empty: copied into the pictures folder. Otherwise
    // share(path, name, done) hands it on (`name` is what a copy of it is called,
    // veltroma-YYYYmmdd-HHMMSS.png) and calls done(saved, where) when that is over: the "Saved"
    // card (or "Could not save") then shows, naming `where` ("Downloads"); done(true, "") says the
    // handing-on showed itself (a share sheet), so no card follows.
    using ShareDone = std::function<void(bool saved, const std::string& where)>;
    std::function<void(const std::string& path, const std::string& name, ShareDone done)> share;
};

// Installs the desktop host activity (Host::install), the ad, rating and analytics stand-ins, the
// grown-ups' gate in front of the platform's URL opener (the one the application installed), the
// overlay node on the stage, and a wrapper around the platform's frame capturer (when one is
// installed) that leaves the overlay out of screen captures. Call it again in a new game context.
void installDesktopHost(const DesktopHostOptions& options);

// What the desktop host shows, for tests and the replay runner.
namespace desktop_host {

// The overlay node (nullptr before installDesktopHost).
engine::Node* overlay();
// "exit", "gate", "rating", "saved", "failed" or "" when no dialog is open.
std::string openDialog();
bool spinnerShown();
bool bannerShown();
// The folder shared pictures go to, and the last picture written there ("" when none).
std::string picturesDir();
// The words the "Saved" card shows for that folder ("Bilder › Veltroma").
std::string savedFolderWords();
std::string lastSavedPicture();
// The code of the language the dialogs are in ("en", "de", ...).
std::string language();
// The question the gate asks right now, as digits (e.g. "725"); "" when the gate is closed.
std::string gateAnswer();
// The exit dialog's "yes" was tapped and no quit hook was given: the main loop should end now.
bool quitRequested();
// Removes the overlay and puts plain do-nothing host and plugins back (tests).
void uninstall();

}  // namespace desktop_host
