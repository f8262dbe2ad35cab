/*
 * Collects the state of the running game into one JSON object. Small builders each read one part
 * through the global accessors, and dumpState joins them with the node trees of the scenes on
 * stage. The builders copy strings as they find them; a single pass over the finished object then
 * makes every key and value valid UTF-8, so anything added to the dump has to go in before that
 * pass. dumpStateText turns the result into text.
 */
#include "app/runner/StateDump.h"

#include "core/CallLog.h"
#include "core/Globals.h"
#include "core/NailGallery.h"
#include "engine/core/Audio.h"
#include "engine/core/Layer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "engine/core/TreeDump.h"

using nlohmann::json;

// The first child that is a Layer decides, and other children before it are passed over. A null
// scene and a scene without a layer both give "".
std::string sceneLayerName(const engine::Scene* scene) {
    if (!scene) return "";
    for (engine::Node* child : scene->getChildren())
        if (dynamic_cast<engine::Layer*>(child)) return child->typeName();
    return "";
}

namespace {

// ---- UTF-8

bool inRange(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// The length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0 with `bad` set to the length of the ill-formed part that starts there: the
// lead byte and the continuation bytes that fitted it before the sequence broke off.
std::size_t sequenceAt(const std::string& s, std::size_t i, std::size_t& bad) {
    // Needs i < s.size(). The cast matters where char is signed: bytes from 0x80 up would
    // otherwise compare as negative numbers.
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;   // the second byte's range; later ones are 80..BF
    // Four lead bytes narrow the second byte's range: E0 and F0 raise its lower end to shut out
    // overlong forms, ED lowers the upper end to shut out surrogates, and F4 does so to stay
    // within U+10FFFF. A byte that matches no case (80..C1, F5..FF) keeps length 0.
    if (inRange(b, 0xC2, 0xDF)) length = 2;
    else if (b == 0xE0) length = 3, lo = 0xA0;
    else if (b == 0xED) length = 3, hi = 0x9F;
    else if (inRange(b, 0xE1, 0xEF)) length = 3;
    else if (b == 0xF0) length = 4, lo = 0x90;
    else if (b == 0xF4) length = 4, hi = 0x8F;
    else if (inRange(b, 0xF1, 0xF3)) length = 4;
    std::size_t n = 1;
    // Stops at the first byte that does not fit or at the end of the string. For E2 82 41 the
    // length is 3, 82 fits and 41 does not, so n ends at 2 and `bad` becomes 2; the 41 is then
    // read afresh as "A".
    for (; length && n < length && i + n < s.size(); ++n) {
        const auto c = static_cast<unsigned char>(s[i + n]);
        if (!(n == 1 ? inRange(c, lo, hi) : inRange(c, 0x80, 0xBF))) break;
    }
    if (length && n == length) return length;
    // At least 1, since n starts there, so a caller that skips `bad` bytes always moves forward.
    bad = n;
    return 0;
}

// An empty string counts as well-formed. The loop advances by the n that its body assigns.
bool wellFormed(const std::string& s) {
    std::size_t bad = 0;
    for (std::size_t i = 0, n; i < s.size(); i += n)
        if ((n = sequenceAt(s, i, bad)) == 0) return false;
    return true;
}

// Every ill-formed part becomes U+FFFD, the replacement character.
std::string mended(const std::string& s) {
    std::string out;
    // Room for a few replacements, each 3 bytes long and so possibly longer than the part it
    // replaces. It is only a hint; the string still grows when needed.
    out.reserve(s.size() + 8);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (std::size_t n = sequenceAt(s, i, bad)) {
            out.append(s, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
    return out;
}

// Store keys, file and folder names, traces and call arguments may hold any bytes (a damaged store,
// a data folder named in another encoding); JSON text must be UTF-8.
void mendStrings(json& j) {
    if (j.is_string()) {
        auto& s = j.get_ref<std::string&>();
        // Checked first so that the usual, well-formed string is not copied.
        if (!wellFormed(s)) s = mended(s);
    } else if (j.is_array()) {
        for (json& e : j) mendStrings(e);
    } else if (j.is_object()) {
        // The keys of a JSON object cannot be changed in place, so one bad key means building the
        // object anew. The values are already mended by then and are only moved across.
        bool badKey = false;
        for (auto it = j.begin(); it != j.end(); ++it) {
            badKey = badKey || !wellFormed(it.key());
            mendStrings(it.value());
        }
        if (!badKey) return;
        json fixed = json::object();
        // emplace keeps the first entry when two keys mend to the same text: of "a\xFF" and
        // "a\xFE", both "a" plus U+FFFD afterwards, the later one is dropped.
        for (auto it = j.begin(); it != j.end(); ++it) fixed.emplace(mended(it.key()), std::move(it.value()));
        j = std::move(fixed);
    }
}

json effectJson(const engine::AudioEngine::EffectRecord& e) {
    return {{"file", e.file}, {"loop", e.loop}, {"frame", e.frame}};
}

// "effects" and "looping" share the record shape of effectJson. The music file is null rather than
// "" when no file is set.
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
    // The generic lambda is instantiated for each type the variant can hold, so a stored number
    // stays a JSON number and a string a string.
    for (const auto& entry : engine::store().values())
        std::visit([&](auto v) { out[entry.first] = v; }, entry.second);
    return out;
}

// nlohmann::json makes an object of a braced list whose elements are all pairs starting with a
// string, and an array of any other. So the outer list is an object, while screenSize comes out as
// [width, height].
json globalsJson() {
    return {{"screenSize", {globals().screenSize.width, globals().screenSize.height}},
            {"isMusicOn", globals().isMusicOn},
            {"isSoundOn", globals().isSoundOn},
            {"selected_finger", globals().selected_finger},
            {"selected_color", globals().selected_color},
            {"selected_texture", globals().selected_texture},
            {"isShareRunning", globals().isShareRunning}};
}

json nailsJson() {
    // Starts as an explicit array, here and in the other builders, because a default json is null
    // and an empty list would be dumped as null instead of [].
    json out = json::array();
    for (const NailDesign& d : nailGallery().designs()) {
        json stickers = json::array();
        for (const PlacedSticker& s : d.stickers)
            stickers.push_back({{"image", s.image}, {"x", s.x}, {"y", s.y}, {"turn", s.turn}, {"size", s.size}});
        out.push_back({{"hand", d.hand}, {"color", d.color}, {"texture", d.texture}, {"stickers", stickers}});
    }
    return out;
}

json callsJson() {
    json out = json::array();
    for (const auto& c : callLog().calls())
        out.push_back({{"frame", c.frame}, {"to", c.to}, {"op", c.op}, {"args", c.args}});
    return out;
}

// A running fade wins over a pending replacement. A replacement without a fade has a target but no
// duration, hence the null there; with neither, the whole value is null.
json transitionJson() {
    auto& stage = engine::stage();
    if (engine::TransitionFade* fade = stage.scenes().activeFade())
        return {{"to", sceneLayerName(fade->incoming())}, {"duration", fade->duration()}};
    if (stage.scenes().hasPendingReplacement())
        return {{"to", sceneLayerName(stage.scenes().getTargetScene())}, {"duration", nullptr}};
    return nullptr;
}

}  // namespace

// "scene" names the layer of the target scene, while "tree" shows the running one. During a fade
// the two differ: the tree's root is the fade itself.
json dumpState() {
    auto& stage = engine::stage();
    json traces = json::array();
    for (const auto& line : engine::logger().traces()) traces.push_back(line);
    json out = {
        {"frame", stage.frame()},
        {"time", stage.time()},
        {"scene", sceneLayerName(stage.scenes().getTargetScene())},
        {"transition", transitionJson()},
        {"globals", globalsJson()},
        {"store", storeJson()},
        {"nails", nailsJson()},
        {"audio", audioJson()},
        {"calls", callsJson()},
        {"traces", traces},
    };
    engine::Scene* running = stage.scenes().getRunningScene();
    out["tree"] = running ? engine::dumpTree(running) : json(nullptr);
    // A fade has no children of its own: it shows two scenes, which are dumped inside it.
    if (engine::TransitionFade* fade = stage.scenes().activeFade()) {
        out["tree"]["outgoing"] = fade->outgoing() ? engine::dumpTree(fade->outgoing()) : json(nullptr);
        out["tree"]["incoming"] = fade->incoming() ? engine::dumpTree(fade->incoming()) : json(nullptr);
    }
    // With no overlay the key is left out altogether, unlike "tree", which is then null.
    if (engine::Node* overlay = stage.scenes().getOverlay()) out["overlay"] = engine::dumpTree(overlay);
    // Has to stay after the last write to `out`, since strings added later would not be mended.
    mendStrings(out);
    return out;
}

std::string dumpStateText(int indent) {
    // Every string is well-formed by now; replacing is only the serializer's last word.
    return dumpState().dump(indent, ' ', false, json::error_handler_t::replace);
}
