// Touch and key dispatch: priority, taking, swallowing, switching listeners on and off.
#include "EngineFixture.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

using namespace engine;

namespace {

// Records what each listener saw, as "name:phase:ids".
struct Journal {
    // One entry per callback in the order the callbacks ran. Cases compare the whole list, so a
    // call that is missing, extra or out of order fails them.
    std::vector<std::string> lines;
    void add(const std::string& who, const char* phase, const std::vector<Touch*>& ts) {
        std::string s = who + ":" + phase + ":";
        // Ids are joined without a separator: touches 0 and 1 in one call would read
        // "scene:began:01".
        for (Touch* t : ts) s += std::to_string(t->getId());
        lines.push_back(s);
    }
};

}  // namespace

class EventTest : public engine_test::EngineTest {
protected:
    // The base runs first because it counts the live nodes there. The scene and the layer are made
    // after that count, so its TearDown fails if either outlives the context.
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        layer = Layer::create();
        scene->addChild(layer);
        engine::stage().scenes().runWithScene(scene);
    }
    EventDispatcher& dispatcher() { return engine::stage().dispatcher(); }

    // Keeps no claim on a touch, so it logs whatever the dispatcher still passes on in each phase.
    // The name is captured by value because the callbacks run long after this call returns.
    EventListenerTouchAllAtOnce* allAtOnce(Node* node, const std::string& name) {
        auto* l = EventListenerTouchAllAtOnce::create();
        l->onTouchesBegan = [this, name](const std::vector<Touch*>& ts, Event*) { journal.add(name, "began", ts); };
        l->onTouchesMoved = [this, name](const std::vector<Touch*>& ts, Event*) { journal.add(name, "moved", ts); };
        l->onTouchesEnded = [this, name](const std::vector<Touch*>& ts, Event*) { journal.add(name, "ended", ts); };
        dispatcher().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Takes touches whose x is below `maxX`.
    EventListenerTouchOneByOne* oneByOne(Node* node, const std::string& name, bool swallow, float maxX = 1e9f) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // Logs before deciding, so a refused touch still leaves a "began" line. Returning true
        // claims the touch for the later moved and ended calls. The limit is strict: with maxX =
        // 100 a touch at x = 50 is taken and one at x = 500 is not.
        l->onTouchBegan = [this, name, maxX](Touch* t, Event*) {
            journal.add(name, "began", {t});
            return t->getLocation().x < maxX;
        };
        l->onTouchMoved = [this, name](Touch* t, Event*) { journal.add(name, "moved", {t}); };
        l->onTouchEnded = [this, name](Touch* t, Event*) { journal.add(name, "ended", {t}); };
        dispatcher().addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Steps one frame after handing over the points, so a case can read the journal straight away.
    // Touch ids follow the order of the points: the first is 0, the second 1.
    void touch(TouchPhase phase, std::vector<Vec2> pts) {
        driver.touches(phase, pts);
        step();
    }

    Scene* scene = nullptr;
    Layer* layer = nullptr;
    Journal journal;
};

TEST_F(EventTest, TopmostNodeIsAskedFirstAndTheLayerAfterItsChildren) {
    Sprite* low = Sprite::create("a.png");
    Sprite* high = Sprite::create("a.png");
    Sprite* under = Sprite::create("a.png");
    layer->addChild(high, 5);
    layer->addChild(low, 1);
    layer->addChild(under, -1);
    high->setGlobalZOrder(-100);   // global z does not change the order of asking
    // The order of registering (layer, low, high, under) differs from the expected one, so only
    // the place in the tree can explain the result. Children with z 5 and 1 lie above the layer
    // and the one with -1 below it. The layer's all-at-once listener takes its turn among the
    // one-by-one listeners, in the same single order.
    allAtOnce(layer, "layer");
    oneByOne(low, "low", false);
    oneByOne(high, "high", false);
    oneByOne(under, "under", false);
    touch(TouchPhase::Began, {{10, 10}});
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"high:began:0", "low:began:0", "layer:began:0", "under:began:0"}));
}

TEST_F(EventTest, OnlyATakerGetsMovesAndTheEnd) {
    Sprite* a = Sprite::create("a.png");
    Sprite* b = Sprite::create("a.png");
    // Both have the same z, so the one added later, b, is on top and is asked first.
    layer->addChild(a);
    layer->addChild(b);
    oneByOne(b, "b", false, 100);   // takes touches left of x = 100
    oneByOne(a, "a", false, 0);     // takes nothing
    touch(TouchPhase::Began, {{50, 10}, {500, 10}});
    touch(TouchPhase::Moved, {{60, 10}, {510, 10}});
    touch(TouchPhase::Ended, {{60, 10}, {510, 10}});
    // A listener is asked about both touches before the next listener is asked about either. Touch
    // 1 (x = 500) was refused by both, so its move and end leave no line.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"b:began:0", "b:began:1", "a:began:0", "a:began:1",
                                                       "b:moved:0", "b:ended:0"}));
}

