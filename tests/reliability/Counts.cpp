// Counts.cpp - what the engine holds (nodes, listeners, scheduled entries) and the process's memory.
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

// Walks depth first and adds to `c` without resetting it, so several trees can be summed into one
// result. A null node adds nothing, which lets the caller pass a scene or overlay that may not be
// there.
void countTree(Node* n, EngineCounts& c) {
    if (!n) return;
    ++c.treeNodes;
    c.actions += static_cast<std::size_t>(n->getNumberOfRunningActions());
    // A cancelled timer can still sit in the node's list, so the list's size would count too many.
    for (const Node::Timer& t : n->timers())
        if (!t.cancelled) ++c.timers;
    // A fade's two scenes are reached through its accessors; were they among its children as well,
    // they would be counted twice.
    if (auto* fade = dynamic_cast<engine::TransitionFade*>(n)) {
        countTree(fade->outgoing(), c);
        countTree(fade->incoming(), c);
    }
    for (Node* child : n->getChildren()) countTree(child, c);
}

}  // namespace

// `nodes` counts live nodes wherever they are held, `treeNodes` just those reached from the
// running scene and the overlay, so a node kept outside both raises only the first.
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

// The first two fields of statm are page counts, hence the multiplication: 2500 resident pages of
// 4096 bytes give 10240000. Returns 0 if they cannot be read.
std::size_t residentBytes() {
    std::ifstream in("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    if (!(in >> total >> resident)) return 0;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Only a looping effect is remembered; a one-shot gets an id too, but counts as not playing from
// the start.
unsigned SilentAudioBackend::playEffect(const std::string&, bool loop, float, float, float) {
    unsigned id = next_++;
    if (loop) looping_.push_back(id);
    return id;
}

// An id that is not in the list, such as a one-shot's, changes nothing.
void SilentAudioBackend::stopEffect(unsigned id) {
    looping_.erase(std::remove(looping_.begin(), looping_.end(), id), looping_.end());
}

bool SilentAudioBackend::isEffectPlaying(unsigned id) const {
    return std::find(looping_.begin(), looping_.end(), id) != looping_.end();
}

}  // namespace reliability_test
