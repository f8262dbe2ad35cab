/*
 * Keeps the analytics calls in a local file, puts a gate in front of opened URLs, and captures the
 * running scene without the host's overlay. Each analytics call goes through write, which opens
 * the file on demand, appends one JSON line and swaps the file out once it is full. The URL opener
 * and the capturer both wrap an inner object that does the real work, and tell their callbacks
 * when it is refused or fails.
 */
#include "StandIns.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/DrawList.h"
#include "engine/core/FileWrite.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

// ---------------------------------------------------------------- analytics

namespace {

std::string homeFolder() {
    // An unset or empty HOME falls back to the user's entry in the password database.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "";
}

// A path as the file keeps it: within the data folder, relative to it; elsewhere, its file name.
// Anything else is kept as it is.
std::string withoutFolders(const std::string& text) {
    if (text.empty() || text.front() != '/') return text;
    std::string data = engine::store().dataDir();
    // The closing slash keeps a sibling folder from matching: with data folder "/d/v",
    // "/d/v/a/b.png" becomes "a/b.png", while "/d/v2/c.png" is outside it and becomes "c.png".
    if (!data.empty() && data.back() != '/') data += '/';
    if (!data.empty() && text.size() > data.size() && text.compare(0, data.size(), data) == 0)
        return text.substr(data.size());
    return std::filesystem::path(text).filename().string();
}

}  // namespace

JsonlAnalytics::JsonlAnalytics(std::string dir) : dir_(dir.empty() ? defaultDir() : std::move(dir)) {}

JsonlAnalytics::~JsonlAnalytics() { closeFile(); }

std::string JsonlAnalytics::defaultDir() {
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && x[0] == '/') return std::string(x) + "/veltroma";
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.local/state/veltroma";
}

std::string JsonlAnalytics::filePath() const {
    if (dir_.empty()) return "";
    return dir_.back() == '/' ? dir_ + kFileName : dir_ + "/" + kFileName;
}

void JsonlAnalytics::failed(const char* what) {
    // One flag serves all kinds of failure, so an object warns once in its lifetime, however many
    // lines are lost.
    if (!warned_) ENGINE_WARN("analytics: cannot %s %s; its lines are dropped", what, filePath().c_str());
    warned_ = true;
}

bool JsonlAnalytics::openFile() {
    // Called before each line. After a failure file_ is still null, so the next line tries again.
    if (file_) return true;
    const std::string path = filePath();
    if (path.empty()) return false;
    if (!engine::makeFolders(dir_)) {
        failed("make the folder of");
        return false;
    }
    // Appending keeps the lines of earlier runs, and mode 0600 lets only the owner read a newly
    // created file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !(file_ = ::fdopen(fd, "a"))) {
        // Until fdopen succeeds the descriptor has no other owner and must be closed here;
        // afterwards fclose closes it.
        if (fd >= 0) ::close(fd);
        failed("write");
        return false;
    }
    // Starts from what the file already holds, so the size limit spans runs of the game.
    size_ = static_cast<std::size_t>(st.st_size);
    return true;
}

void JsonlAnalytics::closeFile() {
    if (!file_) return;
    if (std::fclose(file_) != 0) failed("write");
    // Cleared even when fclose reports an error, because the stream may not be used again either
    // way.
    file_ = nullptr;
}

void JsonlAnalytics::write(const char* op, nlohmann::json args, const char* desktop) {
    if (!initialised_ || !openFile()) return;
    // The ordered type writes the keys as they are added: op, args, desktop.
    nlohmann::ordered_json line;
    line["op"] = op;
    line["args"] = std::move(args);
    line["desktop"] = desktop;
    // Invalid UTF-8 in a path must not throw out of a plugin call: it is replaced.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed("write");
        return;
    }
    size_ += text.size();
    // Tested after the line is appended, so a line is never split between two files and the file
    // may pass the limit by part of one line: 262100 bytes plus a line of 100 gives 262200, over
    // the 262144 allowed.
    if (size_ < kMaxBytes) return;
    // Full: this file becomes the older one and the next line starts a new file.
    closeFile();
    const std::string path = filePath();
    // Rename replaces an older ".1" file. If it fails, the next line reopens the same file, reads
    // its size and tries the swap again after appending.
    if (::rename(path.c_str(), (path + ".1").c_str()) != 0) failed("start again");
}

void JsonlAnalytics::init(const char* config) {
    // Must come before write, which drops every line until this is set.
    initialised_ = true;
    // A null config is recorded as JSON null, since a string cannot be built from a null pointer.
    write("init", nlohmann::json::array({config ? nlohmann::json(config) : nlohmann::json(nullptr)}),
          "analytics: kept in this file only, nothing is sent anywhere");
}

void JsonlAnalytics::enableAdvertisingTracking(bool on) {
    write("enableAdvertisingTracking", nlohmann::json::array({on}), "advertising: not used in this build");
}

void JsonlAnalytics::startSession() {
    write("startSession", nlohmann::json::array(), "session start: kept in this file only");
}

void JsonlAnalytics::stopSession() {
    write("stopSession", nlohmann::json::array(), "session end: kept in this file only");
    if (file_ && std::fflush(file_) != 0) failed("write");   // the app may not come back
}

void JsonlAnalytics::logScreen(const std::string& name) {
    write("logScreen", nlohmann::json::array({name}), "screen name: kept in this file only");
}

void JsonlAnalytics::dispatchHits() {
    write("dispatchHits", nlohmann::json::array(), "sending: nothing is sent in this build");
    // Hands the buffered lines to the system without closing the file, so later calls go on
    // appending to it.
    if (file_ && std::fflush(file_) != 0) failed("write");
}

void JsonlAnalytics::logEvent(const std::string& category, const std::string& action, const std::string& label,
                              int value) {
    write("logEvent",
          nlohmann::json::array({withoutFolders(category), withoutFolders(action), withoutFolders(label), value}),
          "event: kept in this file only");
}

// ---------------------------------------------------------------- the gate in front of URLs

void GatedUrlOpener::open(const std::string& url, std::function<void()> passed, std::function<void()> refused) {
    // Without a gate the URL stays closed and the caller hears of it through `refused`.
    if (!gate_) {
        ENGINE_WARN("no grown-ups' gate: not opening %s", url.c_str());
        if (refused) refused();
        return;
    }
    // Found again when the gate is passed: the opener may have been replaced meanwhile.
    gate_(
        [url, passed = std::move(passed)] {
            // Runs before the lookup below, so an opener that this callback installs is the one
            // found. The lambda holds copies and not `this`, and so stays valid if this object is
            // destroyed while the gate is open.
            if (passed) passed();
            auto* gated = dynamic_cast<GatedUrlOpener*>(engine::platform().urlOpener());
            // Goes straight to the inner opener; calling open on the gated one would ask the gate
            // a second time.
            if (gated && gated->inner()) gated->inner()->open(url);
        },
        std::move(refused));
}

// ---------------------------------------------------------------- captures without the host

bool SceneOnlyCapturer::capture(const engine::DrawList&, const std::string& path) {
    if (!inner_) {
        if (failed_) failed_();
        return false;
    }
    engine::Stage& stage = engine::stage();
    engine::DrawList scene;
    // The list passed in is ignored and a new one is built from the running scene. With no running
    // scene the inner capturer gets an empty list.
    if (engine::Scene* running = stage.scenes().getRunningScene()) stage.buildDrawList(running, scene);
    const bool ok = inner_->capture(scene, path);
    // The callback runs before the caller sees the false result.
    if (!ok && failed_) failed_();
    return ok;
}
