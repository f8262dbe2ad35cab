// ReplayRunner.h - runs a parsed replay script on a game session, and the built-in demo.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/runner/GameSession.h"
#include "app/runner/ReplayScript.h"
#include "engine/core/DrawList.h"

// Runs one command: delivers it, then the frames it takes (docs/replay.md). Returns false, with a
// message, when a dump or screenshot file cannot be written.
bool runReplayCommand(GameSession& session, const ReplayCommand& c, std::string& error);

// Runs every command in order; stops at the first failing one. `err` gets "line N: message".
// Returns 0 when all ran, 1 when a command failed.
int runReplay(GameSession& session, const ReplayScript& script, std::ostream& err);

// Parses a script file (a file that cannot be read is reported as line 0). Returns false with the
// error text ("line N: message") in `error`.
bool loadReplayFile(const std::string& path, ReplayScript& out, std::string& error);

// One screenshot of every scene visited: the last frame drawn while it was the only scene on screen,
// written when the next scene replaces it (and for the last scene, by finish()). Files are named by
// order and layer class: 01_SplashScreen.png, 02_Main_Screen.png, ...
class SceneShots {
public:
    SceneShots(GameSession& session, std::string outDir);
    // Installs itself as the session's frame observer.
    void attach();
    // Writes the last scene's picture. Returns the paths written, in order.
    const std::vector<std::string>& finish();
    const std::vector<std::string>& written() const { return written_; }
    bool failed() const { return failed_; }

private:
    void observe();
    void write();

    GameSession& session_;
    std::string dir_;
    std::string current_;          // layer class of the scene whose frame is kept
    engine::DrawList kept_;
    bool haveFrame_ = false;
    bool failed_ = false;
    std::vector<std::string> written_;
};

// The built-in demo: the whole game from launch to the end of step 4 and back to level selection
// (tests/replays/demo.txt, embedded by the build).
const std::string& demoScript();
