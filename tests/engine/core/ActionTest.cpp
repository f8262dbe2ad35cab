// Actions: timing, hand-on of unused time, repeats, running counts, call steps, easing.
#include "EngineFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

using namespace engine;

// Each test starts with one sprite in a running scene. The step counts below take a step as 1/60
// second, so `step(30)` is half a second and a one-second action ends on step 60.
class ActionTest : public engine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        node = Sprite::create("a.png");
        scene->addChild(node);
        // The scene has to run, because the actions of a node outside a running scene wait and do
        // not advance.
        engine::stage().scenes().runWithScene(scene);
    }
    Scene* scene = nullptr;
    Sprite* node = nullptr;
};

TEST_F(ActionTest, MoveByOverOneSecondIsLinearAndEndsOnTheSixtiethStep) {
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1.0f, {60, -120}));
    step(30);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(node->getPositionY(), -60, 1e-3);
    // 59 of the 60 steps are done, so the move must still be counted; the next step ends it and
    // takes it off the node.
    step(29);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    step(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_NEAR(node->getPositionX(), 60, 1e-3);
    EXPECT_NEAR(node->getPositionY(), -120, 1e-3);
}

TEST_F(ActionTest, ZeroSecondStepInASequenceTakesNoFrame) {
    // The thumbnails' entrance: jump off screen at once, slide back in one second.
    node->setPosition(100, 500);
    node->runAction(Sequence::create({MoveBy::create(0, {1000, 0}), MoveBy::create(1.0f, {-1000, 0})}));
    step(1);
    // The jump to 1100 uses no time, so the slide gets the whole first step: 1000 / 60 = 16.67
    // back, to about 1083.33. Had the jump cost a frame, the node would still stand at 1100, and
    // the slide would end on step 61.
    EXPECT_NEAR(node->getPositionX(), 1100 - 1000.0f / 60, 1e-2);
    step(59);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, SequenceCountsAsOneRunningActionFromTheMomentItRuns) {
    // Wait, show, then pulse "for ever" (4,294,967,295 repeats): the Next button's reveal.
    node->setVisible(false);
    node->setScale(1);
    // One pulse lasts 0.4 s, so the 600 steps (10 s) further down hold about 25 of them, nowhere
    // near the end of the repeat.
    auto* pulse = Sequence::create({ScaleTo::create(0.2f, 1.1f), ScaleTo::create(0.2f, 1.0f)});
    node->runAction(Sequence::create({DelayTime::create(2.0f), Show::create(), Repeat::create(pulse, 4294967295u)}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1) << "counted before the first step";
    // 119 steps are 1.98 s, just short of the two-second wait.
    step(119);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1) << "the wait counts";
    step(1);
    EXPECT_TRUE(node->isVisible()) << "shown on the step the wait ends";
    step(600);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, RepeatRunsItsCountAndHandsOnTime) {
    // The expected steps are seconds x passes x 60: 0.25 x 3 x 60 = 45 and 0.5 x 1 x 60 = 30. Zero
    // passes still need one step in which the action is found to be over, and an instant inner
    // action takes one step for each pass.
    struct Case {
        const char* what;
        float innerSeconds;
        uint32_t times;
        int stepsToFinish;
    } cases[] = {
        {"three quarter-second moves", 0.25f, 3, 45},
        {"one pass", 0.5f, 1, 30},
        {"zero passes finish at once", 0.5f, 0, 1},
        {"instant inner: one pass per step", 0.0f, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node->stopAllActions();
        node->setPosition(0, 0);
        // The test holds its own reference, so that `timesDone()` can still be read after the node
        // has let go of the finished action.
        RefPtr<Repeat> r(Repeat::create(MoveBy::create(c.innerSeconds, {10, 0}), c.times));
        node->runAction(r.get());
        int steps = 0;
        // The limit turns a repeat that never finishes into a failed count instead of a test that
        // hangs.
        while (node->getNumberOfRunningActions() > 0 && steps < 1000) {
            step();
            ++steps;
        }
        EXPECT_EQ(steps, c.stepsToFinish);
        EXPECT_EQ(r->timesDone(), c.times);
        EXPECT_NEAR(node->getPositionX(), 10.0f * c.times, 1e-3);
    }
}

TEST_F(ActionTest, RepeatForeverOfAnInstantRunsOncePerStep) {
    int calls = 0;
    // An instant pass uses up no time, so repeating until the step's time is spent would never
    // return. One pass per step is the rule that prevents this.
    node->runAction(RepeatForever::create(CallFunc::create([&calls] { ++calls; })));
    step(5);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionTest, RepeatForeverKeepsCycling) {
    node->setPosition(0, 0);
    node->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(0.5f, {10, 0}), MoveBy::create(0.5f, {-10, 0})})));
    // A cycle lasts 60 steps. Step 15 is halfway through the outward move (5), step 75 is the same
    // point one cycle later, and step 120 is the end of the second cycle (0). The later checks
    // allow more rounding error.
    step(15);
    EXPECT_NEAR(node->getPositionX(), 5, 1e-3);
    step(60);
    EXPECT_NEAR(node->getPositionX(), 5, 1e-2);
    step(45);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-2);
}

