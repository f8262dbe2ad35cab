// One-shot timers keyed per node, and the clock of the frame loop.
#include "EngineFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/Scene.h"

using namespace engine;

// Checks one-shot timers by counting frames: a test schedules callbacks on the scene or another
// node, advances the loop with step() and compares what has fired. SetUp puts a fresh scene on the
// stage first, because a timer's delay runs down only while its node is in the running tree. The
// expected counts rest on 60 steps to a second, so a delay of 0.5f is due on step 30.
class TimerTest : public engine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        engine::stage().scenes().runWithScene(scene);
    }
    Scene* scene = nullptr;
};

TEST_F(TimerTest, FiresOnTheStepItsTimeIsReached) {
    struct Case {
        float delay;
        int steps;
    } cases[] = {{2.5f, 150}, {1.0f, 60}, {0.8f, 48}, {0.0f, 1}, {1.0f / 60, 1}};
    // The cases share one key, which works because each timer has fired before the next is
    // scheduled. 400 steps run well past the longest delay, 150, so a repeat would show in fired.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        int fired = 0, at = -1, n = 0;
        scene->scheduleOnce([&] { ++fired; at = n; }, c.delay, "gotoHome");
        while (n < 400) {
            // Counted before the step, so the callback reads the number of the step it runs in: a
            // zero delay gives 1, not 0.
            ++n;
            step();
        }
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(at, c.steps);
    }
}

TEST_F(TimerTest, APendingKeyIsNeitherRestartedNorRepeated) {
    int first = 0, second = 0;
    scene->scheduleOnce([&] { ++first; }, 1.0f, "enableKeypad");
    step(30);
    scene->scheduleOnce([&] { ++second; }, 1.0f, "enableKeypad");
    EXPECT_TRUE(scene->isScheduled("enableKeypad"));
    step(30);
    EXPECT_EQ(first, 1) << "fires at its original time";
    EXPECT_EQ(second, 0);
    // Had the second request been queued, it would be due on step 90; running on to 120 shows it
    // was dropped.
    step(60);
    EXPECT_EQ(second, 0);
    // Once it has fired the key is free again, even from inside its own call.
    int again = 0;
    scene->scheduleOnce(
        [&] {
            ++again;
            scene->scheduleOnce([&] { ++again; }, 0.5f, "touch_true");
        },
        0.5f, "touch_true");
    // The outer call comes on step 30 and the inner on step 60.
    step(60);
    EXPECT_EQ(again, 2);
}

TEST_F(TimerTest, KeysArePerNodeAndCanBeCancelled) {
    Node* other = Node::create();
    scene->addChild(other);
    int a = 0, b = 0;
    scene->scheduleOnce([&] { ++a; }, 0.5f, "home_Effect");
    other->scheduleOnce([&] { ++b; }, 0.5f, "home_Effect");
    scene->unschedule("home_Effect");
    EXPECT_FALSE(scene->isScheduled("home_Effect"));
    step(60);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(TimerTest, ATimerScheduledByATimerCountsFromWhenItWasMade) {
    int n = 0, second = -1;
    // The outer timer fires on step 120 and the inner one needs 60 more, hence 180.
    scene->scheduleOnce([&] { scene->scheduleOnce([&] { second = n; }, 1.0f, "title_Sound"); }, 2.0f, "first_effect");
    while (n < 200) {
        ++n;
        step();
    }
    EXPECT_EQ(second, 180);
}

TEST_F(TimerTest, TimersAndActionsEndWhenTheNodeLeavesTheTree) {
    Node* n = Node::create();
    scene->addChild(n);
    int fired = 0;
    n->scheduleOnce([&] { ++fired; }, 0.5f, "later");
    n->runAction(MoveBy::create(1, {10, 0}));
    step(10);
    // Holds a reference across the removal, so n can still be queried and added again.
    RefPtr<Node> keep(n);
    n->removeFromParent();
    EXPECT_FALSE(n->isScheduled("later"));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    scene->addChild(n);   // coming back does not bring them back
    step(60);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, TimersOfANodeNotYetRunningStartWhenItEnters) {
    RefPtr<Node> n(Node::create());
    int fired = 0;
    n->scheduleOnce([&] { ++fired; }, 0.5f, "k");
    step(60);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(n->isScheduled("k"));
    scene->addChild(n.get());
    // The 60 steps spent outside the tree count for nothing; the full 30 are still needed.
    step(29);
    EXPECT_EQ(fired, 0);
    step(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, TheClockStandsStillWhileTheFrameLoopIsStopped) {
    int fired = 0;
    Node* n = Node::create();
    n->setPosition(0, 0);
    scene->addChild(n);
    scene->scheduleOnce([&] { ++fired; }, 2.5f, "gotoHome");
    n->runAction(MoveBy::create(2.5f, {150, 0}));
    step(100);
    engine::stage().stopAnimation();
    step(1000);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(engine::stage().frame(), 100u);
    // 100 of the move's 150 steps have run, so it has covered 100 of 150 units.
    EXPECT_NEAR(n->getPositionX(), 100, 1e-2);
    engine::stage().startAnimation();
    step(49);
    EXPECT_EQ(fired, 0);
    step(1);
    EXPECT_EQ(fired, 1);
    EXPECT_NEAR(engine::stage().time(), 2.5, 1e-4);
}

TEST_F(TimerTest, UnscheduleAllFromInsideATimerStopsTheRest) {
    int a = 0, b = 0;
    // Both timers are due on the same step, so b is cancelled while already due.
    scene->scheduleOnce([&] { ++a; scene->unscheduleAll(); }, 0.1f, "a");
    scene->scheduleOnce([&] { ++b; }, 0.1f, "b");
    step(30);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}
