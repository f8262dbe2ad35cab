// Desktop.h - the desktop backend's entry points for app/: the windowed main loop, software-rendered
// frames (headless screenshots and the screen capture) and SDL_mixer sound.
//
// This header includes no SDL header, so app/ and tests can use it without SDL on their include path.
// Everything here runs on the engine's main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Backdrop.h"
#include "engine/core/Geometry.h"

namespace engine {

class Application;
class AudioBackend;
class DrawList;
class FrameCapturer;

// How the window is drawn: the engine's renderer on OpenGL ES 2 (desktop GL 2.1 where no ES
// context can be made), or SDL's own renderer (also taken by itself where no GL context can be made).
enum class DesktopRenderer { Gles2, Sdl };

struct DesktopOptions {
    std::string icon;                   // a PNG shown as the window's icon; "" none
    // The first window's size in screen coordinates; 0 x 0: the largest of the game's shape that
    // fits the screen's usable area, title bar included.
    int windowWidth = 0;
    int windowHeight = 0;
    // Where the first window goes (screen coordinates of its own area); -1: as remembered or centred.
    int windowX = -1;
    int windowY = -1;
    // A file that remembers the window (size, place, fullscreen) from one run to the next; "" none.
    std::string placementFile;
    bool fullscreen = false;            // start fullscreen (desktop resolution); F11 toggles
    bool stretch = false;               // stretch the picture over the whole window, no backdrop
    Backdrop backdrop;
    bool vsync = true;                  // ask for vsync; where it does not pace frames, the loop sleeps
    DesktopRenderer renderer = DesktopRenderer::Gles2;
    bool partialRedraw = true;          // with the engine's renderer: redraw only what changed
    bool paced = true;                  // false: frames back to back, no vsync, no sleep (benchmarks)
    bool softwareRenderer = false;      // draw the window with SDL's software renderer (implies Sdl)
    bool audio = true;                  // false: silent (null audio backend)
    // Images the first frame shows: with the engine's renderer their pages are decoded on a thread
    // of their own while the window and its GL context are made, so the first frame comes sooner.
    std::vector<std::string> firstImages;
    // Called after every frame (presented or, when nothing changed, not); returning false ends the
    // loop like closing the window.
    std::function<bool()> afterFrame;
};

// Runs the game in a window until it is closed:
//   1. SDL video on a real display: unless SDL_VIDEODRIVER is set, only drivers that show a window
//      are tried (never the offscreen or dummy ones); none reachable is an error; then events and
//      (unless options.audio is false) audio, SDL_mixer when a device opens, otherwise silence
//      with one warning;
//   2. installs the view factory (a resizable, high-DPI window titled as asked, placed as it was
//      left or sized to the screen), the software frame capturer, and calls
//      app.initGLContextAttrs() and app.applicationDidFinishLaunching() (which makes the view
//      through the factory);
//   3. every frame: input into the stage (mouse = touch 0, fingers, Escape / Android back = the back
//      key, F11 = fullscreen), background / foreground hooks on minimise / restore, Stage::step with
//      the measured time (at most 0.1 s), the backdrop, the draw list drawn into the picture's
//      rectangle (letterbox()), present; with the engine's renderer (the default) only what changed
//      is redrawn and a frame in which nothing changed is not presented at all; frames are paced by
//      vsync where presenting waits for the display, otherwise by sleeping to the stage's
//      animation interval;
//   4. on close (or when afterFrame returns false): saves the window's placement, flushes the
//      store, puts the null audio backend back and shuts SDL down; the stage keeps its (plain) view
//      and scenes.
// Returns 0 after a normal close, 1 when SDL or the window could not be started or launch failed
// (with an error in the log that says why).
int runDesktop(Application& app, const DesktopOptions& options = {});

// A frame capturer that draws the draw list with SDL's software renderer onto an offscreen
// surface of the design size and writes it as PNG. Needs no display and no SDL_Init.
std::unique_ptr<FrameCapturer> makeSoftwareCapturer();

// Draws `list` (design space) in software at the design size on black and writes it as PNG to `path`.
// False, with a warning, when the file cannot be written. Needs no display.
bool renderToPng(const DrawList& list, const std::string& path);

// The SDL_mixer audio backend. When no audio device can be opened it logs one warning and returns a
// silent backend instead (never null, never a crash). Initialises SDL's audio subsystem itself.
std::unique_ptr<AudioBackend> makeSdlAudio();

// What the window's last frame took (for benchmarks and tests).
struct DesktopFrame {
    bool gles2 = false;       // drawn by the engine's renderer (else SDL's)
    bool presented = false;   // false: nothing changed, nothing was drawn
    int drawCalls = 0;        // draw calls for the scene (the backdrop not counted)
    int textureSwitches = 0;
    int quads = 0;
};
DesktopFrame lastDesktopFrame();

// Bytes of image pixels decoded into textures so far by every SdlRenderer of the process (the
// start-up benchmark reports what is decoded before the first frame).
unsigned long long decodedImageBytes();

}  // namespace engine
