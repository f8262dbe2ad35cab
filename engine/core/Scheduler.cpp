// Scheduler.cpp - the lists of nodes with actions, timers and updates, and their stepping.
#include "engine/core/Scheduler.h"

namespace engine {

namespace {

// Each predicate serves twice in stepTime(): it decides whether a node is stepped, and afterwards
// whether its entry stays in the list.
bool keepsActions(Node* n) { return n->isRunning() && n->hasActions(); }
bool keepsTimers(Node* n) { return n->isRunning() && n->hasTimers(); }
bool keepsUpdate(Node* n) { return n->isRunning() && n->isUpdateScheduled(); }

}  // namespace

// May be called repeatedly for one node: the listing flags record which lists already hold it, so
// it gets at most one entry in each. A node that is not running is ignored and has to be added
// again once it runs.
void Scheduler::add(Node* node) {
    if (!node || !node->isRunning()) return;
    Node::Listing& in = node->listing();
    if (!in.actions && node->hasActions()) {
        in.actions = true;
        actions_.emplace_back(node);
    }
    if (!in.timers && node->hasTimers()) {
        in.timers = true;
        timers_.emplace_back(node);
    }
    if (!in.updates && node->isUpdateScheduled()) {
        in.updates = true;
        updates_.emplace_back(node);
    }
}

// Steps and compacts in one pass: r reads, w marks the next slot to keep. If B is dropped from A,
// B, C, then C moves to slot 1 and the list shrinks to two. The size is read anew on each round,
// so entries that a step appends are visited in the same walk.
template <class Step, class Keep>
void Scheduler::walk(std::vector<RefPtr<Node>>& list, bool Node::Listing::*flag, Step step, Keep keep) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < list.size(); ++r) {
        Node* n = list[r].get();
        step(n, r);
        if (keep(n)) {
            if (w != r) list[w] = std::move(list[r]);
            ++w;
        } else {
            n->listing().*flag = false;
            // The reference moves to retiring_ instead of being dropped, so losing its entry
            // cannot destroy a node in the middle of a walk. endStep() lets go of it.
            retiring_.push_back(std::move(list[r]));
        }
    }
    list.resize(w);
}

void Scheduler::beginStep(uint64_t step) {
    step_ = step;
    countsThisStep_ = true;
}

void Scheduler::stepTime(float dt) {
    countsThisStep_ = false;
    const uint64_t now = step_;
    walk(timers_, &Node::Listing::timers,
         [&](Node* n, std::size_t) {
             // Tested again right before the step, because a callback of an earlier node may have
             // stopped this one or removed its timers.
             if (keepsTimers(n)) n->stepTimers(now, dt);
         },
         keepsTimers);
    walk(actions_, &Node::Listing::actions,
         [&](Node* n, std::size_t r) {
             // The nodes and their actions are scattered over the heap: fetch ahead.
             if (r + 16 < actions_.size()) {
                 const char* ahead = reinterpret_cast<const char*>(actions_[r + 16].get());
                 __builtin_prefetch(ahead);
                 __builtin_prefetch(ahead + 64);
             }
             // Half the distance of the fetch above: the node in slot 16 is requested at r = 0 and
             // asked for its actions at r = 8, when its own memory has had time to arrive.
             if (r + 8 < actions_.size()) actions_[r + 8]->prefetchActions();
             if (keepsActions(n)) n->stepActions(dt);
         },
         keepsActions);
    walk(updates_, &Node::Listing::updates,
         [&](Node* n, std::size_t) {
             if (keepsUpdate(n)) n->update(dt);
         },
         keepsUpdate);
}

void Scheduler::endStep() {
    countsThisStep_ = false;
    if (exitsPending_) {
        // The walks below step nothing; they only drop the entries of nodes that no longer
        // qualify.
        exitsPending_ = false;
        auto none = [](Node*, std::size_t) {};
        walk(actions_, &Node::Listing::actions, none, keepsActions);
        walk(timers_, &Node::Listing::timers, none, keepsTimers);
        walk(updates_, &Node::Listing::updates, none, keepsUpdate);
    }
    retiring_.clear();
}

void Scheduler::shutdown() {
    // Nodes can outlive the lists, so their flags are reset first; a stale flag would make add()
    // skip the node later.
    for (auto* list : {&actions_, &timers_, &updates_})
        for (auto& n : *list) n->listing() = Node::Listing{};
    actions_.clear();
    timers_.clear();
    updates_.clear();
    retiring_.clear();
    exitsPending_ = false;
    countsThisStep_ = false;
}

}  // namespace engine
