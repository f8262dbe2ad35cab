// Node transforms, bounding boxes, draw order, lifecycle and the state dump.
#include <cmath>

#include "EngineFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/TreeDump.h"

using namespace engine;
using engine_test::EngineTest;

namespace {

// Both rectangles are compared as origin plus size. The 1e-3 tolerance absorbs the float error of
// sines, cosines and scales. A failure is reported at a line in here, so a caller that loops over
// cases needs a SCOPED_TRACE to tell which one broke.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

// Names of the sprites' images in draw-list order.
std::vector<std::string> drawnImages() {
    // This reads the stage's current draw list, so a test has to step() after changing the tree
    // before the change shows here.
    std::vector<std::string> out;
    // A command may have no image. It is listed as "<solid>", which avoids a null dereference and
    // keeps its place in the order.
    for (const DrawCommand& c : engine::stage().drawList().commands())
        out.push_back(c.image ? c.image->file : "<solid>");
    return out;
}

}  // namespace

class NodeTest : public EngineTest {};

// Every row places the 100 x 50 image at (200, 200). With the centre anchor the box starts at 200
// - 50 = 150 and 200 - 25 = 175. Scaled by 2 and 0.5 it is 200 x 25, so it starts at 200 - 100 =
// 100 and 200 - 12.5 = 187.5. At 45 degrees each side of the upright box is (100 + 50) * 0.7071 =
// 106.066, half of which is 53.033.
TEST_F(NodeTest, BoundingBoxFollowsAnchorScaleAndRotation) {
    struct Case {
        const char* what;
        Vec2 anchor;
        float sx, sy, rot;
        Rect expected;
    } cases[] = {
        {"centre anchor", {0.5f, 0.5f}, 1, 1, 0, {150, 175, 100, 50}},
        {"corner anchor", {0, 0}, 1, 1, 0, {200, 200, 100, 50}},
        {"per-axis scale", {0.5f, 0.5f}, 2, 0.5f, 0, {100, 187.5f, 200, 25}},
        {"negative scale mirrors in place", {0.5f, 0.5f}, -1, 1, 0, {150, 175, 100, 50}},
        {"quarter turn swaps the sides", {0.5f, 0.5f}, 1, 1, 90, {175, 150, 50, 100}},
        {"45 degrees encloses the diamond", {0.5f, 0.5f}, 1, 1, 45, {200 - 53.033f, 200 - 53.033f, 106.066f, 106.066f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite* s = Sprite::create("a.png");   // 100 x 50
        s->setPosition(200, 200);
        s->setAnchorPoint(c.anchor);
        s->setScale(c.sx, c.sy);
        s->setRotation(c.rot);
        expectRect(s->getBoundingBox(), c.expected.origin.x, c.expected.origin.y, c.expected.size.width,
                   c.expected.size.height);
    }
}

// The forward conversion alone fixes the direction of the turn: (10, 0) must land on (0, -10), not
// (0, 10). The way back only shows that the inverse undoes it, which would hold for either
// direction.
TEST_F(NodeTest, PositiveRotationTurnsClockwise) {
    Node* parent = Node::create();
    parent->setRotation(90);
    // With y up, a clockwise quarter turn takes +x to -y.
    Vec2 p = parent->convertToWorldSpace({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, -10, 1e-4);
    Vec2 back = parent->convertToNodeSpace(p);
    EXPECT_NEAR(back.x, 10, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST_F(NodeTest, WorldAndNodeSpaceRoundTripThroughNestedNodes) {
    Node* outer = Node::create();
    outer->setPosition(100, 50);
    outer->setScale(2);
    Sprite* inner = Sprite::create("b.png");   // 20 x 30, centre anchor
    inner->setPosition(10, 10);
    outer->addChild(inner);
    // inner's own origin is its bottom-left corner: (10 - 10, 10 - 15) in outer's space.
    Vec2 w = inner->convertToWorldSpace({0, 0});
    // The corner is (0, -5) in outer's space. Outer doubles it and adds its position, which gives
    // (100, 40) in the world.
    EXPECT_NEAR(w.x, 100 + 2 * 0, 1e-4);
    EXPECT_NEAR(w.y, 50 + 2 * -5, 1e-4);
    // World (120, 70) is (10, 10) in outer's space, since (120 - 100) / 2 = 10 and (70 - 50) / 2 =
    // 10. Taking off inner's corner (0, -5) leaves (10, 15), the middle of the 20 x 30 image. Only
    // the round trip is checked, with a wider tolerance because two conversions add up.
    Vec2 local = inner->convertToNodeSpace({120, 70});
    Vec2 again = inner->convertToWorldSpace(local);
    EXPECT_NEAR(again.x, 120, 1e-3);
    EXPECT_NEAR(again.y, 70, 1e-3);
}

TEST_F(NodeTest, SceneScalesAboutItsTopEdgeAndLayerSitsAtTheOrigin) {
    Scene* scene = Scene::create();
    // Anchor and position belong together: 384 - 0.5 * 768 = 0 and 1024 - 1 * 1024 = 0, so the
    // unscaled scene exactly covers the design area. Changing one without the other would shift
    // everything in it.
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 1.0f));
    EXPECT_EQ(scene->getPosition(), Vec2(384, 1024));
    EXPECT_EQ(scene->getContentSize(), Size(768, 1024));
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(layer->getPosition(), Vec2(0, 0));
    EXPECT_EQ(layer->getContentSize(), Size(768, 1024));
    scene->addChild(layer);
    // Scaling keeps the anchor point fixed, here the middle of the top edge. The bottom edge rises
    // to 1024 - 935.936 = 88.064 while the top stays at 1024.
    scene->setScaleY(0.914f);
    Vec2 top = layer->convertToWorldSpace({384, 1024});
    Vec2 bottom = layer->convertToWorldSpace({0, 0});
    EXPECT_NEAR(top.y, 1024, 1e-3);
    EXPECT_NEAR(bottom.y, 1024 - 0.914f * 1024, 1e-2);
}

TEST_F(NodeTest, ChildrenDrawByZThenInsertionAndReorderMovesToTheBackOfItsZ) {
    Scene* scene = Scene::create();
    Sprite* a = Sprite::create("a.png");
    Sprite* b = Sprite::create("b.png");
    Sprite* c = Sprite::create("c.png");
    // The z values are out of insertion order on purpose: b is added second but has the lowest z,
    // while a and c tie at 1 and fall back to the order they were added.
    scene->addChild(a, 1);
    scene->addChild(b, 0);
    scene->addChild(c, 1);
    engine::stage().scenes().runWithScene(scene);
    step();
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"b.png", "a.png", "c.png"}));

    scene->reorderChild(a, 1);   // same z, re-added: now after c
    step();
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"b.png", "c.png", "a.png"}));

    c->setLocalZOrder(-1);       // negative z: drawn before the scene's own content
    b->setVisible(false);        // invisible: skipped with its subtree
    step();
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"c.png", "a.png"}));
}

