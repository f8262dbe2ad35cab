// EventDispatcher.cpp - touches and keys to listeners, topmost node first.
//
// Order: the trees are walked in drawing order (local z, then insertion; children with negative z
// before their parent); listeners are asked in the reverse of that order. Within one node,
// one-by-one listeners come first, then all-at-once ones, each kind in registration order.
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace engine {

// Keeps the registered listeners and passes touches and keys to them. Each dispatch ranks the
// nodes of the given trees, sorts the listeners by that rank into a list of its own, and walks it
// until the event is stopped or, for touches, none remain. One-by-one listeners claim a touch id
// when they accept its start and hear the later phases only while they hold that claim. Handlers
// may add, remove or disable listeners during a dispatch, so the walks use retained copies and
// check each listener again before calling it.
EventDispatcher::~EventDispatcher() { removeAll(); }

// The dispatcher holds a reference to the listener until it is removed. The node's count has to
// match its entries in listeners_, because the drawing order walk ranks only nodes whose count is
// above zero.
void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) return;
    if (listener->isRegistered()) {
        ENGINE_WARN("event listener registered twice; the second registration is ignored");
        return;
    }
    listener->setNode(node);
    listener->setRegistered(true);
    listeners_.emplace_back(listener);
    ++node->listeners_;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const RefPtr<EventListener>& l) { return l.get() == listener; });
    if (it == listeners_.end()) return;
    // Erasing may drop the last reference, and the listener is still used below.
    RefPtr<EventListener> keep = *it;
    listeners_.erase(it);
    if (Node* n = listener->node())
        if (n->listeners_ > 0) --n->listeners_;
    listener->setRegistered(false);
    listener->setNode(nullptr);
}

void EventDispatcher::removeEventListenersForNode(Node* node) {
    if (!node) return;
    std::vector<RefPtr<EventListener>> gone;
    // A stable partition keeps the remaining listeners in registration order, which is the last
    // tie-break in orderedFor.
    auto it = std::stable_partition(listeners_.begin(), listeners_.end(),
                                    [&](const RefPtr<EventListener>& l) { return l->node() != node; });
    // The removed references move to a local list, so listeners are released only on return, when
    // the list, the node's count and their own state already agree.
    gone.assign(std::make_move_iterator(it), std::make_move_iterator(listeners_.end()));
    listeners_.erase(it, listeners_.end());
    node->listeners_ = 0;
    for (auto& l : gone) {
        l->setRegistered(false);
        l->setNode(nullptr);
    }
}

void EventDispatcher::removeAll() {
    std::vector<RefPtr<EventListener>> gone;
    // Empties the member list before the listeners are detached and released.
    gone.swap(listeners_);
    for (auto& l : gone) {
        if (Node* n = l->node()) n->listeners_ = 0;
        l->setRegistered(false);
        l->setNode(nullptr);
    }
}

std::vector<EventListener*> EventDispatcher::listenersForNode(Node* node) const {
    std::vector<EventListener*> out;
    for (const auto& l : listeners_)
        if (l->node() == node) out.push_back(l.get());
    return out;
}

namespace {

// Numbers the nodes that carry listeners in drawing order.
void numberInDrawOrder(Node* node, std::unordered_map<const Node*, std::size_t>& rank, std::size_t& next) {
    const std::vector<Node*>& kids = node->sortedChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) numberInDrawOrder(kids[i], rank, next);
    // The node comes after its negative children and before the rest. With a child N at z -1 and a
    // child C at z 0, all with listeners, N gets 0, the node 1 and C 2; listeners are then asked
    // in the order C, node, N.
    if (node->listenerCount() > 0) rank[node] = next++;
    for (; i < kids.size(); ++i) numberInDrawOrder(kids[i], rank, next);
}

// Keyboard listeners share rank 0 with one-by-one ones; that does not matter, since touch and key
// dispatch each skip the other's kind.
int kindRank(const EventListener& l) { return l.type() == EventListener::Type::TouchAllAtOnce ? 1 : 0; }

}  // namespace

std::vector<RefPtr<EventListener>> EventDispatcher::orderedFor(const std::vector<Node*>& roots) const {
    std::vector<RefPtr<EventListener>> out;
    if (listeners_.empty()) return out;
    std::unordered_map<const Node*, std::size_t> rank;
    std::size_t next = 0;
    for (Node* r : roots)
        if (r) numberInDrawOrder(r, rank, next);
    struct Entry {
        std::size_t rank;
        int kind;
        std::size_t reg;
        EventListener* l;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        EventListener* l = listeners_[i].get();
        auto it = rank.find(l->node());
        // A listener whose node is in none of the given trees is left out.
        if (it == rank.end()) continue;
        entries.push_back({it->second, kindRank(*l), i, l});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.rank != b.rank) return a.rank > b.rank;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.reg < b.reg;
    });
    out.reserve(entries.size());
    // Each entry takes a reference, so a listener removed by a handler stays alive until the
    // dispatch ends.
    for (const Entry& e : entries) out.emplace_back(e.l);
    return out;
}

// The references end with the temporary list, so the returned pointers are good only while
// something else, such as the registration, holds the listeners.
std::vector<EventListener*> EventDispatcher::orderedFor(Node* root) const {
    std::vector<EventListener*> out;
    for (auto& l : orderedFor(std::vector<Node*>{root})) out.push_back(l.get());
    return out;
}

void EventDispatcher::dispatchTouches(Node* root, TouchPhase phase, const std::vector<Touch*>& touches) {
    dispatchTouches(std::vector<Node*>{root}, phase, touches);
}

