// Node.cpp - the scene-graph node.
//
// Sections: construction and tree; transform; actions; timers; lifecycle; inspection.
#include "engine/core/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/core/Action.h"
#include "engine/core/DrawList.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"

namespace engine {

namespace {
// Keeps a tree of reference-counted nodes, each with a transform, actions and timers, and walks it
// to fill a draw list. A parent holds one reference on each child and starts or stops it through
// onEnter and onExit as it joins or leaves a running tree. Only a running node registers with the
// scheduler; work added earlier waits for onEnter. Callbacks may change the node while it is being
// stepped, so removals during a step only mark or empty entries, and the lists are compacted
// afterwards. This counter goes up in the constructor and down in the destructor.
std::size_t g_liveNodes = 0;
constexpr std::size_t kPrefetchAhead = 16;
// Shared by all nodes and never reset, so each add or reorder gets a number higher than any before
// it.
unsigned long long g_arrival = 0;
// A timer whose remaining time is this close to 0 is due (float steps of 1/60 s add up unevenly).
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

std::size_t Node::liveCount() { return g_liveNodes; }

// ---------------------------------------------------------------- construction and tree

Node::Node() { ++g_liveNodes; }

// The children are moved out and lose their parent_ before they are released, so one that lives on
// through another reference does not point at a dead parent. onExit is not called from here.
Node::~Node() {
    --g_liveNodes;
    if (listeners_ > 0) engine::stage().dispatcher().removeEventListenersForNode(this);
    for (auto& a : actions_)
        if (a && !a->isDone()) a->stop();
    actions_.clear();
    timers_.clear();
    std::vector<Node*> kids;
    kids.swap(children_);
    for (Node* c : kids) {
        c->parent_ = nullptr;
        c->release();
    }
}

void Node::addChild(Node* child) {
    if (child) addChild(child, child->localZ_);
}

void Node::addChild(Node* child, int localZ) {
    if (!child || child == this) return;
    // Walks up from this node; finding child among the ancestors means the add would close a loop,
    // which upward walks such as getScene would never leave.
    for (Node* p = parent_; p; p = p->parent_) {
        if (p == child) {
            ENGINE_WARN("addChild: a node cannot become a child of its own descendant");
            return;
        }
    }
    if (child->parent_ == this) {   // added again: only its place in the drawing order changes
        reorderChild(child, localZ);
        return;
    }
    RefPtr<Node> keep(child);
    // Leaving a running parent calls the child's onExit, so moving a node this way drops its
    // actions and timers. keep holds it alive in between.
    if (child->parent_) child->removeFromParent();
    child->retain();
    children_.push_back(child);
    child->parent_ = this;
    child->localZ_ = localZ;
    child->arrival_ = ++g_arrival;
    sortDirty_ = true;
    if (running_ && !child->running_) child->onEnter();
}

void Node::addChild(Node* child, int localZ, int tag) {
    if (!child) return;
    // Set before the add, so the child's onEnter already sees its tag.
    child->tag_ = tag;
    addChild(child, localZ);
}

void Node::detachChild(Node* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    if (child->running_) child->onExit();
    // onExit may have changed the children: look again.
    it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    sortDirty_ = true;
    // The parent's reference goes to the pool: a node removed inside a callback stays alive until
    // the end of the frame, so the code that removed it may still touch it.
    child->autorelease();
}

void Node::removeChild(Node* child) {
    if (!child || child->parent_ != this) return;
    detachChild(child);
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

// Works on a copy because detachChild edits children_, and checks parent_ again because an onExit
// may already have moved a later child elsewhere.
void Node::removeAllChildren() {
    std::vector<Node*> kids = children_;
    for (Node* c : kids)
        if (c->parent_ == this) detachChild(c);
}

void Node::reorderChild(Node* child, int localZ) {
    if (!child || child->parent_ != this) return;
    child->localZ_ = localZ;
    // A fresh arrival number puts the child after its siblings of equal Z, even when localZ is
    // unchanged. setLocalZOrder returns early in that case and so keeps the place.
    child->arrival_ = ++g_arrival;
    sortDirty_ = true;
}

void Node::setLocalZOrder(int z) {
    if (z == localZ_) return;
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        localZ_ = z;
    }
}

Scene* Node::getScene() const {
    for (const Node* n = this; n; n = n->parent_)
        if (auto* s = dynamic_cast<const Scene*>(n)) return const_cast<Scene*>(s);
    return nullptr;
}

// Sorts only after a change and returns the cached list, so a caller must not alter the children
// while it walks the result. Children with Z 0, 0, -1 and arrivals 5, 6, 7 come out as 7, 5, 6.
// Arrivals are unique, so a sort that is not stable still gives a fixed order.
const std::vector<Node*>& Node::sortedChildren() const {
    if (sortDirty_) {
        sorted_.assign(children_.begin(), children_.end());
        std::sort(sorted_.begin(), sorted_.end(), [](const Node* a, const Node* b) {
            if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
            return a->arrival_ < b->arrival_;
        });
        sortDirty_ = false;
    }
    return sorted_;
}

// ---------------------------------------------------------------- transform

const AffineTransform& Node::getNodeToParentTransform() const {
    if (transformDirty_) {
        const float ax = anchor_.x * content_.width, ay = anchor_.y * content_.height;
        float a, b, c, d;
        if (rotation_ == 0.0f) {
            a = scaleX_; b = 0; c = 0; d = scaleY_;
        } else {
            // Clockwise on screen with y up: the mathematical angle is -rotation.
            const double r = static_cast<double>(rotation_) * M_PI / 180.0;
            // At 90 degrees and scale 1, cs is about 0 and sn is 1, so local (1, 0) maps to (0,
            // -1): the x axis turns downwards, which is clockwise.
            const float cs = static_cast<float>(std::cos(r)), sn = static_cast<float>(std::sin(r));
            a = cs * scaleX_;
            b = -sn * scaleX_;
            c = sn * scaleY_;
            d = cs * scaleY_;
        }
        // The offset makes the anchor land on position_. With content 100 x 50, anchor 0.5/0.5,
        // scale 2 and position (200, 100), ax = 50 and ay = 25, so the offset is (100, 50) and
        // local (50, 25) maps to (200, 100).
        toParent_ = {a, b, c, d, position_.x - (a * ax + c * ay), position_.y - (b * ax + d * ay)};
        transformDirty_ = false;
    }
    return toParent_;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect({0, 0, content_.width, content_.height});
}

// ---------------------------------------------------------------- actions

void Node::registerWithStage() {
    if (!running_) return;
    // Asks the scheduler only when there is work whose list does not have this node yet, so
    // repeated calls cost little.
    if ((!listing_.actions && !actions_.empty()) || (!listing_.timers && !timers_.empty()) ||
        (!listing_.updates && updateScheduled_))
        engine::stage().scheduler().add(this);
}

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    actions_.emplace_back(action);
    action->startWithTarget(this);
    registerWithStage();
    return action;
}

void Node::stopAllActions() {
    if (actions_.empty()) return;
    // During stepActions the entries are emptied in place, since erasing would shift the ones the
    // loop has yet to reach. Each is cleared before stop runs, so the list no longer shows it by
    // then.
    if (steppingActions_) {
        for (auto& a : actions_) {
            if (!a) continue;
            RefPtr<Action> keep = a;
            a = RefPtr<Action>();
            actionsHaveHoles_ = true;
            if (!keep->isDone()) keep->stop();
        }
    } else {
        // The list is swapped out first, so an action that a stop callback starts goes into the
        // new actions_ and survives.
        std::vector<RefPtr<Action>> old;
        old.swap(actions_);
        for (auto& a : old)
            if (a && !a->isDone()) a->stop();
    }
}

void Node::stopAction(Action* action) {
    if (!action) return;
    for (auto& a : actions_) {
        if (a.get() != action) continue;
        RefPtr<Action> keep = a;
        a = RefPtr<Action>();
        actionsHaveHoles_ = true;
        if (!keep->isDone()) keep->stop();
        break;
    }
    if (!steppingActions_) compactActions();
}

void Node::compactActions() {
    if (!actionsHaveHoles_) return;
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [](const RefPtr<Action>& a) { return !a; }),
                   actions_.end());
    actionsHaveHoles_ = false;
}

