#include "app/runner/StateDump.h"

#include "core/CallLog.h"
#include "core/Globals.h"
#include "engine/core/Audio.h"
#include "engine/core/Layer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "engine/core/TreeDump.h"

using nlohmann::json;

std::string sceneLayerName(const engine::Scene* scene) {
    if (!scene) return "";
    for (engine::Node* child : scene->getChildren())
        if (dynamic_cast<engine::Layer*>(child)) return child->typeName();
    return "";
}

namespace {

json effectJson(const engine::AudioEngine::EffectRecord& e) {
    return {{"file", e.file}, {"loop", e.loop}, {"frame", e.frame}};
}

json audioJson() {
    auto& audio = engine::audio();
    json effects = json::array();
    for (const auto& e : audio.effectsStarted()) effects.push_back(effectJson(e));
    json looping = json::array();
    for (const auto& e : audio.loopingEffects()) looping.push_back(effectJson(e));
    json music = {{"file", audio.musicFile().empty() ? json(nullptr) : json(audio.musicFile())},
                  {"loop", audio.musicLoop()},
                  {"paused", audio.musicPaused()},
                  {"playing", audio.musicPlaying()}};
    return {{"music", music},
            {"music_volume", audio.getBackgroundMusicVolume()},
            {"effects_volume", audio.getEffectsVolume()},
            {"effects", effects},
            {"looping", looping}};
}

json storeJson() {
    json out = json::object();
    for (const auto& [key, value] : engine::store().values())
        std::visit([&](auto v) { out[key] = v; }, value);
    return out;
}

json globalsJson() {
    return {{"screenSize", {globals().screenSize.width, globals().screenSize.height}},
            {"isMusicOn", globals().isMusicOn},
            {"isSoundOn", globals().isSoundOn},
            {"selected_finger", globals().selected_finger},
            {"selected_color", globals().selected_color},
            {"selected_texture", globals().selected_texture},
            {"isShareRunning", globals().isShareRunning}};
}

json callsJson() {
    json out = json::array();
    for (const auto& c : callLog().calls())
        out.push_back({{"frame", c.frame}, {"to", c.to}, {"op", c.op}, {"args", c.args}});
    return out;
}

json transitionJson() {
    auto& stage = engine::stage();
    if (engine::TransitionFade* fade = stage.activeFade())
        return {{"to", sceneLayerName(fade->incoming())}, {"duration", fade->duration()}};
    if (stage.hasPendingReplacement())
        return {{"to", sceneLayerName(stage.getTargetScene())}, {"duration", nullptr}};
    return nullptr;
}

}  // namespace

json dumpState() {
    auto& stage = engine::stage();
    json traces = json::array();
    for (const auto& line : engine::logger().traces()) traces.push_back(line);
    json out = {
        {"frame", stage.frame()},
        {"time", stage.time()},
        {"scene", sceneLayerName(stage.getTargetScene())},
        {"transition", transitionJson()},
        {"globals", globalsJson()},
        {"store", storeJson()},
        {"audio", audioJson()},
        {"calls", callsJson()},
        {"traces", traces},
    };
    engine::Scene* running = stage.getRunningScene();
    out["tree"] = running ? engine::dumpTree(running) : json(nullptr);
    // A fade has no children of its own: it shows two scenes, which are dumped inside it.
    if (engine::TransitionFade* fade = stage.activeFade()) {
        out["tree"]["outgoing"] = fade->outgoing() ? engine::dumpTree(fade->outgoing()) : json(nullptr);
        out["tree"]["incoming"] = fade->incoming() ? engine::dumpTree(fade->incoming()) : json(nullptr);
    }
    if (engine::Node* overlay = stage.getOverlay()) out["overlay"] = engine::dumpTree(overlay);
    return out;
}