TEST_F(ActionTest, CallStepUsesTheValuesBoundWhenItWasMade) {
    int z = 4;
    Sprite* other = Sprite::create("b.png");
    scene->addChild(other);
    Node* target = other;
    // The lambda captures `target` and `z` by value, so it keeps `other` and 4 whatever is
    // assigned to the variables afterwards. Capturing by reference would set 99 on `node`.
    node->runAction(Sequence::create(
        {DelayTime::create(0.5f), CallFunc::create([target, z] { target->setLocalZOrder(z); })}));
    z = 99;          // later changes to the members are not seen
    target = node;
    // The wait ends on step 30 and the call is made within that same step.
    step(30);
    EXPECT_EQ(other->getLocalZOrder(), 4);
    EXPECT_EQ(node->getLocalZOrder(), 0);
}

TEST_F(ActionTest, FrameAnimationKeepsTheLastFrame) {
    // Four frames of 0.1 s, six steps each. Seven steps in, the second frame shows and the sprite
    // has taken on that picture's size; after 67 steps the animation is long past its 24 and stays
    // on the fourth frame.
    node->runAction(Animate::create({"b.png", "c.png", "b.png", "c.png"}, 0.1f));
    step(1);
    EXPECT_EQ(node->getFile(), "b.png");
    step(6);   // 0.1166 s
    EXPECT_EQ(node->getFile(), "c.png");
    EXPECT_EQ(node->getContentSize(), Size(7, 9));
    step(60);
    EXPECT_EQ(node->getFile(), "c.png");
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, BackInEasingBacksAwayThenLandsOnTarget) {
    node->setPosition(0, 0);
    node->runAction(Sequence::create({DelayTime::create(0.5f), EaseBackIn::create(MoveTo::create(0.6f, {600, 0}))}));
    step(30);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3);
    float lowest = 0;
    // 0.6 s is 36 steps. The loop takes 35 of them and notes the furthest point left of the start,
    // leaving the last for the landing check.
    for (int i = 0; i < 35; ++i) {
        step();
        lowest = std::min(lowest, node->getPositionX());
    }
    EXPECT_LT(lowest, -10) << "it first moves away from its target";
    step(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 600);
}

TEST_F(ActionTest, RotateScaleAndJumpEndExactly) {
    node->setRotation(0);
    node->setPosition(50, 50);
    // The three actions run side by side, each on a property of its own: rotation, scale and
    // position. The hop has no displacement, so it must end at the height it began, 50.
    node->runAction(Sequence::create({RotateTo::create(1.0f, 90), RotateTo::create(5.0f, 0)}));
    node->runAction(ScaleTo::create(0.5f, 2.0f, 0.5f));
    node->runAction(JumpBy::create(0.4f, {0, 0}, 10, 1));
    step(12);   // 0.2 s: top of the hop
    EXPECT_NEAR(node->getPositionY(), 60, 0.05);
    step(12);
    EXPECT_FLOAT_EQ(node->getPositionY(), 50);
    step(6);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 0.5f);
    // This brings the total to 60 steps, the end of the first turn; the 300 after it are the five
    // seconds of the turn back.
    step(30);
    EXPECT_FLOAT_EQ(node->getRotation(), 90);
    step(300);
    EXPECT_FLOAT_EQ(node->getRotation(), 0);
    // RotateBy is relative, unlike the RotateTo steps above: from 0 it ends at -45.
    node->runAction(RotateBy::create(0.5f, -45));
    step(30);
    EXPECT_FLOAT_EQ(node->getRotation(), -45);
}

