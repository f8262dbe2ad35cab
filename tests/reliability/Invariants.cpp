// Invariants.cpp - what must hold after every event: known scenes, sound sticker numbering, a store that reads back.
#include "reliability/Reliability.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/runner/ReplayRunner.h"
#include "app/runner/StateDump.h"
#include "core/Globals.h"
#include "engine/backend/headless/HeadlessDriver.h"
#include "engine/core/Events.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Layer.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "playareas/PlayArea_1.h"
#include "playareas/PlayArea_3.h"
#include "playareas/PlayArea_4.h"

namespace reliability_test {

namespace {

// Nine significant digits are enough to tell any two different floats apart, so a failure message
// shows the exact stored value: 0.914f prints as 0.913999975.
std::string exact(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

}  // namespace

namespace {

const std::set<std::string>& knownScenes() {
    static const std::set<std::string> names = {"SplashScreen", "Main_Screen", "Level_Screen", "PlayArea_1",
                                                "PlayArea_2",   "PlayArea_3",  "PlayArea_4"};
    return names;
}

}  // namespace

// Looks at direct children only and keeps their order. A null scene gives an empty list, which
// Invariants::check reports as a scene with 0 layers.
std::vector<engine::Layer*> layersOf(Scene* scene) {
    std::vector<engine::Layer*> out;
    if (!scene) return out;
    for (Node* child : scene->getChildren())
        if (auto* l = dynamic_cast<engine::Layer*>(child)) out.push_back(l);
    return out;
}

// The scenes on screen: the running one, or a fade's two.
std::vector<Scene*> shownScenes() {
    Stage& st = engine::stage();
    if (engine::TransitionFade* f = st.scenes().activeFade()) return {f->outgoing(), f->incoming()};
    return {st.scenes().getRunningScene()};
}

// The name must match exactly, so a child such as "sticker_panel" is not counted. The tags come
// back in child order, which need not be numeric order; checkStickers sorts them first.
std::vector<int> stickerTags(engine::Layer* layer) {
    std::vector<int> tags;
    for (Node* child : layer->getChildren())
        if (child->getName() == "sticker") tags.push_back(child->getTag());
    return tags;
}

namespace {

// The decoration step's own count and pick, once the step has them as members.
template <class T>
std::string checkStickerMembers(T* step, int n) {
    // Each block is compiled only when T has the member it names, so this template builds with or
    // without them. n is the number of sticker nodes counted on the layer, and each member is
    // compared against it.
    if constexpr (requires { step->sticker_count; }) {
        if (step->sticker_count != n)
            return "stickers: sticker_count is " + std::to_string(step->sticker_count) + " but " + std::to_string(n) +
                   " stickers are on the play area";
    }
    if constexpr (requires { step->selected_sticker; }) {
        // Zero is accepted whatever the count, and the upper bound is inclusive because stickers
        // are numbered from 1: with 3 stickers, 0 to 3 pass and 4 fails.
        if (step->selected_sticker < 0 || step->selected_sticker > n)
            return "stickers: selected_sticker is " + std::to_string(step->selected_sticker) + " with " +
                   std::to_string(n) + " stickers";
    }
    if constexpr (requires { step->stickers().size(); }) {
        if (step->stickers().size() != static_cast<std::size_t>(n))
            return "stickers: the step lists " + std::to_string(step->stickers().size()) + " stickers but " +
                   std::to_string(n) + " are on the play area";
    }
    (void)step;
    (void)n;
    return "";
}

// Any layer other than PlayArea_4 passes. After sorting, the tag at index i has to be i + 1, which
// catches gaps, duplicates and a wrong start in one comparison: tags 3,1 sort to 1,3, index 1
// expects 2 and finds 3, and the message reads "numbers are not 1..2 (1,3)".
std::string checkStickers(engine::Layer* layer) {
    auto* step = dynamic_cast<PlayArea_4*>(layer);
    if (!step) return "";
    std::vector<int> tags = stickerTags(step);
    std::sort(tags.begin(), tags.end());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i] != static_cast<int>(i) + 1) {
            std::string list;
            for (int t : tags) list += (list.empty() ? "" : ",") + std::to_string(t);
            return "stickers: numbers are not 1.." + std::to_string(tags.size()) + " (" + list + ")";
        }
    }
    return checkStickerMembers(step, static_cast<int>(tags.size()));
}

// A file that cannot be opened counts as missing. An empty file sets exists to true and also
// returns "", so callers have to look at the flag and not at the text.
std::string readWholeFile(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) return "";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string valueText(const engine::Store::Value& v) {
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? "true" : "false";
    if (std::holds_alternative<int>(v)) return std::to_string(std::get<int>(v));
    return exact(std::get<float>(v));
}

