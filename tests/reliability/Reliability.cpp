// Reliability.cpp - invariants, the player, storms and the shrinker.
//
// Sections: scripts; sessions; invariants; player; counts; storms (child processes); shrinking.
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

#if defined(__SANITIZE_ADDRESS__)
// Marks builds with AddressSanitizer, where the leak checker's interface can be called. This
// compiler macro covers one way of detecting it; the branch below asks __has_feature, nested in
// its own #if because a preprocessor without that feature test could not parse the call.
#define VELTROMA_RELIAB_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTROMA_RELIAB_LSAN 1
#endif
#endif
#ifdef VELTROMA_RELIAB_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace reliability {

using engine::Node;
using engine::Scene;
using engine::Stage;
using engine::TouchPhase;
using engine::Vec2;
using K = ReplayCommand::Kind;

namespace {

// Prints enough digits for a float to be read back unchanged, so two values that differ in their
// last bit also look different in a message.
std::string exact(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

}  // namespace

// Only the exact text "1" turns the long runs on; unset, empty or "true" leaves them off. The null
// test comes first because a std::string cannot be built from a null pointer.
bool longTests() {
    const char* v = std::getenv("VELTROMA_LONG_TESTS");
    return v && std::string(v) == "1";
}

// ---------------------------------------------------------------------------------------------
// Sessions

SessionOptions sessionOptions(uint64_t seed, const std::string& assetsDir) {
    // An empty assetsDir selects the assets path fixed at build time. The seed is the part that
    // makes a run repeatable, so a replay has to use the same one as the run it repeats.
    SessionOptions o;
    o.assetsDir = assetsDir.empty() ? std::string(VELTROMA_TEST_ASSETS) : assetsDir;
    o.seed = seed;
    o.quiet = true;
    return o;
}

// Acts on the global store. Callers here use it after the session is made and before launch, so
// the flushes of the launch already run without the durable mode that the kill tests keep.
void relaxStore() { engine::store().setDurable(false); }

// Drops the runner's error text and keeps success or failure. playThrough treats false as an
// error, while the storm and its replay go on and let the checks decide.
bool run(GameSession& s, const ReplayCommand& c) {
    std::string error;
    return runReplayCommand(s, c, error);
}

// Commands carry seconds, so frames are converted at 60 per second: 15 frames become 0.25.
// framesOf turns the seconds back into frames by rounding.
ReplayCommand waitFrames(int frames) {
    ReplayCommand c;
    c.kind = K::Wait;
    c.seconds = frames / 60.0;
    return c;
}

// A point as far as a script can say: a tool dragged far off the screen has its centre there,
// and a touch aimed near it may land a little beyond.
namespace {
// Clamps x and y separately, so a point far off to the right keeps its height. Points inside the
// limit are unchanged. The storm's events travel to the parent as text, so their coordinates have
// to stay within what a script can hold.
Vec2 sayable(Vec2 p) {
    const float m = static_cast<float>(kMaxCoordinate);
    return {std::clamp(p.x, -m, m), std::clamp(p.y, -m, m)};
}
}  // namespace

// Takes the points by value because it clamps them in place before moving them into the command.
// One entry stands for one finger.
ReplayCommand touch(TouchPhase phase, std::vector<Vec2> points) {
    ReplayCommand c;
    c.kind = K::Touch;
    c.phase = phase;
    for (Vec2& p : points) p = sayable(p);
    c.points = std::move(points);
    return c;
}

ReplayCommand tapAt(Vec2 p) {
    ReplayCommand c;
    c.kind = K::Tap;
    c.points = {sayable(p)};
    return c;
}

// For kinds that need no further data. Ad results and rating answers also start here, and the
// caller then fills in the ad or rating field.
ReplayCommand simple(ReplayCommand::Kind kind) {
    ReplayCommand c;
    c.kind = kind;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Invariants

namespace {

// Built once on first use and returned by reference. The names are compared with a layer's
// typeName() and with the session's sceneName(), so a new or renamed scene has to be entered here
// or every check on it fails.
const std::set<std::string>& knownScenes() {
    static const std::set<std::string> names = {"SplashScreen", "Main_Screen", "Level_Screen", "PlayArea_1",
                                                "PlayArea_2",   "PlayArea_3",  "PlayArea_4"};
    return names;
}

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

// Counts only direct children named exactly "sticker". Both the numbering check and the storm's
// sticker maximum are based on this list.
std::vector<int> stickerTags(engine::Layer* layer) {
    std::vector<int> tags;
    for (Node* child : layer->getChildren())
        if (child->getName() == "sticker") tags.push_back(child->getTag());
    return tags;
}

// The decoration step's own count and pick, once the step has them as members.
template <class T>
std::string checkStickerMembers(T* step, int n) {
    // A member that T lacks makes the requires test false, and the block is discarded at compile
    // time instead of failing the build. The check therefore becomes stricter by itself when the
    // step gains one of these members.
    if constexpr (requires { step->sticker_count; }) {
        if (step->sticker_count != n)
            return "stickers: sticker_count is " + std::to_string(step->sticker_count) + " but " + std::to_string(n) +
                   " stickers are on the play area";
    }
    if constexpr (requires { step->selected_sticker; }) {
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

std::string checkStickers(engine::Layer* layer) {
    auto* step = dynamic_cast<PlayArea_4*>(layer);
    if (!step) return "";
    std::vector<int> tags = stickerTags(step);
    std::sort(tags.begin(), tags.end());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        // With the tags sorted, the first mismatch is enough to report. Tags 1,1,2 fail at index
        // 1, where 2 is expected and 1 is found; the message lists all tags so that the gap or
        // duplicate is visible.
        if (tags[i] != static_cast<int>(i) + 1) {
            std::string list;
            for (int t : tags) list += (list.empty() ? "" : ",") + std::to_string(t);
            return "stickers: numbers are not 1.." + std::to_string(tags.size()) + " (" + list + ")";
        }
    }
    return checkStickerMembers(step, static_cast<int>(tags.size()));
}

std::string readWholeFile(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    if (!exists) return "";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The last line assumes that whatever is neither bool nor int is a float. A further alternative in
// Value would make std::get throw, so it needs its own line here.
std::string valueText(const engine::Store::Value& v) {
    if (std::holds_alternative<bool>(v)) return std::get<bool>(v) ? "true" : "false";
    if (std::holds_alternative<int>(v)) return std::to_string(std::get<int>(v));
    return exact(std::get<float>(v));
}

std::string checkStore() {
    engine::Store& store = engine::store();
    for (const auto& [key, v] : store.values()) {
        if (key == store_keys::kIsGameLaunchFirstTime || key == store_keys::kIsMusicOn || key == store_keys::kIsSoundOn) {
            if (!std::holds_alternative<bool>(v)) return "store: \"" + key + "\" is not a bool (" + valueText(v) + ")";
        } else if (key == store_keys::kIsReviewCancle) {
            if (!std::holds_alternative<int>(v)) return "store: \"" + key + "\" is not an integer (" + valueText(v) + ")";
            int n = std::get<int>(v);
            // The review state has three legal values, 0, 1 and 2. The type is tested just before,
            // since std::get<int> throws on a value of another type.
            if (n < 0 || n > 2) return "store: \"" + key + "\" is " + std::to_string(n);
        } else if (key == store_keys::kAdScaleRatio) {
            if (!std::holds_alternative<float>(v)) return "store: \"" + key + "\" is not a float (" + valueText(v) + ")";
            float r = std::get<float>(v);
            if (r != 1.0f && r != 0.914f) return "store: \"" + key + "\" is " + valueText(v);
        } else {
            return "store: unknown key \"" + key + "\"";
        }
    }
    // Every write is followed by a flush: the file holds exactly what memory holds.
    bool exists = false;
    std::string text = readWholeFile(store.filePath(), exists);
    if (!exists) {
        // No file is fine as long as memory is empty too, as before the first write. Once a value
        // exists, a missing file means that it was not flushed.
        if (!store.values().empty()) return "store: values in memory but no file (a write without a flush)";
        return "";
    }
    std::map<std::string, engine::Store::Value> disk;
    if (!engine::Store::parse(text, disk)) return "store: the file does not parse";
    if (disk != store.values()) {
        for (const auto& [key, v] : store.values()) {
            auto it = disk.find(key);
            if (it == disk.end()) return "store: \"" + key + "\" written but not flushed";
            if (it->second != v)
                return "store: \"" + key + "\" is " + valueText(v) + " in memory but " + valueText(it->second) +
                       " on disk (a write without a flush)";
        }
        return "store: the file holds a key that memory does not";
    }
    return "";
}

}  // namespace

// The kind is the text before the first colon: "store: the file does not parse" gives "store".
// runStorm compares kinds while shrinking, so every message needs a stable prefix; text without a
// colon is its own kind.
std::string Invariants::kindOf(const std::string& failure) {
    std::size_t colon = failure.find(':');
    return colon == std::string::npos ? failure : failure.substr(0, colon);
}

std::string Invariants::check(GameSession& s) {
    if (!s.launched()) return "";
    Stage& st = engine::stage();
    Scene* running = st.scenes().getRunningScene();
    if (!running) return "scene: no running scene";
    if (!running->isRunning()) return "scene: the running scene is not running";
    // An active fade has to be the running scene itself and hold two different scenes, both
    // running. The branch below covers the opposite case, a fade object left in place after the
    // fade is no longer active.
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
        if (layers[0]->typeName() == "PlayArea_2") paintingBuilt_ = true;
        std::string bad = checkStickers(layers[0]);
        if (!bad.empty()) return bad;
    }
    const std::string target = s.sceneName();
    if (!knownScenes().count(target)) return "scene: the target scene is \"" + target + "\"";
    if (target == "PlayArea_2") paintingBuilt_ = true;

    if (globals().selected_finger < 1 || globals().selected_finger > 4) return "globals: globals().selected_finger is " + std::to_string(globals().selected_finger);
    if (globals().selected_color < 0 || globals().selected_color > 20) return "globals: globals().selected_color is " + std::to_string(globals().selected_color);
    // Zero and non-zero follow different rules. Zero is a failure only after PlayArea_2 has been
    // built in this object's lifetime; otherwise the value has to lie in 1 to 8.
    if (globals().selected_texture == 0 ? paintingBuilt_ : (globals().selected_texture < 1 || globals().selected_texture > 8))
        return "globals: globals().selected_texture is " + std::to_string(globals().selected_texture);
    if (globals().screenSize.width != 768 || globals().screenSize.height != 1024) return "globals: globals().screenSize is not 768 x 1024";
    engine::Store& store = engine::store();
    if (globals().isMusicOn != store.getBool(store_keys::kIsMusicOn)) return "globals: globals().isMusicOn differs from the stored switch";
    if (globals().isSoundOn != store.getBool(store_keys::kIsSoundOn)) return "globals: globals().isSoundOn differs from the stored switch";
    return checkStore();
}

// ---------------------------------------------------------------------------------------------
// Player

namespace {

bool visibleInTree(const Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

engine::Rect worldBox(const Node* n) {
    engine::Size size = n->getContentSize();
    return n->getNodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
}

Vec2 centreOf(const Node* n) {
    engine::Rect r = worldBox(n);
    return {r.midX(), r.midY()};
}

// Matching a parent does not stop the search below it, so a node and its descendants can all be in
// the result.
void collect(Node* n, const std::function<bool(Node*)>& want, std::vector<Node*>& out) {
    if (want(n)) out.push_back(n);
    for (Node* c : n->getChildren()) collect(c, want, out);
}

// Visible nodes of the target scene whose debug name starts with `prefix` and whose box lies on
// the screen.
std::vector<Node*> onScreen(GameSession& s, const std::string& prefix) {
    std::vector<Node*> out;
    Scene* scene = s.targetScene();
    if (!scene) return out;
    collect(scene, [&](Node* n) {
        if (n->getName().rfind(prefix, 0) != 0 || !visibleInTree(n)) return false;
        engine::Rect r = worldBox(n);
        return r.size.width > 0 && r.size.height > 0 && r.midX() > 0 && r.midX() < 768 && r.midY() > 0 &&
               r.midY() < 1024;
    }, out);
    return out;
}

// Accepts null, so callers can pass the result of a failed lookup or cast directly. Zero actions,
// or two, mean not ready.
bool nextReady(engine::Sprite* next) {
    return next && next->isVisible() && next->getNumberOfRunningActions() == 1;
}

}  // namespace

// The random picks come from the player's own generator, so equal seeds and equal game states give
// equal plans. Callers may take the first command without a test, because every path returns at
// least one.
std::vector<ReplayCommand> Player::plan(GameSession& s) {
    Stage& st = engine::stage();
    if (st.isAnimationStopped()) return {simple(K::Foreground)};
    if (s.inFade() || st.scenes().hasPendingReplacement()) return {waitFrames(6)};
    const std::string name = s.sceneName();
    if (name == "Main_Screen") {
        if (Node* play = s.find("play_button")) return {tapAt(centreOf(play)), waitFrames(15)};
    } else if (name == "Level_Screen") {
        std::uniform_int_distribution<int> pick(1, 4);
        if (Node* thumb = s.find("thumbnails[" + std::to_string(pick(rng_)) + "]"))
            return {tapAt(centreOf(thumb)), waitFrames(15)};
    } else if (name == "PlayArea_1") {
        return planPlayArea1(s);
    } else if (name == "PlayArea_2") {
        return planPlayArea2(s);
    } else if (name == "PlayArea_3") {
        return planPlayArea3(s);
    } else if (name == "PlayArea_4") {
        return planPlayArea4(s);
    }
    return {waitFrames(15)};
}

std::vector<ReplayCommand> Player::planPlayArea1(GameSession& s) {
    auto* l = dynamic_cast<PlayArea_1*>(s.layer());
    if (!l) return {waitFrames(15)};
    if (nextReady(l->next_button)) return {tapAt(centreOf(l->next_button)), waitFrames(10)};
    auto world = [&](Vec2 p) { return l->convertToWorldSpace(p); };
    // Ending the touch at the tool's own centre releases it without moving it elsewhere, and the
    // 40 frames give it time to return. Without this branch no idle tool might be found while one
    // is held.
    if (l->dragged_tool_no != 0) {
        // A tool is held (by a touch that went astray): let it go home.
        return {touch(TouchPhase::Ended, {centreOf(l->tools[l->dragged_tool_no])}), waitFrames(40)};
    }
    int k = 0;
    for (int i = 1; i <= 3; ++i)
        if (l->tools[i] && l->tools[i]->getTag() == 1 && l->tools[i]->getNumberOfRunningActions() == 0) k = i;
    if (k == 0) return {waitFrames(15)};
    std::vector<ReplayCommand> out{touch(TouchPhase::Began, {centreOf(l->tools[k])})};
    if (k == 1) {
        Vec2 last = centreOf(l->tools[1]);
        // The starting stage is capped at 5, and stage 2 is the last point visited. No wait
        // follows that last move, because the release and its 96 frames come next.
        for (int stage = std::min(l->nailStage(), 5); stage >= 2; --stage) {
            last = world(l->cut_points[stage]);
            out.push_back(touch(TouchPhase::Moved, {last}));
            if (stage > 2) out.push_back(waitFrames(63));
        }
        out.push_back(touch(TouchPhase::Ended, {last}));
        out.push_back(waitFrames(96));
    } else {
        Vec2 glow = l->glow->getPosition();
        for (int i = 0; i < 52; ++i) {
            Vec2 at = k == 2 ? glow - l->spray_offset : glow;
            at.x += i % 2 == 0 ? 0.0f : 3.0f;
            out.push_back(touch(TouchPhase::Moved, {world(at)}));
        }
        out.push_back(touch(TouchPhase::Ended, {world(glow)}));
        out.push_back(waitFrames(36));
    }
    return out;
}

std::vector<ReplayCommand> Player::planPlayArea2(GameSession& s) {
    Node* next = s.find("next_button");
    if (nextReady(dynamic_cast<engine::Sprite*>(next))) return {tapAt(centreOf(next)), waitFrames(10)};
    std::vector<Node*> swatches = onScreen(s, "swatches[");
    // This test has to come before the pick below: with no swatches, size() - 1 would wrap around
    // to a huge index.
    if (swatches.empty()) return {waitFrames(15)};
    std::uniform_int_distribution<std::size_t> pick(0, swatches.size() - 1);
    return {tapAt(centreOf(swatches[pick(rng_)])), waitFrames(125)};
}

std::vector<ReplayCommand> Player::planPlayArea3(GameSession& s) {
    auto* l = dynamic_cast<PlayArea_3*>(s.layer());
    if (!l) return {waitFrames(15)};
    if (nextReady(l->next_button)) return {tapAt(centreOf(l->next_button)), waitFrames(10)};
    // Both buttons standing still means that the drying has not been started, so the dryer is
    // tapped. In any other state the plan only waits and looks again.
    if (l->next_button && l->next_button->getNumberOfRunningActions() == 0 && l->dryer_button &&
        l->dryer_button->getNumberOfRunningActions() == 0)
        return {tapAt(centreOf(l->dryer_button)), waitFrames(30)};
    return {waitFrames(30)};
}

std::vector<ReplayCommand> Player::planPlayArea4(GameSession& s) {
    Node* next = s.find("next_button");
    auto* nextSprite = dynamic_cast<engine::Sprite*>(next);
    std::uniform_int_distribution<int> coin(0, 2);
    if (nextReady(nextSprite) && coin(rng_) != 0) return {tapAt(centreOf(next)), waitFrames(10)};
    std::vector<Node*> items = onScreen(s, "item_thumbs[");
    if (items.empty()) return {waitFrames(15)};
    std::uniform_int_distribution<std::size_t> pick(0, items.size() - 1);
    // The stickers gathered below are those present while planning. The one this tap may add is
    // not among them, since none of these commands has run yet.
    std::vector<ReplayCommand> out{tapAt(centreOf(items[pick(rng_)])), waitFrames(3)};
    // Now and then pick a sticker up and drag it over the nail.
    std::vector<Node*> stickers = onScreen(s, "sticker");
    stickers.erase(std::remove_if(stickers.begin(), stickers.end(), [](Node* n) { return n->getName() != "sticker"; }),
                   stickers.end());
    if (!stickers.empty() && coin(rng_) == 0) {
        std::uniform_int_distribution<std::size_t> which(0, stickers.size() - 1);
        Vec2 at = centreOf(stickers[which(rng_)]);
        out.push_back(touch(TouchPhase::Began, {at}));
        out.push_back(touch(TouchPhase::Moved, {{at.x + 20, at.y + 10}}));
        out.push_back(touch(TouchPhase::Moved, {{340, 600}}));
        out.push_back(touch(TouchPhase::Ended, {{340, 600}}));
    }
    // With the sticker panel in, hold one of its buttons for a while (turn, resize, delete).
    Node* panel = s.find("sticker_panel");
    // The panel counts as in once its x reaches 90. Two times in three one of its buttons is then
    // held for 0 to 90 frames, up to 1.5 seconds, so both short presses and long holds occur.
    if (panel && panel->getPositionX() >= 90 && coin(rng_) != 0) {
        static const char* const buttons[] = {"delete_button", "turn_left_button", "turn_right_button",
                                              "bigger_button", "smaller_button"};
        std::uniform_int_distribution<std::size_t> which(0, std::size(buttons) - 1);
        std::uniform_int_distribution<int> hold(0, 90);
        if (Node* b = s.find(buttons[which(rng_)])) {
            Vec2 at = centreOf(b);
            out.push_back(touch(TouchPhase::Began, {at}));
            out.push_back(waitFrames(hold(rng_)));
            out.push_back(touch(TouchPhase::Ended, {at}));
        }
    }
    return out;
}

std::string playThrough(GameSession& s, Player& player, const std::function<std::string()>& check, int maxCommands,
                        std::vector<std::string>* scenesSeen) {
    bool decorated = false;
    std::string last;
    int commands = 0;
    auto settledAtLevel = [&] {
        return decorated && s.sceneName() == "Level_Screen" && !s.inFade() &&
               !engine::stage().scenes().hasPendingReplacement();
    };
    while (!settledAtLevel()) {
        for (const ReplayCommand& c : player.plan(s)) {
            // The limit covers the whole play-through, not one scene, and the count is raised
            // before the command runs: with a limit of 20000, the 20001st command is refused and
            // the current scene is named.
            if (++commands > maxCommands) return "stuck in " + s.sceneName() + " after " + std::to_string(maxCommands) + " commands";
            if (!run(s, c)) return "command failed: " + formatCommand(c);
            if (check) {
                std::string bad = check();
                if (!bad.empty()) return bad + " (after '" + formatCommand(c) + "')";
            }
            const std::string name = s.sceneName();
            if (name != last) {
                if (scenesSeen) scenesSeen->push_back(name);
                last = name;
            }
            if (name == "PlayArea_4") decorated = true;
            // Stops inside the plan as soon as the round is complete; a leftover tap would
            // otherwise reach level selection and could open a new game.
            if (settledAtLevel()) break;
        }
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// Counts

namespace {

// Adds one subtree to the counts. Cancelled timers are left out. The two scenes of a fade are
// entered through its own accessors, so during a fade both trees are included; null is accepted
// for either of them and for the overlay.
void countTree(Node* n, EngineCounts& c) {
    if (!n) return;
    ++c.treeNodes;
    c.actions += static_cast<std::size_t>(n->getNumberOfRunningActions());
    for (const Node::Timer& t : n->timers())
        if (!t.cancelled) ++c.timers;
    if (auto* fade = dynamic_cast<engine::TransitionFade*>(n)) {
        countTree(fade->outgoing(), c);
        countTree(fade->incoming(), c);
    }
    for (Node* child : n->getChildren()) countTree(child, c);
}

}  // namespace

// nodes is the number of live nodes, attached or not, while treeNodes counts those reachable from
// the running scene and the overlay. Nodes that are kept alive but detached show up as a growing
// difference. Compare two results only at the same settled moment, because timers and actions
// change from frame to frame.
EngineCounts countEngine() {
    Stage& st = engine::stage();
    EngineCounts c;
    c.nodes = Node::liveCount();
    countTree(st.scenes().getRunningScene(), c);
    countTree(st.scenes().getOverlay(), c);
    c.listeners = st.dispatcher().listenerCount();
    c.activeNodes = st.scheduler().activeNodeCount();
    c.images = engine::images().count();
    return c;
}

std::string describe(const EngineCounts& c) {
    std::ostringstream out;
    out << "nodes " << c.nodes << ", in the tree " << c.treeNodes << ", listeners " << c.listeners << ", timers "
        << c.timers << ", actions " << c.actions << ", active " << c.activeNodes << ", images " << c.images;
    return out.str();
}

// On Linux the first two fields of statm are the total and the resident size in pages. With pages
// of 4096 bytes, 5000 resident pages give 20,480,000 bytes. A file that cannot be read gives 0.
std::size_t residentBytes() {
    std::ifstream in("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    if (!(in >> total >> resident)) return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Every effect gets a fresh id, but only looping ones are remembered. A one-shot effect therefore
// counts as finished at once, and the list does not grow with each short sound.
unsigned SilentAudioBackend::playEffect(const std::string&, bool loop, float, float, float) {
    unsigned id = next_++;
    if (loop) looping_.push_back(id);
    return id;
}

// An id that is not in the list, such as that of a one-shot effect or one already stopped, leaves
// it unchanged.
void SilentAudioBackend::stopEffect(unsigned id) {
    looping_.erase(std::remove(looping_.begin(), looping_.end(), id), looping_.end());
}

bool SilentAudioBackend::isEffectPlaying(unsigned id) const {
    return std::find(looping_.begin(), looping_.end(), id) != looping_.end();
}

// ---------------------------------------------------------------------------------------------
// Storms

namespace {

// A write may take only part of the text, so the loop advances and tries again: if 4 of 10 bytes
// go out, 6 are left. An interrupted call is repeated; any other error ends the attempt silently.
// Nothing is buffered in the process, so what was written survives its death.
void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Returns at end of file, which a pipe reaches only when every write end is closed. The parent
// therefore has to close its own copy before calling this, or it would wait forever.
std::string readAll(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// Takes the larger count when a fade shows two scenes, and 0 when no decoration step is on screen.
int stickersShown() {
    int n = 0;
    for (Scene* scene : shownScenes())
        for (engine::Layer* l : layersOf(scene))
            if (dynamic_cast<PlayArea_4*>(l)) n = std::max(n, static_cast<int>(stickerTags(l).size()));
    return n;
}

// Checks run after every event: the invariants, then the options' extra check.
struct Checker {
    // Holds the memory of whether painting was built, so each session needs a new Checker.
    Invariants invariants;
    // Points at the caller's function, which has to outlive the Checker. A null pointer or an
    // empty function means no extra check; otherwise it runs only when the invariants hold.
    const std::function<std::string(GameSession&)>* extra;
    std::string operator()(GameSession& s) {
        std::string bad = invariants.check(s);
        if (bad.empty() && extra && *extra) bad = (*extra)(s);
        return bad;
    }
};

// The storm's event generator: chaos (touches anywhere, with several fingers, far off the screen,
// moves and ends without a beginning, keys, lifecycle, host and plugin callbacks, waits) mixed with
// the player's purposeful moves so that the storm gets through the whole game.
class StormGenerator {
public:
    // The generator and the player get different seeds derived from the same one, so their random
    // sequences are separate but both repeat for a given storm. The multiplication wraps, which is
    // well defined for unsigned integers.
    explicit StormGenerator(uint64_t seed) : rng_(seed * 0x9E3779B97F4A7C15ull + 7), player_(seed + 1000) {}

    // The chance to switch is drawn once per event: 1 in 400 when calm and 1 in 250 in a storm, so
    // the stretches last about 400 and 250 events on average. The first one is calm.
    ReplayCommand next(GameSession& s) {
        // Calm stretches (mostly the player, a little noise) alternate with storms, so that the
        // storm reaches every step of the game and hits each of them hard.
        if (unit() < (calm_ ? 1.0 / 400 : 1.0 / 250)) calm_ = !calm_;
        const bool away = engine::stage().isAnimationStopped();
        double r = unit();
        // While the game is in the background, one event in five brings it back, so that the storm
        // does not spend long stretches on a stopped game.
        if (away && r < 0.2) return simple(K::Foreground);
        // Drawn afresh, because after the test above a value kept while away would lie between 0.2
        // and 1 and shift the shares below.
        r = unit();
        if (calm_) {
            if (r < 0.93) return purposeful(s);
            if (r < 0.98) return chaosTouch(s);
            // Maps the last 2 percent onto 0.955 to 0.985, which reaches the banner, ad and rating
            // branches below but not the back key or the background. For example 0.99 becomes 0.97
            // and gives BannerOff.
            r = 0.955 + (r - 0.98) * 1.5;   // now and then a host or plugin callback
        }
        // The thresholds are cumulative. In a storm 38 percent of these draws follow the player,
        // 42 percent are chaotic touches, 10 percent waits and 3 percent the back key; the rest is
        // shared by lifecycle events and callbacks. Changing one bound also changes the share of
        // the branch after it.
        if (r < 0.38) return purposeful(s);
        if (r < 0.80) return chaosTouch(s);
        if (r < 0.90) {
            std::uniform_int_distribution<int> frames(0, 20);
            // Zero frames is chosen on purpose now and then, so that a wait which lets no time
            // pass is exercised too.
            return waitFrames(unit() < 0.05 ? 0 : frames(rng_));
        }
        if (r < 0.93) return simple(K::BackKey);
        if (r < 0.94) return simple(away ? K::Foreground : K::Background);
        // Sent whether or not the game is in the background, so a foreground event without a
        // preceding background also occurs.
        if (r < 0.945) return simple(K::Foreground);
        if (r < 0.955) return simple(K::ShareDone);
        if (r < 0.965) return simple(K::BannerOn);
        if (r < 0.975) return simple(K::BannerOff);
        if (r < 0.982) {
            ReplayCommand c = simple(K::AdResult);
            std::uniform_int_distribution<int> pick(0, 2);
            c.ad = static_cast<AdResult>(pick(rng_));
            return c;
        }
        // Takes everything from 0.982 upwards, so each draw ends in some command.
        ReplayCommand c = simple(K::Rating);
        std::uniform_int_distribution<int> pick(0, 3);
        c.rating = static_cast<RatingAnswer>(pick(rng_));
        return c;
    }

private:
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }

    // Hands out a stored plan one command at a time, with chaos in between. A new plan is made
    // when the old one is used up, when the scene has changed and its positions mean nothing any
    // more, or one time in a hundred so that a plan spoiled by chaos is dropped.
    ReplayCommand purposeful(GameSession& s) {
        const std::string scene = s.sceneName();
        if (plan_.empty() || scene != planScene_ || unit() < 0.01) {
            std::vector<ReplayCommand> p = player_.plan(s);
            plan_.assign(p.begin(), p.end());
            planScene_ = scene;
        }
        ReplayCommand c = plan_.front();
        plan_.erase(plan_.begin());
        return c;
    }

    // About 65 percent of the points fall anywhere on the screen, 25 percent near a visible node
    // and 10 percent use extreme coordinates. The result is not clamped here; touch() and tapAt()
    // do that.
    Vec2 chaosPoint(GameSession& s) {
        double r = unit();
        if (r < 0.65) {
            return {static_cast<float>(unit() * 768), static_cast<float>(unit() * 1024)};
        }
        if (r < 0.9) {
            // Near something the player can see: buttons, tools, stickers, list entries.
            std::vector<Node*> nodes = onScreen(s, "");
            // The spread of 15 makes most touches hit the node or its edge. With nothing visible,
            // the middle of the screen is used.
            if (!nodes.empty()) {
                std::uniform_int_distribution<std::size_t> pick(0, nodes.size() - 1);
                Vec2 c = centreOf(nodes[pick(rng_)]);
                std::normal_distribution<float> jitter(0.0f, 15.0f);
                return {c.x + jitter(rng_), c.y + jitter(rng_)};
            }
            return {384, 512};
        }
        // Far outside the screen, as far as a script can say.
        static const float far[] = {-1.0f, -50.0f, 769.0f, 1025.0f, -1e4f, 5e4f, -static_cast<float>(kMaxCoordinate),
                                    static_cast<float>(kMaxCoordinate)};
        std::uniform_int_distribution<std::size_t> pick(0, std::size(far) - 1);
        // Starts from a point on the screen and replaces x or y with an extreme value; the last
        // draw sets x once more in 30 percent of cases, so about 15 percent of these points have
        // both coordinates replaced.
        Vec2 p{static_cast<float>(unit() * 768), static_cast<float>(unit() * 1024)};
        if (unit() < 0.5) p.x = far[pick(rng_)];
        else p.y = far[pick(rng_)];
        if (unit() < 0.3) p.x = far[pick(rng_)];
        return p;
    }

    // The phase ignores what came before, so moves and ends without a beginning are produced, as
    // are second beginnings. Shares are 35, 40 and 25 percent for began, moved and ended. A
    // single-finger beginning becomes a full tap three times in ten.
    ReplayCommand chaosTouch(GameSession& s) {
        double r = unit();
        TouchPhase phase = r < 0.35 ? TouchPhase::Began : r < 0.75 ? TouchPhase::Moved : TouchPhase::Ended;
        double f = unit();
        int fingers = f < 0.7 ? 1 : f < 0.85 ? 2 : f < 0.93 ? 3 : 4;
        if (phase == TouchPhase::Began && fingers == 1 && unit() < 0.3) return tapAt(chaosPoint(s));
        std::vector<Vec2> points;
        for (int i = 0; i < fingers; ++i) points.push_back(chaosPoint(s));
        return touch(phase, std::move(points));
    }

    std::mt19937_64 rng_;
    bool calm_ = true;
    Player player_;
    // Commands still to be handed out by purposeful(), next one first; planScene_ names the scene
    // they were planned in.
    std::vector<ReplayCommand> plan_;
    std::string planScene_;
};

bool leakCheckFails() {
#ifdef VELTROMA_RELIAB_LSAN
    // The recoverable form returns a result instead of ending the process, so the child can still
    // send its own failure line to the parent.
    return __lsan_do_recoverable_leak_check() != 0;
#else
    // Without the leak checker nothing is found here, and the count of live nodes is the remaining
    // leak test.
    return false;
#endif
}

// The storm itself, in the child: every event is written to `fd` before it is delivered, so the
// parent holds the whole event list even when the child dies on it.
[[noreturn]] void stormChild(const StormOptions& o, int fd) {
    // Taken before the session exists. The inner block below ends the session, so the same count
    // afterwards shows whether it released all its nodes.
    const std::size_t nodesBefore = Node::liveCount();
    std::string stats;
    {
        GameSession s(sessionOptions(o.seed, o.assetsDir));
        relaxStore();
        Checker check{{}, &o.extraCheck};
        StormGenerator gen(o.seed);
        s.launch();
        std::map<std::string, int> entered;
        std::string last;
        int stickersMax = 0;
        // Checks the state right after launch; if that already fails, the loop is not entered and
        // the event list stays empty.
        std::string bad = check(s);
        for (std::size_t i = 0; i < o.events && bad.empty(); ++i) {
            ReplayCommand c = gen.next(s);
            writeAll(fd, formatCommand(c) + "\n");
            run(s, c);
            bad = check(s);
            const std::string name = s.sceneName();
            // Counts a scene when it differs from the one after the previous event, so staying in
            // a scene adds nothing and coming back adds one.
            if (name != last) {
                ++entered[name];
                last = name;
            }
            stickersMax = std::max(stickersMax, stickersShown());
        }
        if (!bad.empty()) {
            // Report lines begin with # because they share the pipe with the events, and the
            // parent gives the whole output to the script parser. The line has to be written
            // before _exit, which runs no destructors and leaves the session as it is.
            writeAll(fd, "#fail " + bad + "\n");
            ::_exit(3);
        }
        // Gathered while the session still exists but sent only after both leak tests have passed,
        // so a failed storm has no statistics.
        std::ostringstream st;
        st << "#stats frames " << engine::stage().frame() << " stickers " << stickersMax << " scenes";
        for (const auto& [name, n] : entered) st << " " << name << "=" << n;
        stats = st.str() + "\n";
    }
    // The session is gone: every node it made is gone with it.
    if (Node::liveCount() != nodesBefore) {
        writeAll(fd, "#fail leak: " + std::to_string(Node::liveCount() - nodesBefore) +
                         " nodes still alive after the session ended\n");
        ::_exit(3);
    }
    if (leakCheckFails()) {
        writeAll(fd, "#fail leak: the leak checker found unreachable memory (see its report above)\n");
        ::_exit(3);
    }
    writeAll(fd, stats);
    ::_exit(0);
}

struct ChildOutcome {
    std::string output;
    std::string failure;   // "" when the child ended well
};

// The child dies without unwinding (_exit, abort, a crash), so its session cannot remove the data
// folder it made: the child makes its temporary files in a folder of its own that the parent removes.
ChildOutcome inChild(const std::function<void(int)>& body) {
    // Runs body in a forked process and turns its end into text. Failures to set this up begin
    // with "harness", which keeps them apart from failures of the game.
    ChildOutcome out;
    std::string tmp = (std::filesystem::temp_directory_path() / "veltroma-child-XXXXXX").string();
    if (!::mkdtemp(tmp.data())) {
        out.failure = "harness: mkdtemp failed";
        return out;
    }
    // Removes the folder on every return from here on. The error_code form of remove_all does not
    // throw, which matters in a destructor. The child leaves through _exit and so does not remove
    // it early.
    struct RemoveAfter {
        std::string dir;
        ~RemoveAfter() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } removeAfter{tmp};
    int fds[2];
    if (::pipe(fds) != 0) {
        out.failure = "harness: pipe failed";
        return out;
    }
    // Text still in stdio buffers would be copied into the child by fork and could then be printed
    // twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        out.failure = "harness: fork failed";
        return out;
    }
    // The child closes the read end and points TMPDIR at its own folder, which the standard
    // temporary path follows. This changes the child's environment only.
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    // Reading comes before waiting: a pipe holds a limited amount, so a child with a long event
    // list would block on its write while the parent waited for it to end.
    out.output = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An explicit failure line takes precedence over the exit status, because it says more than
    // the status 3 that goes with it.
    std::size_t fail = out.output.rfind("#fail ");
    if (fail != std::string::npos) {
        std::size_t end = out.output.find('\n', fail);
        // The 6 is the length of "#fail ". In "#fail store: x" followed by a newline at index 14,
        // the text starts at 6 and is 8 characters long, "store: x". Without a newline the rest of
        // the output is taken.
        out.failure = out.output.substr(fail + 6, end == std::string::npos ? std::string::npos : end - fail - 6);
    } else if (WIFSIGNALED(status)) {
        // Covers a death in which the child could not report anything itself, so the signal is the
        // only evidence.
        out.failure = "crash: killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        out.failure = "crash: exit status " + std::to_string(WEXITSTATUS(status));
    }
    return out;
}

}  // namespace

// Replays in the calling process and stops at the first failure. failedAt receives the index of
// the event after which the check failed; it is left untouched when everything passes or when the
// launch itself already fails.
std::string replayAndCheck(const std::vector<ReplayCommand>& commands, uint64_t seed, const std::string& assetsDir,
                           const std::function<std::string(GameSession&)>& extraCheck, std::size_t* failedAt) {
    GameSession s(sessionOptions(seed, assetsDir));
    relaxStore();
    Checker check{{}, &extraCheck};
    s.launch();
    std::string bad = check(s);
    for (std::size_t i = 0; i < commands.size() && bad.empty(); ++i) {
        run(s, commands[i]);
        bad = check(s);
        if (!bad.empty() && failedAt) *failedAt = i;
    }
    return bad;
}

StormResult runStorm(const StormOptions& o) {
    StormResult result;
    ChildOutcome storm = inChild([&](int fd) { stormChild(o, fd); });

    ReplayScript script;
    ReplayParseError error;
    // Every event was written by formatCommand, so text that does not parse is a fault of the
    // harness. It is reported as such, and no shrinking is attempted.
    if (!parseReplayScript(storm.output, script, error)) {
        result.failed = true;
        result.failure = "harness: the storm's own event list does not parse: " + error.text();
        return result;
    }
    result.eventsRun = script.commands.size();
    std::istringstream lines(storm.output);
    // The statistics line holds words and values in turn, for example "#stats frames 5000 stickers
    // 3 scenes Main_Screen=2". The word "scenes" matches no branch, and names are split from their
    // counts at the equals sign.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#stats ", 0) != 0) continue;
        std::istringstream in(line.substr(7));
        std::string word;
        while (in >> word) {
            if (word == "frames") in >> result.frames;
            else if (word == "stickers") in >> result.stickersMax;
            else if (std::size_t eq = word.find('='); eq != std::string::npos)
                result.scenesEntered[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
        }
    }
    if (storm.failure.empty()) return result;

    result.failed = true;
    result.failure = storm.failure;
    // Shrinking has to keep the kind of failure, or removing events could drift to an unrelated
    // one. The details may change: two different "store" messages count as the same.
    const std::string kind = Invariants::kindOf(storm.failure);
    auto sameFailure = [&](const std::vector<ReplayCommand>& cmds) {
        // Each trial runs in its own process, so a crash ends only that trial and no global state
        // carries over to the next.
        ChildOutcome t = inChild([&](int fd) {
            std::string bad = replayAndCheck(cmds, o.seed, o.assetsDir, o.extraCheck);
            if (!bad.empty()) writeAll(fd, "#fail " + bad + "\n");
            ::_exit(0);
        });
        return !t.failure.empty() && Invariants::kindOf(t.failure) == kind;
    };
    result.reproducer = shrink(script.commands, sameFailure, o.maxShrinkTrials, o.maxShrinkSeconds, &result.shrinkTrials);
    result.reproducerScript = formatScript(result.reproducer);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Shrinking

namespace {

// The frames a command lets pass when it is replayed (a tap is a press and a release, a frame each).
int framesOf(const ReplayCommand& c) {
    switch (c.kind) {
        case ReplayCommand::Kind::Wait:
            // Rounds to the nearest frame because the division of two fractions may come out just
            // below a whole number; truncation would then lose a frame.
            return c.seconds > 0 ? static_cast<int>(std::llround(c.seconds / engine::HeadlessDriver::kStep)) : 0;
        case ReplayCommand::Kind::Tap: return 2;
        case ReplayCommand::Kind::AdResult:
        case ReplayCommand::Kind::Dump:
        case ReplayCommand::Kind::Screenshot: return 0;
        default: return 1;
    }
}

}  // namespace

// Returns a shorter list for which fails still holds, assuming it holds for the input, which is
// not tested here. Each stage keeps a candidate only after it has failed, so stopping at any time
// leaves a usable result.
std::vector<ReplayCommand> shrink(std::vector<ReplayCommand> input,
                                  const std::function<bool(const std::vector<ReplayCommand>&)>& fails, int maxTrials,
                                  double maxSeconds, int* trials) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int used = 0;
    // Asked before each trial, so a trial that has begun is allowed to finish and the time limit
    // can be passed by the length of one trial.
    auto budgetLeft = [&] {
        return used < maxTrials && std::chrono::duration<double>(Clock::now() - start).count() < maxSeconds;
    };
    std::size_t n = 2;
    while (input.size() >= 2 && budgetLeft()) {
        // Rounded up so that n chunks cover the whole list: 10 events in 4 parts give chunks of 3,
        // 3, 3 and 1.
        const std::size_t chunk = (input.size() + n - 1) / n;
        bool reduced = false;
        // Drop one chunk at a time; after a success the list is shorter to replay and the
        // granularity coarser again.
        for (std::size_t i = 0; i < n && budgetLeft(); ++i) {
            std::size_t from = i * chunk;
            // Rounding up can use the events before all n chunks are needed: 6 events in 5 parts
            // give chunks of 2, and the fourth would start at 6.
            if (from >= input.size()) break;
            std::size_t to = std::min(input.size(), from + chunk);
            std::vector<ReplayCommand> candidate;
            candidate.reserve(input.size() - (to - from));
            candidate.insert(candidate.end(), input.begin(), input.begin() + static_cast<long>(from));
            candidate.insert(candidate.end(), input.begin() + static_cast<long>(to), input.end());
            ++used;
            if (fails(candidate)) {
                input = std::move(candidate);
                // One chunk fewer keeps the chunk size about the same for the shortened list. At
                // least two are kept, since a single chunk would be the whole list.
                n = std::max<std::size_t>(n - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            // With as many chunks as events, each single event has been tried and none could go,
            // so finer steps are impossible. Otherwise the number of chunks doubles, up to one per
            // event.
            if (n >= input.size()) break;
            n = std::min(input.size(), n * 2);
        }
    }
    // An event that is only there for the time it takes (a stray touch while the splash runs) becomes
    // a wait of its frames, and each run of waits one wait, so the script reads as what matters.
    for (std::size_t i = 0; i < input.size() && budgetLeft(); ++i) {
        // Waits have nothing to gain, and a command that takes no frames would become a wait of
        // zero. The others are replaced by a wait of equal length, so that later events keep their
        // timing.
        if (input[i].kind == ReplayCommand::Kind::Wait || framesOf(input[i]) == 0) continue;
        std::vector<ReplayCommand> candidate = input;
        candidate[i] = waitFrames(framesOf(input[i]));
        ++used;
        if (fails(candidate)) input = std::move(candidate);
    }
    if (budgetLeft()) {
        std::vector<ReplayCommand> merged;
        for (const ReplayCommand& c : input) {
            if (c.kind == ReplayCommand::Kind::Wait && !merged.empty() && merged.back().kind == ReplayCommand::Kind::Wait) {
                // Adds in whole frames and not in seconds, so waits of 6 and 15 frames become one
                // of 21 without rounding errors piling up.
                merged.back() = waitFrames(framesOf(merged.back()) + framesOf(c));
            } else {
                merged.push_back(c);
            }
        }
        ++used;
        // The merged list is tested as a whole and is accepted or dropped as a whole; if nothing
        // was merged, fails is not called.
        if (merged.size() < input.size() && fails(merged)) input = std::move(merged);
    }
    // Delta debugging stops at a list from which no single event can go; a detour that needs two
    // events to undo it (a tap into another scene and the back key out again) can still go as a
    // range. Short lists try every range, longest first.
    for (bool found = true; found && input.size() >= 2 && input.size() <= 60 && budgetLeft();) {
        found = false;
        // Starts at one less than the size, so the empty list is not tried, and goes down to
        // single events. A success ends both loops, and the search begins again with the shorter
        // list. A list of 60 has 1829 such ranges, which is why longer ones are left out.
        for (std::size_t len = input.size() - 1; len >= 1 && !found && budgetLeft(); --len) {
            for (std::size_t from = 0; from + len <= input.size() && !found && budgetLeft(); ++from) {
                std::vector<ReplayCommand> candidate(input.begin(), input.begin() + static_cast<long>(from));
                candidate.insert(candidate.end(), input.begin() + static_cast<long>(from + len), input.end());
                ++used;
                if (fails(candidate)) {
                    input = std::move(candidate);
                    found = true;
                }
            }
        }
    }
    if (trials) *trials = used;
    return input;
}

}  // namespace reliability