void Node::stepActions(float dt) {
    steppingActions_ = true;
    // The size is read again each round, so an action started by a callback is advanced in this
    // same pass.
    for (std::size_t k = 0; k < actions_.size(); ++k) {
        Action* a = actions_[k].get();
        if (!a) continue;
        a->retain();   // a call step may stop (and release) it
        a->advance(dt);
        const bool done = a->isDone();
        a->release();
        // The action took the node out of the running tree, and onExit has already dropped the
        // rest.
        if (!running_) break;
        // Entries never move while stepping: stops only clear them.
        if (done && actions_[k].get() == a) {
            actions_[k] = RefPtr<Action>();
            actionsHaveHoles_ = true;
        }
    }
    steppingActions_ = false;
    compactActions();
}

int Node::getNumberOfRunningActions() const {
    int n = 0;
    for (const auto& a : actions_)
        if (a && !a->isDone()) ++n;
    return n;
}

Action* Node::getActionByTag(int tag) const {
    for (const auto& a : actions_)
        if (a && !a->isDone() && a->getTag() == tag) return a.get();
    return nullptr;
}

// ---------------------------------------------------------------- timers

void Node::scheduleOnce(std::function<void()> fn, float delay, const std::string& key) {
    // While a timer with this key is pending, a new request is ignored: the first one keeps its
    // delay and callback.
    if (isScheduled(key)) return;
    Timer t;
    t.key = key;
    t.remaining = delay > 0 ? delay : 0;
    t.fn = std::move(fn);
    // The scheduler decides from which step the timer counts. stepTimers also reaches timers
    // appended during its loop, and this number is what can hold them back.
    t.firstStep = engine::stage().scheduler().firstStepForNewTimer();
    timers_.push_back(std::move(t));
    registerWithStage();
}

