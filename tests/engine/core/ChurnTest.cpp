// A seeded churn of tree changes made from inside callbacks (call steps, timers, listeners,
// replacements, fades). Run under the sanitizers it catches use-after-free and leaks; here it
// also checks that the stage's bookkeeping stays consistent.
#include "EngineFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

using namespace engine;

namespace {

// Random edits of the running tree are made from the test loop and, through actions, timers and
// touch listeners, from inside the stage's own callbacks. poke() picks a node and changes it; the
// nodes, timers and listeners it adds call poke() again later, so the tree changes while the stage
// is working on it. The choices come from one generator, so a seed repeats its run in a given
// build. Callbacks hold a plain pointer to this object, so the stage must be shut down before it
// goes out of scope.
class Churn {
public:
    explicit Churn(uint64_t seed) { rng_.seed(seed); }

    Scene* makeScene() {
        Scene* s = Scene::create();
        for (int i = 0; i < 6; ++i) s->addChild(makeNode(2));
        return s;
    }

    // One random change somewhere in the running tree.
    int pokes = 0;

    void poke() {
        ++pokes;
        Scene* scene = engine::stage().scenes().getTargetScene();
        if (!scene) return;
        Node* n = pick(scene);
        switch (rng_.intInRange(0, 9)) {
            case 0: n->addChild(makeNode(1), rng_.intInRange(-2, 2)); break;
            // The running scene can be picked too, but it is kept out of this case; scenes change
            // through case 8.
            case 1: if (n != scene) n->removeFromParent(); break;
            case 2: n->removeAllChildren(); break;
            case 3: runSomething(n); break;
            case 4: n->stopAllActions(); break;
            case 5: schedule(n); break;
            case 6: n->unscheduleAll(); break;
            case 7: listen(n); break;
            case 8:
                // One case in ten and then one time in four: about one poke in forty replaces the
                // scene, half of those with a 0.2 s transition.
                if (rng_.intInRange(0, 3) == 0) {
                    if (rng_.intInRange(0, 1)) engine::stage().scenes().replaceScene(makeScene(), 0.2f);
                    else engine::stage().scenes().replaceScene(makeScene());
                }
                break;
            case 9: if (n->getParent()) n->getParent()->reorderChild(n, rng_.intInRange(-3, 3)); break;
        }
    }

private:
    // Depth bounds the recursion: with up to two children per level, depth 2 gives at most 1 + 2 +
    // 4 = 7 nodes, so a new scene starts with at most 42 below it.
    Node* makeNode(int depth) {
        Node* n = rng_.intInRange(0, 1) ? static_cast<Node*>(Sprite::create("a.png")) : Node::create();
        if (rng_.intInRange(0, 2) == 0) runSomething(n);
        if (rng_.intInRange(0, 3) == 0) schedule(n);
        if (depth > 0)
            for (int i = rng_.intInRange(0, 2); i > 0; --i) n->addChild(makeNode(depth - 1));
        return n;
    }

    // Walks down from the root and stops at each level with a chance of one in three, so inner
    // nodes with whole subtrees are hit as well as leaves.
    Node* pick(Node* root) {
        Node* n = root;
        while (!n->getChildren().empty() && rng_.intInRange(0, 2) != 0)
            n = n->getChildren()[static_cast<std::size_t>(rng_.intInRange(0, int(n->getChildren().size()) - 1))];
        return n;
    }

    void runSomething(Node* n) {
        Churn* self = this;
        auto* poke = CallFunc::create([self] { self->poke(); });
        switch (rng_.intInRange(0, 3)) {
            case 0: n->runAction(Sequence::create({DelayTime::create(0.05f), poke, MoveBy::create(0.1f, {1, 1})})); break;
            case 1: n->runAction(Repeat::create(Sequence::create({poke, DelayTime::create(0.03f)}), 3)); break;
            case 2: n->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(0.05f, 1.2f), poke}))); break;
            // The captured n is the node running the sequence, so it leaves its parent while its
            // own action is being stepped, after a poke that may already have moved things.
            case 3: n->runAction(Sequence::create({poke, CallFunc::create([n] { n->removeFromParent(); })})); break;
        }
    }

    void schedule(Node* n) {
        Churn* self = this;
        // Three keys per node make repeats common, so timers are also added under a key already in
        // use.
        n->scheduleOnce([self] { self->poke(); }, rng_.intInRange(0, 10) / 60.0f, "k" + std::to_string(rng_.intInRange(0, 2)));
    }

    void listen(Node* n) {
        Churn* self = this;
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(rng_.intInRange(0, 1) == 1);
        l->onTouchBegan = [self](Touch*, Event*) { self->poke(); return true; };
        l->onTouchEnded = [self](Touch*, Event*) { self->poke(); };
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(l, n);
    }

    Random rng_;
};

}  // namespace

class ChurnTest : public engine_test::EngineTest {};

TEST_F(ChurnTest, TreeChangesFromCallbacksKeepTheStageSound) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        freshContext();
        Churn churn(seed);
        engine::stage().scenes().runWithScene(churn.makeScene());
        for (int frame = 0; frame < 900; ++frame) {
            if (frame % 7 == 0) driver.touches(TouchPhase::Began, {{10, 10}, {300, 500}});
            if (frame % 7 == 3) driver.touches(TouchPhase::Ended, {{10, 10}, {300, 500}});
            if (frame % 5 == 0) churn.poke();
            step();
            ASSERT_NE(engine::stage().scenes().getRunningScene(), nullptr);
        }
        // The loop itself pokes 900 / 5 = 180 times, so passing 300 needs more than 120 pokes from
        // callbacks.
        EXPECT_GT(churn.pokes, 300) << "the churn reached its callbacks";
        engine::stage().shutdown();
        EXPECT_EQ(Node::liveCount(), baseline);
        EXPECT_EQ(engine::stage().dispatcher().listenerCount(), 0u);
    }
}