TEST_F(NodeTest, AddingAChildAgainReordersItWithoutLeavingTheTree) {
    Scene* scene = Scene::create();
    Sprite* a = Sprite::create("a.png");
    Sprite* b = Sprite::create("b.png");
    scene->addChild(a);
    scene->addChild(b);
    engine::stage().scenes().runWithScene(scene);
    a->runAction(MoveBy::create(1, {10, 0}));
    // Leaving the running tree ends a node's actions, so the move started above is the witness: it
    // survives only if this call reorders a in place instead of removing and adding it.
    scene->addChild(a, 0);
    EXPECT_EQ(a->getNumberOfRunningActions(), 1) << "it never left the running tree";
    EXPECT_EQ(scene->getChildren().size(), 2u);
    step();
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"b.png", "a.png"}));
    // Moving it under another parent takes it out of the tree and back in.
    Node* other = Node::create();
    scene->addChild(other);
    other->addChild(a);
    EXPECT_EQ(a->getParent(), other);
    // The two children are now b and other; a has moved one level down and must not be listed
    // twice.
    EXPECT_EQ(scene->getChildren().size(), 2u);
    EXPECT_TRUE(a->isRunning());
    // The scene is already other's parent. Accepting it as a child would make a loop that a
    // recursive walk of the tree could never leave.
    other->addChild(scene);   // a cycle is refused
    EXPECT_EQ(scene->getParent(), nullptr);
}