bool Node::isScheduled(const std::string& key) const {
    for (const Timer& t : timers_)
        if (!t.cancelled && t.key == key) return true;
    return false;
}

void Node::unschedule(const std::string& key) {
    for (Timer& t : timers_)
        if (t.key == key) t.cancelled = true;
    if (!steppingTimers_) compactTimers();
}

void Node::unscheduleAll() {
    for (Timer& t : timers_) t.cancelled = true;
    if (!steppingTimers_) compactTimers();
}

void Node::stepTimers(uint64_t step, float dt) {
    steppingTimers_ = true;
    for (std::size_t k = 0; k < timers_.size(); ++k) {
        Timer& t = timers_[k];
        if (t.cancelled || t.firstStep > step) continue;
        t.remaining -= dt;
        if (t.remaining <= kTimeEpsilon) {
            t.cancelled = true;   // no longer pending: its callback may schedule the key again
            // The function is moved to a local because the callback may schedule more timers and
            // make timers_ grow. For the same reason t is not used after the call.
            std::function<void()> fn = std::move(t.fn);
            if (fn) fn();
            if (!running_) break;
        }
    }
    steppingTimers_ = false;
    compactTimers();
}

void Node::compactTimers() {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
                  timers_.end());
}

void Node::scheduleUpdate() {
    updateScheduled_ = true;
    registerWithStage();
}

void Node::unscheduleUpdate() { updateScheduled_ = false; }

// ---------------------------------------------------------------- lifecycle

void Node::onEnter() {
    // Set before the children enter, so that a child added from one of their onEnter calls is
    // entered at once by addChild; the loop then skips it.
    running_ = true;
    // Index loop: a child's onEnter may add children here.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i];
        if (!c->running_) c->onEnter();
    }
    registerWithStage();
}

void Node::onExit() {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i];
        if (c->running_) c->onExit();
    }
    running_ = false;
    // Actions and timers are lost on exit, but updateScheduled_ is kept, so a node that enters
    // again gets its updates back through registerWithStage.
    dropActionsAndTimers();
    if (listing_.actions || listing_.timers || listing_.updates) engine::stage().scheduler().nodeLeft();
}

void Node::dropActionsAndTimers() {
    stopAllActions();
    unscheduleAll();
}

// ---------------------------------------------------------------- drawing

void Node::visitForDraw(Node* node, const AffineTransform& parentWorld, const DrawContext& ctx, DrawList& out) {
    // Hides the whole subtree, since the children are reached only from here.
    if (!node->visible_) return;
    if (node->globalZ_ != 0.0f) out.markGlobalZ();
    const AffineTransform world = parentWorld * node->getNodeToParentTransform();
    // A leaf has nothing to sort and needs no child context, so it skips both.
    if (node->children_.empty()) {
        const std::size_t first = out.size();
        node->draw(out, world, ctx);
        out.setOwner(first, node);
        return;
    }
    const std::vector<Node*>& kids = node->sortedChildren();
    DrawContext childCtx = ctx;
    node->adjustChildContext(childCtx, world);
    std::size_t i = 0;
    // Children with negative Z come before the node's own drawing and so lie behind it; the second
    // loop goes on from the same i with Z 0 and up.
    for (; i < kids.size() && kids[i]->localZ_ < 0; ++i) visitForDraw(kids[i], world, childCtx, out);
    // Taken after the negative children, so that their items are not marked as owned by this node.
    const std::size_t first = out.size();
    node->draw(out, world, ctx);
    out.setOwner(first, node);
    for (; i < kids.size(); ++i) {
        // Only a speed hint with no effect on the result. With 20 children and none below 0, it
        // runs for i = 0 to 3 and fetches the first 320 bytes of the node 16 places ahead.
        if (i + kPrefetchAhead < kids.size()) {
            const char* ahead = reinterpret_cast<const char*>(kids[i + kPrefetchAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
            __builtin_prefetch(ahead + 192);
            __builtin_prefetch(ahead + 256);
        }
        visitForDraw(kids[i], world, childCtx, out);
    }
}

// ---------------------------------------------------------------- inspection

std::string Node::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* dem = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && dem) ? dem : mangled;
    // __cxa_demangle allocates its result with malloc. name already holds a copy, and freeing null
    // does nothing.
    std::free(dem);
    // Strip namespaces (outside template arguments).
    int depth = 0;
    std::size_t cut = std::string::npos;
    // Each "::" outside angle brackets moves the cut, so the last one counts: "engine::Box<a::b>"
    // is cut at 8 and gives "Box<a::b>".
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        char ch = name[i];
        if (ch == '<') ++depth;
        else if (ch == '>') --depth;
        else if (depth == 0 && ch == ':' && name[i + 1] == ':') cut = i + 2;
    }
    if (cut != std::string::npos) name = name.substr(cut);
    return name;
}

void Node::describe(nlohmann::json& out) const {}

}  // namespace engine
