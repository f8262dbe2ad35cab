/*
 * Loads a replay script, carries out its commands in order on a GameSession and takes pictures of
 * the scenes it passes through. A command that fails ends the run, and its script line is
 * reported. The pictures come from a frame observer on the session: it keeps the latest clean
 * frame of the current scene and writes it once the scene changes. The observer has to be attached
 * before the frames it should see, and finish() has to be called after the run, or the last scene
 * is not written.
 */
#include "app/runner/ReplayRunner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/runner/StateDump.h"
#include "engine/core/FileWrite.h"
#include "engine/core/Stage.h"

// Only the two commands that write files can fail, and only they set `error`.
bool runReplayCommand(GameSession& s, const ReplayCommand& c, std::string& error) {
    using K = ReplayCommand::Kind;
    switch (c.kind) {
        case K::Wait: s.wait(c.seconds); break;
        case K::Touch:
            // The order of the tests matters: no points means lifting fingers where they are, a
            // finger number means that one finger, and otherwise the points are numbered from 0.
            if (c.points.empty()) s.release(c.phase, c.finger);
            else if (c.finger >= 0) s.touch(c.phase, c.finger, c.points.front());
            else s.touches(c.phase, c.points);
            break;
        case K::Tap: s.tap(c.points.front()); break;
        case K::BackKey: s.backKey(); break;
        case K::Background: s.background(); break;
        case K::Foreground: s.foreground(); break;
        case K::ShareDone: s.shareDone(); break;
        case K::BannerOn: s.bannerOn(); break;
        case K::BannerOff: s.bannerOff(); break;
        case K::AdResult: s.setAdResult(c.ad); break;
        case K::Rating: s.rating(c.rating); break;
        case K::Dump:
            if (std::string why; !engine::writeWholeFile(c.file, dumpStateText(2) + "\n", &why)) {
                error = "cannot write the dump to '" + c.file + "': " + why;
                return false;
            }
            break;
        case K::Screenshot:
            if (!s.screenshot(c.file)) {
                error = "cannot write the screenshot to '" + c.file + "'";
                return false;
            }
            break;
    }
    return true;
}

int runReplay(GameSession& session, const ReplayScript& script, std::ostream& err) {
    for (const ReplayCommand& c : script.commands) {
        std::string error;
        if (!runReplayCommand(session, c, error)) {
            err << "line " << c.line << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}

bool loadReplayFile(const std::string& path, ReplayScript& out, std::string& error) {
    std::error_code ec;
    // On Linux a folder can be opened as a stream and merely fails to read, which would pass for
    // an empty script.
    if (std::filesystem::is_directory(path, ec)) {
        error = "line 0: '" + path + "' is a folder, not a script";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "line 0: cannot read '" + path + "'";
        return false;
    }
    std::string text;
    char buf[65536];
    // read() reports failure on the last, short block, so gcount() is needed to keep it: 70000
    // bytes arrive as 65536 and then 4464.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Stops reading soon after the limit is passed, so a huge file is not taken into memory
        // whole.
        if (text.size() > kMaxScriptBytes) break;
    }
    ReplayParseError pe;
    if (!parseReplayScript(text, out, pe)) {
        error = pe.text();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

SceneShots::SceneShots(GameSession& session, std::string outDir) : session_(session), dir_(std::move(outDir)) {}

void SceneShots::attach() {
    session_.setFrameObserver([this] { observe(); });
}

void SceneShots::observe() {
    auto& stage = engine::stage();
    std::string name = session_.sceneName();
    if (name != current_) {
        // The target changed: the kept frame is the old scene's last picture of its own.
        write();
        current_ = name;
        haveFrame_ = false;
    }
    // Frames during a fade or with a replacement pending are left out, as they may not show this
    // scene alone.
    if (!session_.inFade() && !stage.scenes().hasPendingReplacement() && !name.empty()) {
        kept_ = stage.drawList();
        haveFrame_ = true;
    }
}

void SceneShots::write() {
    // A scene that never had a frame of its own gets no picture. Clearing haveFrame_ below keeps a
    // second call from writing the same one again.
    if (!haveFrame_ || current_.empty()) return;
    char prefix[16];
    // Numbered by the pictures written so far, so the first is 01_ and a failed write uses up no
    // number.
    std::snprintf(prefix, sizeof prefix, "%02zu_", written_.size() + 1);
    std::string path = (std::filesystem::path(dir_) / (prefix + current_ + ".png")).string();
    if (writeDrawListPng(kept_, path))
        written_.push_back(path);
    else
        failed_ = true;
    haveFrame_ = false;
}

const std::vector<std::string>& SceneShots::finish() {
    write();
    // The observer holds a pointer to this object, so it must not stay on the session after it.
    session_.setFrameObserver(nullptr);
    return written_;
}