TEST_F(EventTest, SwallowingHidesTheTouchFromLaterListenersOnlyWhenAsked) {
    Sprite* button = Sprite::create("a.png");
    layer->addChild(button);
    allAtOnce(layer, "scene");
    auto* l = oneByOne(button, "button", true, 100);
    // The button takes and swallows touch 0, and refuses touch 1, which travels on. The scene's
    // list therefore holds only touch 1, and the end of touch 0 stays hidden from it too.
    touch(TouchPhase::Began, {{50, 10}, {500, 10}});
    touch(TouchPhase::Ended, {{50, 10}, {500, 10}});
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"button:began:0", "button:began:1", "scene:began:1",
                                                       "button:ended:0", "scene:ended:1"}));
    journal.lines.clear();
    // Switched between two gestures, with no touch down. The button still claims the touch, but
    // now the scene sees both its began and its end.
    l->setSwallowTouches(false);
    touch(TouchPhase::Began, {{50, 10}});
    touch(TouchPhase::Ended, {{50, 10}});
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"button:began:0", "scene:began:0", "button:ended:0", "scene:ended:0"}));
}

TEST_F(EventTest, AllAtOnceGetsNothingWhenEverythingWasSwallowed) {
    Sprite* button = Sprite::create("a.png");
    layer->addChild(button);
    allAtOnce(layer, "scene");
    oneByOne(button, "button", true);
    touch(TouchPhase::Began, {{50, 10}});
    // An all-at-once listener whose list would be empty is not called at all; otherwise a bare
    // "scene:began:" would follow.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"button:began:0"}));
}

TEST_F(EventTest, ListenersSwitchOffAndOn) {
    auto* scn = allAtOnce(layer, "scene");
    Sprite* s = Sprite::create("a.png");
    layer->addChild(s);
    auto* btn = oneByOne(s, "sticker", false);
    scn->setEnabled(false);
    touch(TouchPhase::Began, {{1, 1}});
    // Disabling drops the claim made on the touch just before. Enabling it again does not bring
    // the claim back, so the move below reaches only the scene's listener, which needs no claim.
    btn->setEnabled(false);
    touch(TouchPhase::Ended, {{1, 1}});   // the end is lost for the disabled taker
    btn->setEnabled(true);
    scn->setEnabled(true);
    touch(TouchPhase::Moved, {{2, 2}});   // no began for this touch any more: nobody holds it
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"sticker:began:0", "scene:moved:0"}));
}

TEST_F(EventTest, ListenersOfNodesOutsideTheRunningTreeGetNothing) {
    // The reference keeps the sprite alive without a parent while the frame is stepped. It is let
    // go at the end of the case, before TearDown counts the nodes.
    RefPtr<Sprite> loose(Sprite::create("a.png"));
    oneByOne(loose.get(), "loose", false);
    touch(TouchPhase::Began, {{1, 1}});
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(EventTest, TouchesArriveInDesignSpaceAndKeepTheirStart) {
    Vec2 start, loc, view;
    auto* l = EventListenerTouchAllAtOnce::create();
    // Only the move is recorded, so the start location read here must have been kept from the
    // earlier began.
    l->onTouchesMoved = [&](const std::vector<Touch*>& ts, Event*) {
        start = ts.back()->getStartLocation();
        loc = ts.back()->getLocation();
        view = ts.back()->getLocationInView();
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, layer);
    touch(TouchPhase::Began, {{100, 200}});
    touch(TouchPhase::Moved, {{110, 190}});
    EXPECT_EQ(start, Vec2(100, 200));
    EXPECT_EQ(loc, Vec2(110, 190));
    // View space has y running down from the top, so design y = 190 becomes 1024 - 190 = 834,
    // while x is unchanged.
    EXPECT_EQ(view, Vec2(110, 1024 - 190));
}

TEST_F(EventTest, MovesAndEndsWithoutABeganDoNotCrash) {
    allAtOnce(layer, "scene");
    touch(TouchPhase::Moved, {{5, 5}});
    touch(TouchPhase::Ended, {{5, 5}});
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"scene:moved:0", "scene:ended:0"}));
}

