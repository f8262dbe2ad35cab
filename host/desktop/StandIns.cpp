#include "host/desktop/StandIns.h"

#include <filesystem>

#include "engine/core/DrawList.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

// ---------------------------------------------------------------- analytics

JsonlAnalytics::~JsonlAnalytics() {
    if (file_) std::fclose(file_);
}

std::string JsonlAnalytics::filePath() const {
    const std::string dir = fixedDir_.empty() ? engine::Store::shared().dataDir() : fixedDir_;
    if (dir.empty()) return "";
    return dir.back() == '/' ? dir + kFileName : dir + "/" + kFileName;
}

void JsonlAnalytics::write(const char* op, nlohmann::json args) {
    if (!initialised_) return;
    const std::string path = filePath();
    if (path.empty()) return;
    if (!file_ || path != openPath_) {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        openPath_ = path;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        file_ = std::fopen(path.c_str(), "ae");
        if (!file_) {
            if (!warned_) ENGINE_WARN("analytics: cannot write %s; its lines are dropped", path.c_str());
            warned_ = true;
            return;
        }
    }
    nlohmann::ordered_json line;
    line["op"] = op;
    line["args"] = std::move(args);
    // Invalid UTF-8 in a path must not throw out of a plugin call: it is replaced.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
}

void JsonlAnalytics::init(const char* config) {
    initialised_ = true;
    write("init", nlohmann::json::array({config ? nlohmann::json(config) : nlohmann::json(nullptr)}));
}

void JsonlAnalytics::enableAdvertisingTracking(bool on) {
    write("enableAdvertisingTracking", nlohmann::json::array({on}));
}

void JsonlAnalytics::startSession() { write("startSession", nlohmann::json::array()); }

void JsonlAnalytics::stopSession() {
    write("stopSession", nlohmann::json::array());
    if (file_) std::fflush(file_);   // the app may not come back
}

void JsonlAnalytics::logScreen(const std::string& name) { write("logScreen", nlohmann::json::array({name})); }

void JsonlAnalytics::dispatchHits() {
    write("dispatchHits", nlohmann::json::array());
    if (file_) std::fflush(file_);
}

void JsonlAnalytics::logEvent(const std::string& category, const std::string& action, const std::string& label,
                              int value) {
    write("logEvent", nlohmann::json::array({category, action, label, value}));
}

// ---------------------------------------------------------------- the gate in front of URLs

void GatedUrlOpener::open(const std::string& url, std::function<void()> passed, std::function<void()> refused) {
    if (!gate_) {
        ENGINE_WARN("no grown-ups' gate: not opening %s", url.c_str());
        if (refused) refused();
        return;
    }
    // Found again when the gate is passed: the opener may have been replaced meanwhile.
    gate_(
        [url, passed = std::move(passed)] {
            if (passed) passed();
            auto* gated = dynamic_cast<GatedUrlOpener*>(engine::Platform::shared().urlOpener());
            if (gated && gated->inner()) gated->inner()->open(url);
        },
        std::move(refused));
}

// ---------------------------------------------------------------- captures without the host

bool SceneOnlyCapturer::capture(const engine::DrawList&, const std::string& path) {
    if (!inner_) return false;
    engine::Stage& stage = engine::Stage::shared();
    engine::DrawList scene;
    if (engine::Scene* running = stage.getRunningScene()) stage.buildDrawList(running, scene);
    return inner_->capture(scene, path);
}