void EventDispatcher::dispatchKey(Node* root, KeyCode key, bool pressed) {
    dispatchKey(std::vector<Node*>{root}, key, pressed);
}

namespace {

// Asked right before handlers are called, because an earlier handler may have removed or disabled
// the listener or stopped its node.
bool live(const EventListener& l) {
    return l.isRegistered() && l.isEnabled() && l.node() && l.node()->isRunning();
}

bool hasClaim(const EventListenerTouchOneByOne& l, int id) {
    return std::find(l.claimed.begin(), l.claimed.end(), id) != l.claimed.end();
}

void dropClaim(EventListenerTouchOneByOne& l, int id) {
    l.claimed.erase(std::remove(l.claimed.begin(), l.claimed.end(), id), l.claimed.end());
}

}  // namespace

void EventDispatcher::dispatchTouches(const std::vector<Node*>& roots, TouchPhase phase,
                                      const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    // A new touch with an id starts afresh: a listener still holding that id from before (its end
    // was lost) hears the old touch cancelled first, so a held button lets go instead of waiting for
    // an end that will never come.
    if (phase == TouchPhase::Began) {
        // A copy, since a cancel handler may change listeners_ during the loop.
        const std::vector<RefPtr<EventListener>> all = listeners_;
        for (const RefPtr<EventListener>& lp : all) {
            if (lp->type() != EventListener::Type::TouchOneByOne) continue;
            auto& l = static_cast<EventListenerTouchOneByOne&>(*lp);
            for (Touch* t : touches) {
                if (!hasClaim(l, t->getId())) continue;
                // The claim goes even if the listener is off and hears nothing; otherwise it would
                // pass for a claim on the new touch.
                dropClaim(l, t->getId());
                // An event of its own, so stopping it does not stop the new touch.
                Event cancelled;
                if (live(l) && l.onTouchCancelled) l.onTouchCancelled(t, &cancelled);
            }
        }
    }
    const std::vector<RefPtr<EventListener>> order = orderedFor(roots);
    // Swallowed touches leave this list. If touches 1 and 2 begin and a button takes and swallows
    // 1, the listeners after it are offered only 2.
    std::vector<Touch*> remaining = touches;
    Event event;
    for (const RefPtr<EventListener>& lp : order) {
        if (remaining.empty()) break;
        if (!live(*lp)) continue;
        if (lp->type() == EventListener::Type::TouchOneByOne) {
            auto& l = static_cast<EventListenerTouchOneByOne&>(*lp);
            // Iterates over a copy because swallowing erases from remaining.
            const std::vector<Touch*> mine = remaining;
            for (Touch* t : mine) {
                if (!live(l)) break;
                bool takes = false;
                if (phase == TouchPhase::Began) {
                    // Without a began handler, or when it returns false, no claim is made and the
                    // later phases of this touch pass the listener by.
                    if (l.onTouchBegan && l.onTouchBegan(t, &event)) {
                        takes = true;
                        if (!hasClaim(l, t->getId())) l.claimed.push_back(t->getId());
                    }
                } else if (hasClaim(l, t->getId())) {
                    takes = true;
                    if (phase == TouchPhase::Moved) {
                        if (l.onTouchMoved) l.onTouchMoved(t, &event);
                    } else {
                        // Dropped before the handler runs, so a dispatch started from inside it no
                        // longer finds the claim.
                        dropClaim(l, t->getId());
                        if (phase == TouchPhase::Ended) {
                            if (l.onTouchEnded) l.onTouchEnded(t, &event);
                        } else if (l.onTouchCancelled) {
                            l.onTouchCancelled(t, &event);
                        }
                    }
                }
                // Applies to every phase: a claimed touch that moves or ends is also kept from
                // later listeners.
                if (takes && l.isSwallowTouches())
                    remaining.erase(std::remove(remaining.begin(), remaining.end(), t), remaining.end());
                if (event.isStopped()) break;
            }
        } else if (lp->type() == EventListener::Type::TouchAllAtOnce) {
            auto& l = static_cast<EventListenerTouchAllAtOnce&>(*lp);
            const EventListenerTouchAllAtOnce::Handler* h = nullptr;
            switch (phase) {
                case TouchPhase::Began: h = &l.onTouchesBegan; break;
                case TouchPhase::Moved: h = &l.onTouchesMoved; break;
                case TouchPhase::Ended: h = &l.onTouchesEnded; break;
                case TouchPhase::Cancelled: h = &l.onTouchesCancelled; break;
            }
            if (h && *h) {
                const std::vector<Touch*> copy = remaining;
                (*h)(copy, &event);
            }
        }
        if (event.isStopped()) break;
    }
    // A touch that ended is over for everybody, including listeners that were off meanwhile.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (auto& l : listeners_)
            if (l->type() == EventListener::Type::TouchOneByOne)
                for (Touch* t : touches) dropClaim(static_cast<EventListenerTouchOneByOne&>(*l), t->getId());
    }
}

// Keys have no claims and no swallowing: press and release each go to every live keyboard listener
// in order until one stops the event.
void EventDispatcher::dispatchKey(const std::vector<Node*>& roots, KeyCode key, bool pressed) {
    const std::vector<RefPtr<EventListener>> order = orderedFor(roots);
    Event event;
    for (const RefPtr<EventListener>& lp : order) {
        if (lp->type() != EventListener::Type::Keyboard || !live(*lp)) continue;
        auto& l = static_cast<EventListenerKeyboard&>(*lp);
        if (pressed) {
            if (l.onKeyPressed) l.onKeyPressed(key, &event);
        } else if (l.onKeyReleased) {
            l.onKeyReleased(key, &event);
        }
        if (event.isStopped()) break;
    }
}

}  // namespace engine
