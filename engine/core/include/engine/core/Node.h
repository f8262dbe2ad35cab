// Node.h - the scene-graph node: transform, look, children, actions, one-shot timers.
//
// Ownership: a node retains its children; the tree owns nodes. Plain pointers held by game code are
// not owners. Removing a node from its parent is safe at any time, also from inside its own
// callbacks: the parent's reference goes to the autorelease pool, so the node lives at least until
// the end of the current frame.
//
// Lifecycle: a node is "running" while it is part of the tree of the stage's running scene (or of a
// scene in a fade). onEnter/onExit are called on the whole subtree when it joins or leaves.
// When a node leaves the running tree its actions and timers end (they are dropped) and its
// listeners receive nothing more; they are unregistered when the node is destroyed.
// Actions and timers given to a node that is not running yet start when it enters.
//
// Transform: position is the anchor point's place in the parent's space; content size times scale
// gives the size; rotation in degrees turns clockwise about the anchor point.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Action;
class DrawList;
class Scene;
struct DrawContext;

inline constexpr int kTagInvalid = -1;

class Node : public Ref {
public:
    static Node* create() { return makeAutoreleased<Node>(); }
    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // ---- tree
    void addChild(Node* child);                     // z = child's local z-order
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void removeChild(Node* child);
    void removeFromParent();
    void removeAllChildren();
    // Re-inserts a child at a new z-order: it is drawn after the other children of that z-order
    // (as if just added) without leaving the tree (no onExit/onEnter).
    void reorderChild(Node* child, int localZ);
    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const { return children_; }
    // The scene this node belongs to, or nullptr when it is not in a scene.
    Scene* getScene() const;
    bool isRunning() const { return running_; }
    // Nodes alive in the process right now (leak checks in tests).
    static std::size_t liveCount();
    // Listeners registered on this node with the stage's dispatcher.
    unsigned listenerCount() const { return listeners_; }

