// Browser.h - the web backend's entry points for app/: the game in a page (WebAssembly), driven by
// the browser's frame callback.
//
// Everything here runs on the page's one thread. runBrowser() returns at once: the browser calls
// the backend from then on (frames, pointers, keys, visibility), for as long as the page is open,
// so the application object and the contexts must live that long too.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Backdrop.h"
#include "engine/core/Geometry.h"

namespace engine {

class Application;
class AudioBackend;
class FrameCapturer;
class UrlOpener;

struct BrowserOptions {
    // The canvas the game is drawn on (a CSS selector); it fills the page, at the device's pixel
    // ratio. The game's picture is the largest rectangle of its shape in it, centred; the backdrop
    // fills the rest.
    std::string canvas = "#canvas";
    Backdrop backdrop;
    // Only what changed from one frame to the next is drawn (the frame kept in a texture, copied
    // whole to the canvas); false draws every frame whole.
    bool partialRedraw = true;
    // The canvas keeps what was drawn into it (WebGL's preserveDrawingBuffer): the frame is kept
    // in the canvas itself and only what changed is drawn there, with no copy.
    bool keepDrawingBuffer = false;
    // The folder kept in the browser (IndexedDB) from one visit to the next. The store is opened in
    // it once the browser has handed it over. After every frame in which a file of it changed (a
    // flush of the store, any other file the game keeps there), what changed is written to
    // IndexedDB as one transaction, so a tab closed at any moment keeps the folder as it was before
    // or after, never a mixture. "" keeps nothing.
    std::string dataDir;
    bool audio = true;                   // false: silent (null audio backend)
    // The game's time runs only when the page says so (Module.engineStep(n) runs n steps), not with
    // the browser's frames: a test drives the game frame by frame, exactly as a replay does.
    bool manualSteps = false;
    // Called once the application has launched (the page takes its loading dots away).
    std::function<void()> launched;
    // Called after every browser frame, once what it showed is drawn; returning false stops the
    // frame callback.
    std::function<bool()> afterFrame;
};

// Runs the game in the page:
//   1. installs Web Audio (unlocked by the player's first touch, click or key), and a new-tab URL
//      opener unless one is installed; listens to the canvas's pointers, the keys, the page's
//      visibility and the browser's back gesture;
//   2. mounts `dataDir` and waits for the browser to hand over what it kept, then opens the store
//      there, calls app.initGLContextAttrs() and app.applicationDidFinishLaunching();
//   3. every frame of the browser: the input since the last one into the stage (pointers = touches,
//      Escape and the back gesture = the back key), then the whole 1/60 s steps that have come due
//      (FixedSteps), the sounds, and the kept folder written to IndexedDB when a file of it changed;
//   4. the page hidden: applicationDidEnterBackground(); shown again: applicationWillEnterForeground().
void runBrowser(Application& app, const BrowserOptions& options);

// Runs `then` once every flush so far is in IndexedDB (at once when nothing is being written).
void afterBrowserSave(std::function<void()> then);

// Leaves the page the way the browser's back button would (after the store is written), as far as
// a page can; closes the window where the page was opened as an app window.
void leavePage();

// Screen captures of the canvas: the frame drawn by the page's renderer and read back (the
// picture's own pixels, at the canvas's resolution). Fails until runBrowser has a WebGL context.
std::unique_ptr<FrameCapturer> makeCanvasCapturer();

// The Web Audio backend (also made by runBrowser).
std::unique_ptr<AudioBackend> makeWebAudio();

// Opens web pages (http, https, or an address relative to the game's page) in a new tab that
// cannot reach back into the game's page (noopener, no referrer); anything else is refused with a
// warning.
std::unique_ptr<UrlOpener> makeNewTabUrlOpener();

}  // namespace engine