TEST_F(EventTest, ListenerRemovedInsideACallbackGetsNothingMore) {
    Sprite* a = Sprite::create("a.png");
    layer->addChild(a);
    EventListenerTouchAllAtOnce* scn = nullptr;
    auto* first = EventListenerTouchOneByOne::create();
    // The listener `scn` is captured by reference because it is still null here and is set only
    // after this one is registered. Returning false neither claims nor swallows the touch, so the
    // scene's silence comes from the removal alone.
    first->onTouchBegan = [&](Touch*, Event*) {
        journal.lines.push_back("first");
        dispatcher().removeEventListener(scn);
        a->removeFromParent();   // its own node goes too
        return false;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(first, a);
    scn = allAtOnce(layer, "scene");
    touch(TouchPhase::Began, {{1, 1}});
    // The first touch shows that a removal counts within the running dispatch. This second one
    // shows that the listener of the removed sprite is gone as well.
    touch(TouchPhase::Began, {{1, 1}});
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"first"}));
}

TEST_F(EventTest, KeysReachEveryKeyboardListenerTopmostFirst) {
    Layer* panel = Layer::create();
    layer->addChild(panel, 100);
    std::vector<std::string> seen;
    auto keyListener = [&](Node* n, const std::string& name) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyReleased = [&seen, name](KeyCode k, Event*) { seen.push_back(name + std::to_string(int(k))); };
        dispatcher().addEventListenerWithSceneGraphPriority(l, n);
        return l;
    };
    keyListener(layer, "scene");
    keyListener(panel, "panel");
    // A press and a release go in before one step. Both listeners get the release, as keys are not
    // swallowed by the topmost one; the 6 in the expected names is the value of KeyCode::Back.
    driver.key(KeyCode::Back, true);   // no pressed callbacks: nothing
    driver.key(KeyCode::Back, false);
    step();
    EXPECT_EQ(seen, (std::vector<std::string>{"panel6", "scene6"}));
}

namespace {
class KeyLayer : public Layer {
public:
    static KeyLayer* create() { return makeAutoreleased<KeyLayer>(); }
    void onKeyReleased(KeyCode k, Event*) override { released.push_back(int(k)); }
    // Fills the slot by hand, without the keyboard switch, so the layer still counts as switched
    // off while a listener is in place.
    void installOwn(EventListenerKeyboard* l) {
        keypad_listener = l;
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(l, this);
    }
    EventListenerKeyboard* slot() const { return keypad_listener; }
    std::vector<int> released;
};
}  // namespace

TEST_F(EventTest, LayerKeyboardSwitchReplacesTheSlotsListener) {
    KeyLayer* k = KeyLayer::create();
    scene->addChild(k);
    int own = 0;
    // Held here so that `mine` can still be asked whether it is registered after the layer has
    // dropped it.
    RefPtr<EventListenerKeyboard> hold(EventListenerKeyboard::create());
    EventListenerKeyboard* mine = hold.get();
    mine->onKeyReleased = [&own](KeyCode, Event*) { ++own; };
    k->installOwn(mine);

    k->setKeyboardEnabled(false);   // already off: nothing changes, the own listener works
    EXPECT_EQ(k->slot(), mine);
    driver.key(KeyCode::Back, false);
    step();
    EXPECT_EQ(own, 1);

    k->setKeyboardEnabled(true);    // the standard listener takes the slot
    EXPECT_NE(k->slot(), mine);
    // The old listener must leave the dispatcher, not just the slot, or the next key would raise
    // `own` to 2.
    EXPECT_FALSE(mine->isRegistered());
    driver.key(KeyCode::Back, false);
    step();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(k->released, std::vector<int>{6});

    k->setKeyboardEnabled(false);   // off: the slot is empty and no key arrives
    EXPECT_EQ(k->slot(), nullptr);
    driver.key(KeyCode::Back, false);
    step();
    // Still the single entry from the step before: the third key added nothing.
    EXPECT_EQ(k->released, std::vector<int>{6});
}

TEST_F(EventTest, OverlayIsAskedBeforeTheSceneAndItsSwallowingCounts) {
    Node* overlay = Node::create();
    engine::stage().scenes().setOverlay(overlay);
    allAtOnce(layer, "scene");
    // The overlay is not a child of the scene, and as a plain node it is given no size here. It
    // takes the touch all the same, since this listener tests only x against its limit.
    oneByOne(overlay, "dialog", true);
    touch(TouchPhase::Began, {{1, 1}});
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"dialog:began:0"}));
}