TEST_F(ActionTest, StopActionEndsOnlyThatOne) {
    // `runAction` returns the action, which serves as the handle for stopping just this one.
    auto* a = node->runAction(MoveBy::create(1, {10, 0}));
    node->runAction(DelayTime::create(1));
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    node->stopAction(a);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    step(60);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, AnActionIsFoundByItsTagWhileItRuns) {
    auto* slide = MoveBy::create(0.5f, {10, 0});
    slide->setTag(7);
    node->runAction(DelayTime::create(1));
    node->runAction(slide);
    EXPECT_EQ(node->getActionByTag(7), slide);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    step(30);   // over: no longer found
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionTest, ActionsOfANodeNotYetRunningWaitForIt) {
    // No parent holds this sprite yet, so the RefPtr keeps it alive through the first 60 steps.
    RefPtr<Sprite> later(Sprite::create("b.png"));
    later->setPosition(0, 0);
    later->runAction(MoveBy::create(0.5f, {30, 0}));
    step(60);
    EXPECT_EQ(later->getPositionX(), 0);
    EXPECT_EQ(later->getNumberOfRunningActions(), 1) << "a waiting action counts";
    scene->addChild(later.get());
    // The move takes its full half second from here. The 60 steps before the sprite joined the
    // scene, twice the move's length, were not counted against it.
    step(30);
    EXPECT_NEAR(later->getPositionX(), 30, 1e-3);
}

TEST_F(ActionTest, StoppingAllActionsFromACallStepIsSafe) {
    int after = 0;
    // The first call removes the very sequence that is being stepped. Both calls are instant and
    // would otherwise run in one step, so `after` staying 0 shows that the sequence breaks off at
    // once.
    node->runAction(Sequence::create({CallFunc::create([this] { node->stopAllActions(); }),
                                      CallFunc::create([&after] { ++after; })}));
    node->runAction(MoveBy::create(1, {1, 0}));
    step(2);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, CloneIsFreshAndIndependent) {
    auto* seq = Sequence::create({MoveBy::create(0.5f, {10, 0}), MoveBy::create(0.5f, {10, 0})});
    EXPECT_FLOAT_EQ(seq->getDuration(), 1.0f);
    node->setPosition(0, 0);
    node->runAction(seq);
    step(30);
    Sprite* other = Sprite::create("b.png");
    other->setPosition(0, 0);
    scene->addChild(other);
    // The original is half done when it is cloned, yet the clone starts from its first part: after
    // 30 more steps the original has moved 20 and the clone 10.
    other->runAction(seq->clone());
    step(30);
    EXPECT_NEAR(node->getPositionX(), 20, 1e-3);
    EXPECT_NEAR(other->getPositionX(), 10, 1e-3);
}

TEST_F(ActionTest, LongSequencesRunEveryPartInOrder) {
    std::vector<int> order;
    std::vector<Action*> parts;
    // Waits follow calls 1, 3 and 5. The first step therefore makes calls 0 and 1 and stops at a
    // wait; the three waits add up to 0.3 s, or 18 steps, well within the 30 that follow.
    for (int i = 0; i < 7; ++i) {
        parts.push_back(CallFunc::create([&order, i] { order.push_back(i); }));
        if (i % 2 == 1) parts.push_back(DelayTime::create(0.1f));
    }
    node->runAction(Sequence::create(parts));
    step(1);
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    step(30);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}
