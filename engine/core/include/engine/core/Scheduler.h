// Scheduler.h - the stage's part that steps time: the running nodes with actions, one-shot timers
// and per-frame updates, each listed while it has any, and stepped once per frame in that order.
//
// Nodes list themselves (Node::runAction, scheduleOnce, scheduleUpdate, onEnter). Callbacks may add
// nodes to a list while it is walked: they are appended and reached in the same walk. A node that
// leaves the running tree keeps its entries until the end of the frame, so that it cannot die in
// the middle of a walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"

namespace engine {

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Lists a running node in the lists it belongs in now and is not in yet.
    void add(Node* node);
    // A listed node left the running tree: its entries go at the end of the frame.
    void nodeLeft() { exitsPending_ = true; }
    // The first step that advances a timer scheduled now. Timers scheduled before a step or in its
    // input phase count that step's time; ones scheduled later in a step (from a timer, an action's
    // call step) start counting at the next step.
    uint64_t firstStepForNewTimer() const { return countsThisStep_ ? step_ : step_ + 1; }
    // Entries in the lists of nodes with actions, timers or updates (inspection).
    std::size_t activeNodeCount() const { return actions_.size() + timers_.size() + updates_.size(); }

    // ---- the stage's frame
    // Step number `step` begins: timers scheduled from now until stepTime() count it.
    void beginStep(uint64_t step);
    // Runs the due timers, then the actions, then the updates, by `dt` seconds.
    void stepTime(float dt);
    // The end of the frame: entries of nodes that left the running tree go.
    void endStep();
    // Forgets every entry.
    void shutdown();

private:
    // The one walk of a list: calls step(node, index) on every entry (entries appended meanwhile
    // included), keeps in order those for which keep(node) holds, and retires the others with their
    // `flag` cleared.
    template <class Step, class Keep>
    void walk(std::vector<RefPtr<Node>>& list, bool Node::Listing::*flag, Step step, Keep keep);

    std::vector<RefPtr<Node>> actions_;    // running nodes with actions
    std::vector<RefPtr<Node>> timers_;     // running nodes with timers
    std::vector<RefPtr<Node>> updates_;    // running nodes with per-frame updates
    std::vector<RefPtr<Node>> retiring_;   // entries dropped this frame, released at its end
    uint64_t step_ = 0;
    bool countsThisStep_ = false;
    bool exitsPending_ = false;
};

}  // namespace engine