// Checks memory first, then compares the file with it, and returns the first problem found or "".
// A key that is absent from memory is no failure, but a key not listed here is, so a new store key
// needs its own branch with its type and range.
std::string checkStore() {
    engine::Store& store = engine::store();
    for (const auto& [key, v] : store.values()) {
        if (key == store_keys::kIsGameLaunchFirstTime || key == store_keys::kIsMusicOn || key == store_keys::kIsSoundOn) {
            if (!std::holds_alternative<bool>(v)) return "store: \"" + key + "\" is not a bool (" + valueText(v) + ")";
        } else if (key == store_keys::kIsReviewCancle) {
            if (!std::holds_alternative<int>(v)) return "store: \"" + key + "\" is not an integer (" + valueText(v) + ")";
            int n = std::get<int>(v);
            if (n < 0 || n > 2) return "store: \"" + key + "\" is " + std::to_string(n);
        } else if (key == store_keys::kAdScaleRatio) {
            if (!std::holds_alternative<float>(v)) return "store: \"" + key + "\" is not a float (" + valueText(v) + ")";
            float r = std::get<float>(v);
            // The comparison is exact on purpose: the ratio is one of two constants, and a value
            // that is merely close to one of them is reported.
            if (r != 1.0f && r != 0.914f) return "store: \"" + key + "\" is " + valueText(v);
        } else {
            return "store: unknown key \"" + key + "\"";
        }
    }
    // Every write is followed by a flush: the file holds exactly what memory holds.
    bool exists = false;
    std::string text = readWholeFile(store.filePath(), exists);
    if (!exists) {
        if (!store.values().empty()) return "store: values in memory but no file (a write without a flush)";
        return "";
    }
    std::map<std::string, engine::Store::Value> disk;
    if (!engine::Store::parse(text, disk)) return "store: the file does not parse";
    // Variants compare by type before value, so an integer 1 on disk differs from a stored true.
    // The loop then names the first key that is absent from the file or differs in it.
    if (disk != store.values()) {
        for (const auto& [key, v] : store.values()) {
            auto it = disk.find(key);
            if (it == disk.end()) return "store: \"" + key + "\" written but not flushed";
            if (it->second != v)
                return "store: \"" + key + "\" is " + valueText(v) + " in memory but " + valueText(it->second) +
                       " on disk (a write without a flush)";
        }
        // Reached when each key in memory has an equal partner on disk, so the difference has to
        // be an extra key in the file.
        return "store: the file holds a key that memory does not";
    }
    return "";
}

}  // namespace

std::string Invariants::kindOf(const std::string& failure) {
    std::size_t colon = failure.find(':');
    return colon == std::string::npos ? failure : failure.substr(0, colon);
}

// Returns "" or the first broken rule, as "kind: detail". The scene checks come first because the
// later ones follow those pointers: shownScenes() relies on a running scene and on a fade having
// both of its scenes.
std::string Invariants::check(GameSession& s) {
    if (!s.launched()) return "";
    Stage& st = engine::stage();
    Scene* running = st.scenes().getRunningScene();
    if (!running) return "scene: no running scene";
    if (!running->isRunning()) return "scene: the running scene is not running";
    if (engine::TransitionFade* f = st.scenes().activeFade()) {
        if (running != f) return "scene: a fade runs but is not the running scene";
        if (!f->outgoing() || !f->incoming() || f->outgoing() == f->incoming())
            return "scene: a fade without its two scenes";
        if (!f->outgoing()->isRunning() || !f->incoming()->isRunning())
            return "scene: a scene of the fade is not running";
    } else if (dynamic_cast<engine::TransitionFade*>(running)) {
        return "scene: a finished fade is still the running scene";
    }
    for (Scene* scene : shownScenes()) {
        std::vector<engine::Layer*> layers = layersOf(scene);
        if (layers.size() != 1) return "scene: a scene with " + std::to_string(layers.size()) + " layers";
        if (!knownScenes().count(layers[0]->typeName())) return "scene: unknown scene " + layers[0]->typeName();
        // Remembers that the painting step has existed, whether on screen or as the target below.
        // The flag is not cleared here, so an Invariants object belongs to one session and has to
        // be kept across its events.
        if (layers[0]->typeName() == "PlayArea_2") paintingBuilt_ = true;
        std::string bad = checkStickers(layers[0]);
        if (!bad.empty()) return bad;
    }
    const std::string target = s.sceneName();
    if (!knownScenes().count(target)) return "scene: the target scene is \"" + target + "\"";
    if (target == "PlayArea_2") paintingBuilt_ = true;

    if (globals().selected_finger < 1 || globals().selected_finger > 4) return "globals: globals().selected_finger is " + std::to_string(globals().selected_finger);
    if (globals().selected_color < 0 || globals().selected_color > 20) return "globals: globals().selected_color is " + std::to_string(globals().selected_color);
    // A texture of 0 is legal until PlayArea_2 has been seen and a failure afterwards; any other
    // value has to be 1 to 8. So 0 passes at the first level selection but fails once painting has
    // begun.
    if (globals().selected_texture == 0 ? paintingBuilt_ : (globals().selected_texture < 1 || globals().selected_texture > 8))
        return "globals: globals().selected_texture is " + std::to_string(globals().selected_texture);
    if (globals().screenSize.width != 768 || globals().screenSize.height != 1024) return "globals: globals().screenSize is not 768 x 1024";
    engine::Store& store = engine::store();
    if (globals().isMusicOn != store.getBool(store_keys::kIsMusicOn)) return "globals: globals().isMusicOn differs from the stored switch";
    if (globals().isSoundOn != store.getBool(store_keys::kIsSoundOn)) return "globals: globals().isSoundOn differs from the stored switch";
    return checkStore();
}

}  // namespace reliability_test