TEST_F(NodeTest, ChildrenWithNegativeZDrawBeforeTheirParentAndGlobalZSortsLast) {
    Scene* scene = Scene::create();
    Sprite* parent = Sprite::create("a.png");
    Sprite* under = Sprite::create("b.png");
    Sprite* over = Sprite::create("c.png");
    parent->addChild(under, -1);
    parent->addChild(over, 1);
    Sprite* top = Sprite::create("b.png");
    // Tree order alone would draw this sprite first, since it is added before parent. It shares
    // b.png with under, so the image list holds that name twice, and the globalZ check on the last
    // command tells which of the two came last.
    top->setGlobalZOrder(5);
    scene->addChild(top);
    scene->addChild(parent);
    engine::stage().scenes().runWithScene(scene);
    step();
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"b.png", "a.png", "c.png", "b.png"}));
    EXPECT_EQ(engine::stage().drawList().commands().back().globalZ, 5);
}

TEST_F(NodeTest, DrawCommandCarriesWorldTransformTintAndOwnOpacity) {
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    holder->setPosition(100, 0);
    // If opacity did cascade, the sprite's alpha would be about 128 * 10 / 255 = 5 instead of the
    // 128 expected below.
    holder->setOpacity(10);   // opacity does not cascade
    Sprite* s = Sprite::create("a.png");
    s->setAnchorPoint({0, 0});
    s->setPosition(5, 6);
    s->setScale(2);
    s->setColor({10, 20, 30});
    s->setOpacity(128);
    holder->addChild(s);
    scene->addChild(holder);
    engine::stage().scenes().runWithScene(scene);
    step();
    ASSERT_EQ(engine::stage().drawList().size(), 1u);
    const DrawCommand& c = engine::stage().drawList().commands()[0];
    EXPECT_EQ(c.color, (Color4B{10, 20, 30, 128}));
    // The image's far corner (100, 50) doubles to (200, 100), moves by the sprite's (5, 6) to
    // (205, 106) and by the holder's 100 to (305, 106). The zero anchor keeps an anchor offset out
    // of the sum.
    Vec2 corner = c.transform.apply({100, 50});
    EXPECT_NEAR(corner.x, 100 + 5 + 200, 1e-3);
    EXPECT_NEAR(corner.y, 6 + 100, 1e-3);
    EXPECT_EQ(c.source, Rect(0, 0, 100, 50));
}

TEST_F(NodeTest, SpriteSizeFollowsItsImageAndMissingImagesAreEmpty) {
    Sprite* s = Sprite::create("a.png");
    EXPECT_EQ(s->getContentSize(), Size(100, 50));
    s->setTexture("b.png");
    EXPECT_EQ(s->getContentSize(), Size(20, 30));
    EXPECT_EQ(s->getFile(), "b.png");
    Sprite* missing = Sprite::create("nope.png");
    // A missing image still gives a usable sprite of size zero, so the create call does not return
    // null for it.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));
    EXPECT_EQ(engine::logger().warningCount(), 1u);
    Sprite::create("nope.png");   // cached: one warning per file
    EXPECT_EQ(engine::logger().warningCount(), 1u);
}

