// Player.cpp - a player that plays the game through, scene by scene.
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

// Walks from the node up to the root, because a node whose own flag is set is still hidden when
// any ancestor is hidden.
bool visibleInTree(const Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The local box starts at (0, 0), not at the anchor point, and the node-to-world transform carries
// it into the coordinates that touches use.
engine::Rect worldBox(const Node* n) {
    engine::Size size = n->getContentSize();
    return n->getNodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
}

}  // namespace

Vec2 centreOf(const Node* n) {
    engine::Rect r = worldBox(n);
    return {r.midX(), r.midY()};
}

namespace {

// Depth first, parents before children. A node that is not wanted is still searched below, so
// matches are found at any depth.
void collect(Node* n, const std::function<bool(Node*)>& want, std::vector<Node*>& out) {
    if (want(n)) out.push_back(n);
    for (Node* c : n->getChildren()) collect(c, want, out);
}

}  // namespace

// The name test is "starts with", so "sticker" also finds "sticker_panel" and "" finds every name.
// Only the centre of the box has to be on the 768 x 1024 screen: a half-hidden node counts as long
// as a tap at its centre would land on screen.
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

namespace {

// Ready means exactly one running action. A visible button with none is not ready, and
// planPlayArea3 reads that state as the dryer still having to be pressed.
bool nextReady(engine::Sprite* next) {
    return next && next->isVisible() && next->getNumberOfRunningActions() == 1;
}

}  // namespace

// Plans the next few commands from the current state. A stopped animation and a fade are handled
// before any scene, and a node that is not found falls through to a wait. The list is never empty,
// which playThrough needs: an empty plan would loop there without using up its command limit.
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

// Plans one whole tool gesture from press to release, with positions taken now, before any of it
// runs. An idle tool with tag 1 is the one to use; if several qualify, the highest number wins.
std::vector<ReplayCommand> Player::planPlayArea1(GameSession& s) {
    auto* l = dynamic_cast<PlayArea_1*>(s.layer());
    if (!l) return {waitFrames(15)};
    if (nextReady(l->next_button)) return {tapAt(centreOf(l->next_button)), waitFrames(10)};
    auto world = [&](Vec2 p) { return l->convertToWorldSpace(p); };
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
        // Visits the cut points from the current stage down to 2, with 63 frames between them for
        // the stage to change. From stage 5 that is moves to points 5, 4, 3 and 2 with three
        // waits; below stage 2 there is no move and the tool is released where it was picked up.
        for (int stage = std::min(l->nailStage(), 5); stage >= 2; --stage) {
            last = world(l->cut_points[stage]);
            out.push_back(touch(TouchPhase::Moved, {last}));
            if (stage > 2) out.push_back(waitFrames(63));
        }
        out.push_back(touch(TouchPhase::Ended, {last}));
        out.push_back(waitFrames(96));
    } else {
        Vec2 glow = l->glow->getPosition();
        // Rubs in place with 52 moves, shifting x by 0 and 3 in turn so that consecutive points
        // differ. For tool 2 the touch is set back by spray_offset, so that the point plus the
        // offset falls on the glow.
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
    if (swatches.empty()) return {waitFrames(15)};
    std::uniform_int_distribution<std::size_t> pick(0, swatches.size() - 1);
    return {tapAt(centreOf(swatches[pick(rng_)])), waitFrames(125)};
}

std::vector<ReplayCommand> Player::planPlayArea3(GameSession& s) {
    auto* l = dynamic_cast<PlayArea_3*>(s.layer());
    if (!l) return {waitFrames(15)};
    if (nextReady(l->next_button)) return {tapAt(centreOf(l->next_button)), waitFrames(10)};
    if (l->next_button && l->next_button->getNumberOfRunningActions() == 0 && l->dryer_button &&
        l->dryer_button->getNumberOfRunningActions() == 0)
        return {tapAt(centreOf(l->dryer_button)), waitFrames(30)};
    return {waitFrames(30)};
}

std::vector<ReplayCommand> Player::planPlayArea4(GameSession& s) {
    Node* next = s.find("next_button");
    auto* nextSprite = dynamic_cast<engine::Sprite*>(next);
    std::uniform_int_distribution<int> coin(0, 2);
    // The coin is 0, 1 or 2, so a ready next button is pressed two times in three; otherwise one
    // more item is tried. It is drawn only when the button is ready, which affects the random
    // sequence that follows.
    if (nextReady(nextSprite) && coin(rng_) != 0) return {tapAt(centreOf(next)), waitFrames(10)};
    std::vector<Node*> items = onScreen(s, "item_thumbs[");
    if (items.empty()) return {waitFrames(15)};
    std::uniform_int_distribution<std::size_t> pick(0, items.size() - 1);
    std::vector<ReplayCommand> out{tapAt(centreOf(items[pick(rng_)])), waitFrames(3)};
    // Now and then pick a sticker up and drag it over the nail.
    std::vector<Node*> stickers = onScreen(s, "sticker");
    // The prefix search also returns other nodes whose names begin with "sticker", such as the
    // panel, and dragging those is not wanted here.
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

// Plays until the game is back at level selection after having reached PlayArea_4, and returns ""
// or the reason it stopped. The check runs after each command. scenesSeen gets a name at each
// change, so a scene visited twice is listed twice.
std::string playThrough(GameSession& s, Player& player, const std::function<std::string()>& check, int maxCommands,
                        std::vector<std::string>* scenesSeen) {
    bool decorated = false;
    std::string last;
    int commands = 0;
    // The decorated flag is needed because a play-through may begin at Level_Screen, where the
    // loop would otherwise end before its first command. No fade may be running and no scene
    // change pending.
    auto settledAtLevel = [&] {
        return decorated && s.sceneName() == "Level_Screen" && !s.inFade() &&
               !engine::stage().scenes().hasPendingReplacement();
    };
    while (!settledAtLevel()) {
        for (const ReplayCommand& c : player.plan(s)) {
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
            // Drops the rest of the plan, which was made for the scene just left and could tap a
            // thumbnail and start another round.
            if (settledAtLevel()) break;
        }
    }
    return "";
}

}  // namespace reliability_test