    // ---- transform
    void setPosition(Vec2 p) { position_ = p; dirty(); }
    void setPosition(float x, float y) { setPosition({x, y}); }
    void setPositionX(float x) { setPosition({x, position_.y}); }
    void setPositionY(float y) { setPosition({position_.x, y}); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; dirty(); }
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s) { content_ = s; dirty(); }
    Size getContentSize() const { return content_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; dirty(); }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; dirty(); }
    void setScaleX(float sx) { scaleX_ = sx; dirty(); }
    void setScaleY(float sy) { scaleY_ = sy; dirty(); }
    // The x scale (the uniform scale when both agree).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees) { rotation_ = degrees; dirty(); }
    float getRotation() const { return rotation_; }

    // Maps this node's own space into its parent's space.
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return getWorldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return getNodeToWorldTransform().apply(local); }
    // (0, 0, content size) mapped into the parent's space, as the enclosing axis-aligned box.
    Rect getBoundingBox() const;

    // ---- look
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    // Draw order across the whole scene: lower global z first; equal global z keeps tree order.
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float getGlobalZOrder() const { return globalZ_; }
    // Debug name: the game's member name ("next_button", "tools[1]") shown in the state dump.
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& getName() const { return name_; }

    // ---- actions
    // Runs an action on this node (retained until it ends or is stopped). Returns the action.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    // Actions started on this node and not yet finished or stopped. A sequence counts as one from
    // the moment it is run, its waits included.
    int getNumberOfRunningActions() const;
    // The first running action with this tag (Action::setTag), or nullptr.
    Action* getActionByTag(int tag) const;

    // ---- one-shot timers, keyed per node
    // Calls fn once, `delay` seconds of game time from now. A key that is still pending on this
    // node is not scheduled again: the call neither restarts nor repeats it.
    void scheduleOnce(std::function<void()> fn, float delay, const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unschedule(const std::string& key);
    void unscheduleAll();

    // ---- per-frame update
    // Calls update(dt) once per frame, after the actions, while the node runs.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return updateScheduled_; }
    virtual void update(float dt) {}

    // ---- lifecycle hooks
    virtual void onEnter();
    virtual void onExit();

    // ---- drawing and inspection
    // Appends this node's own draw commands (not its children's). `world` maps own space to
    // design space; `ctx` carries the clip rectangle in force.
    virtual void draw(DrawList& list, const AffineTransform& world, const DrawContext& ctx) {}
    // Lets a node change what its children see (a scroll view sets a clip rectangle).
    virtual void adjustChildContext(DrawContext& ctx, const AffineTransform& world) const {}
    // Class name for the state dump, e.g. "Sprite" or "PlayArea_1" (demangled, no namespace).
    std::string typeName() const;
    // Adds this node type's own fields to its state-dump object (image, percent, offset, ...).
    virtual void describe(nlohmann::json& out) const;

    // Children sorted for drawing: local z, then order of insertion. Kept sorted lazily.
    const std::vector<Node*>& sortedChildren() const;

    // ---- stepping, by the stage's scheduler (Scheduler.h) once per frame while the node runs
    bool hasActions() const { return !actions_.empty(); }
    bool hasTimers() const { return !timers_.empty(); }
    // Runs the timers that are due at step `step`, `dt` seconds after the step before.
    void stepTimers(uint64_t step, float dt);
    // Advances every action by `dt`; finished ones are dropped.
    void stepActions(float dt);
    // Fetches the first action into the cache ahead of its step.
    void prefetchActions() const {
        if (!actions_.empty()) __builtin_prefetch(actions_.front().get());
    }
    // Which of the scheduler's lists hold this node (the scheduler keeps the flags).
    struct Listing {
        bool actions = false;
        bool timers = false;
        bool updates = false;
    };
    Listing& listing() { return listing_; }

    // The drawing walk of the stage: draws `node` and its subtree, in order, into `out`.
    static void visitForDraw(Node* node, const AffineTransform& parentWorld, const DrawContext& ctx, DrawList& out);

    struct Timer {
        std::string key;
        double remaining;
        std::function<void()> fn;
        bool cancelled = false;
        uint64_t firstStep = 0;   // the first stage step that advances it
    };
    // The node's one-shot timers, pending or due this step (inspection).
    const std::vector<Timer>& timers() const { return timers_; }

protected:
    void dirty() { transformDirty_ = true; }

private:
    friend class EventDispatcher;
    void compactActions();
    void compactTimers();
    void dropActionsAndTimers();
    void detachChild(Node* child);
    void registerWithStage();

    // Hot fields first. The action step reads the first cache line only (running flag, actions,
    // position); drawing reads the next two as well.
    Vec2 position_;
    bool visible_ = true;
    bool running_ = false;
    mutable bool transformDirty_ = true;
    mutable bool sortDirty_ = true;
    bool updateScheduled_ = false;
    Listing listing_;                // in the scheduler's lists of nodes with actions, timers, updates
    bool steppingActions_ = false;   // stepActions is iterating actions_ (stops only clear entries)
    bool steppingTimers_ = false;    // stepTimers is iterating timers_ (cancels only mark)
    bool actionsHaveHoles_ = false;
    uint8_t opacity_ = 255;
    std::vector<RefPtr<Action>> actions_;
    int localZ_ = 0;
    Vec2 anchor_;
    Size content_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    float globalZ_ = 0;
    Color3B color_;
    std::vector<Node*> children_;              // retained
    mutable AffineTransform toParent_;
    mutable std::vector<Node*> sorted_;
    Node* parent_ = nullptr;
    // Cold fields.
    unsigned long long arrival_ = 0;           // insertion counter, for stable draw order
    int tag_ = kTagInvalid;
    unsigned listeners_ = 0;                   // listeners registered on this node
    std::vector<Timer> timers_;
    std::string name_;
};

}  // namespace engine