TEST_F(NodeTest, RemovingANodeFromItsOwnCallbackIsSafe) {
    Scene* scene = Scene::create();
    Sprite* s = Sprite::create("a.png");
    Sprite* t = Sprite::create("b.png");
    scene->addChild(s);
    scene->addChild(t);
    engine::stage().scenes().runWithScene(scene);
    bool removed = false, after = false;
    // The callback removes the very node whose sequence is being stepped, so the action code must
    // cope with its node leaving the tree halfway through.
    s->runAction(Sequence::create({CallFunc::create([s, &removed] {
                                       s->removeFromParent();
                                       removed = true;
                                       s->setPosition(1, 1);   // still alive until the frame ends
                                   }),
                                   CallFunc::create([&after] { after = true; })}));
    // The same hazard through the scheduler: the timer's owner is removed while its own timer
    // fires.
    t->scheduleOnce([t] { t->removeFromParent(); }, 0, "gone");
    // Two frames leave the second CallFunc a chance to run, so after staying false means that the
    // sequence was really stopped.
    step(2);
    EXPECT_TRUE(removed);
    EXPECT_EQ(scene->getChildren().size(), 0u);
    EXPECT_FALSE(after) << "the rest of the sequence ends when its node leaves the tree";
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtree) {
    Scene* scene = Scene::create();
    Node* a = Node::create();
    Node* b = Node::create();
    a->addChild(b);
    scene->addChild(a);
    EXPECT_FALSE(b->isRunning());
    engine::stage().scenes().runWithScene(scene);
    EXPECT_TRUE(b->isRunning());
    // Removal gives up the parent's reference. This one keeps a alive, and b through it, so that
    // the checks below read live nodes.
    RefPtr<Node> keep(a);
    a->removeFromParent();
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(b->isRunning());
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(NodeTest, DestroyedNodesReleaseChildrenAndListeners) {
    // Nodes are counted globally, so the test compares with the count at its start instead of with
    // zero.
    const std::size_t before = Node::liveCount();
    {
        RefPtr<Node> root(Node::create());
        Node* child = Node::create();
        root->addChild(child);
        auto* l = EventListenerTouchAllAtOnce::create();
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(l, child);
        EXPECT_EQ(engine::stage().dispatcher().listenerCount(), 1u);
        // Draining drops the pool's references from the create calls. After it root is held only
        // by the RefPtr and child only by root; without it the pool would keep both alive past the
        // end of the scope.
        engine::autoreleasePool().drain();
        EXPECT_EQ(Node::liveCount(), before + 2);
    }
    // Dropping root frees child too, and the listener bound to child goes with it, so no callback
    // stays registered for a dead node.
    EXPECT_EQ(Node::liveCount(), before);
    EXPECT_EQ(engine::stage().dispatcher().listenerCount(), 0u);
}

TEST_F(NodeTest, TreeDumpShowsFieldsTypeAndWorldBox) {
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    Sprite* s = Sprite::create("a.png");
    s->setName("next_button");
    s->setPosition(200, 100);
    s->setTag(7);
    // A sequence counts as one running action however many steps it has. The scene is never run
    // here, so the dump and the count work on a tree that is not on stage.
    s->runAction(Sequence::create({DelayTime::create(1), Show::create()}));
    layer->setPosition(10, 0);
    layer->addChild(s, 3);
    scene->addChild(layer);
    nlohmann::json j = dumpTree(scene);
    EXPECT_EQ(j["type"], "Scene");
    // The reference is const on purpose: on a const object nlohmann's operator[] does not insert a
    // missing key, so each key read through js must already be in the dump.
    const nlohmann::json& js = j["children"][0]["children"][0];
    EXPECT_EQ(js["type"], "Sprite");
    EXPECT_EQ(js["name"], "next_button");
    EXPECT_EQ(js["image"], "a.png");
    EXPECT_EQ(js["tag"], 7);
    EXPECT_EQ(js["z"], 3);
    EXPECT_EQ(js["actions"], 1);
    // The box is in world coordinates: 200 - 50 + 10 for the layer's offset gives 160, and 100 -
    // 25 gives 75.
    EXPECT_EQ(js["box"], nlohmann::json::array({160.0, 75.0, 100.0, 50.0}));
    EXPECT_EQ(j["children"][0]["image"], nullptr);
    EXPECT_EQ(findByName(scene, "next_button"), s);
    EXPECT_EQ(findByName(scene, "missing"), nullptr);
}
