// Desktop.h - the desktop backend's entry points for app/: the windowed main loop, software-rendered
// frames (headless screenshots and the screen capture) and SDL_mixer sound.
//
// This header includes no SDL header, so app/ and tests can use it without SDL on their include path.
// Everything here runs on the engine's main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Application;
class AudioBackend;
class DrawList;
class FrameCapturer;

struct DesktopOptions {
    std::string title = "Veltroma";     // window title when the app does not make its own view
    int windowWidth = 576;              // initial window size in screen coordinates: the 3:4
    int windowHeight = 768;             //   design space at 0.75, fits a 1080p screen
    bool fullscreen = false;            // start fullscreen (desktop resolution); F11 toggles
    bool vsync = true;                  // ask for vsync; without it frames are paced with SDL_Delay
    bool softwareRenderer = false;      // draw the window with SDL's software renderer
    bool audio = true;                  // false: silent (null audio backend)
    // Called after every presented frame; returning false ends the loop like closing the window.
    std::function<bool()> afterFrame;
};

// Runs the game in a window until it is closed:
//   1. SDL video, events and (unless options.audio is false) audio; SDL_mixer as the audio backend
//      when a device opens, otherwise silence with one warning;
//   2. installs the view factory (a resizable, high-DPI window titled as asked, 576 x 768 by
//      default), the software frame capturer, and calls app.initGLContextAttrs() and
//      app.applicationDidFinishLaunching() (which makes the view through the factory);
//   3. every frame: input into the stage (mouse = touch 0, fingers, Escape / Android back = the back
//      key, F11 = fullscreen), background / foreground hooks on minimise / restore, Stage::step with
//      the measured time (at most 0.1 s), the draw list drawn with SDL_RenderGeometry, present;
//   4. on close (or when afterFrame returns false): flushes the store, puts the null audio backend
//      back and shuts SDL down; the stage keeps its (plain) view and scenes.
// Returns 0 after a normal close, 1 when SDL or the window could not be started or launch failed.
int runDesktop(Application& app, const DesktopOptions& options = {});

// A frame capturer that draws the draw list with SDL's software renderer onto an offscreen
// 768 x 1024 surface and writes it as PNG. Needs no display and no SDL_Init.
std::unique_ptr<FrameCapturer> makeSoftwareCapturer();

// Draws `list` (design space) in software at 768 x 1024 on black and writes it as PNG to `path`.
// False, with a warning, when the file cannot be written. Needs no display.
bool renderToPng(const DrawList& list, const std::string& path);

// The SDL_mixer audio backend. When no audio device can be opened it logs one warning and returns a
// silent backend instead (never null, never a crash). Initialises SDL's audio subsystem itself.
std::unique_ptr<AudioBackend> makeSdlAudio();

// Bytes of image pixels decoded into textures so far by every SdlRenderer of the process (the
// start-up benchmark reports what is decoded before the first frame).
unsigned long long decodedImageBytes();

}  // namespace engine
