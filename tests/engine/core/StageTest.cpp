// Scene replacement, fades, the replace hook, posted tasks, captures and reset.
#include <thread>

#include "EngineFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/Layer.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

using namespace engine;

namespace {

// A scene that reports its own destruction and counts what reaches it.
class ProbeScene : public Scene {
public:
    // The scene comes back autoreleased, so a test that does not hand it to the stage soon must
    // hold its own reference. A null log makes the scene silent; any other log has to outlive it,
    // because the destructor writes to it.
    static ProbeScene* make(const std::string& name, std::vector<std::string>* log) {
        auto* s = makeAutoreleased<ProbeScene>();
        s->setName(name);
        s->log_ = log;
        auto* keys = EventListenerKeyboard::create();
        // The callbacks hold the scene as a plain pointer. That works because the listeners are
        // bound to the scene below and are dropped with it; a counted reference would keep the
        // scene alive and hide a missing destruction.
        keys->onKeyReleased = [s](KeyCode, Event*) { ++s->keys; };
        auto* touches = EventListenerTouchAllAtOnce::create();
        touches->onTouchesBegan = [s](const std::vector<Touch*>&, Event*) { ++s->touches; };
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(keys, s);
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(touches, s);
        return s;
    }
    ~ProbeScene() override {
        if (log_) log_->push_back("destroyed " + getName());
    }
    void onEnter() override {
        Scene::onEnter();
        if (log_) log_->push_back("enter " + getName());
    }
    void onExit() override {
        Scene::onExit();
        if (log_) log_->push_back("exit " + getName());
    }
    int keys = 0, touches = 0;

private:
    std::vector<std::string>* log_ = nullptr;
};

// It stands in for a real capture: nothing is written to disk, and the size of the draw list is
// noted at the moment of the call, which shows whether the frame had been drawn by then.
class RecordingCapturer : public FrameCapturer {
public:
    bool capture(const DrawList& list, const std::string& path) override {
        paths.push_back(path);
        sizes.push_back(list.size());
        return true;
    }
    std::vector<std::string> paths;
    std::vector<std::size_t> sizes;
};

}  // namespace

class StageTest : public engine_test::EngineTest {
protected:
    Stage& stage() { return engine::stage(); }
    std::vector<std::string> log;
};

TEST_F(StageTest, ReplacementIsAppliedBetweenFramesAndTheLaterRequestWins) {
    auto* a = ProbeScene::make("A", &log);
    stage().scenes().runWithScene(a);
    std::vector<Scene*> hooked;
    stage().scenes().setReplaceHook([&](Scene* s) { hooked.push_back(s); });
    EXPECT_TRUE(hooked.empty()) << "the first scene is no replacement";
    auto* b = ProbeScene::make("B", &log);
    auto* c = ProbeScene::make("C", &log);
    // This request is overtaken by the next one before it is applied, so its one-second fade must
    // vanish with it: C appears within a single step.
    stage().scenes().replaceScene(b, 1.0f);
    stage().scenes().replaceScene(c);
    // Until the step, the running scene and the target differ: the old scene still runs while the
    // target already names the latest request.
    EXPECT_EQ(stage().scenes().getRunningScene(), a);
    EXPECT_EQ(stage().scenes().getTargetScene(), c);
    step();
    EXPECT_EQ(stage().scenes().getRunningScene(), c);
    EXPECT_EQ(hooked, std::vector<Scene*>{c});
    // The old scene exits before the new one enters, and both A and the unused B are freed only
    // after that. B has no enter or exit line at all.
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "exit A", "enter C", "destroyed A", "destroyed B"}))
        << "the dropped request was never shown";
}

TEST_F(StageTest, FadeRunsBothScenesBlocksInputAndEndsTheOutgoingSceneOnTime) {
    auto* a = ProbeScene::make("A", &log);
    stage().scenes().runWithScene(a);
    Node* moverA = Node::create();
    a->addChild(moverA);
    int timerA = 0;
    // The delay is chosen to end inside the fade: the timer starts here, one frame passes before
    // the request, one applies it and thirty more follow.
    a->scheduleOnce([&] { ++timerA; }, 0.5f, "late");
    step();

    auto* b = ProbeScene::make("B", &log);
    Node* moverB = Node::create();
    b->addChild(moverB);
    int timerB = 0;
    // B is not running yet, so this timer waits until the scene enters. Half a second is 30
    // frames, exactly the number stepped before the check.
    b->scheduleOnce([&] { ++timerB; }, 0.5f, "enableKeypad");
    moverA->runAction(MoveBy::create(1, {60, 0}));
    moverB->runAction(MoveBy::create(1, {60, 0}));
    std::vector<Scene*> hooked;
    stage().scenes().setReplaceHook([&](Scene* s) { hooked.push_back(s); });
    stage().scenes().replaceScene(b, 1.0f);
    step();   // applied at the end of this step
    ASSERT_NE(stage().scenes().activeFade(), nullptr);
    EXPECT_TRUE(b->isRunning());
    EXPECT_TRUE(a->isRunning());
    ASSERT_EQ(hooked.size(), 1u);
    // The hook is called twice for a faded replacement: now with the fade scene itself and, once
    // that has ended, with the incoming scene. The target names B throughout.
    EXPECT_EQ(hooked[0], stage().scenes().activeFade());
    EXPECT_EQ(stage().scenes().getTargetScene(), b);

    driver.key(KeyCode::Back, false);
    driver.touches(TouchPhase::Began, {{10, 10}});
    step(30);
    EXPECT_EQ(timerA, 1) << "the outgoing scene's timers keep running";
    EXPECT_EQ(timerB, 1) << "the incoming scene's timers started at once";
    // The mover covers 60 units in a second, so 30 frames of 1/60 second bring it to 30, which
    // also shows that B's actions start with the fade and not after it.
    EXPECT_NEAR(moverB->getPositionX(), 30, 0.5);
    EXPECT_EQ(a->keys + a->touches + b->keys + b->touches, 0) << "no input during a fade";

    // These bring the fade to 59 of its 60 frames, one short of the end, so the next single step
    // pins the exact frame on which it finishes.
    step(29);
    EXPECT_NE(stage().scenes().activeFade(), nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), "destroyed A"), 0);
    step(1);
    EXPECT_EQ(stage().scenes().activeFade(), nullptr);
    EXPECT_EQ(stage().scenes().getRunningScene(), b);
    EXPECT_EQ(std::count(log.begin(), log.end(), "destroyed A"), 1) << "the outgoing scene dies when the fade ends";
    ASSERT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked[1], b);

    // One release after the fade must give a count of one. Had the earlier release been held back,
    // it would be two.
    driver.key(KeyCode::Back, false);
    step();
    EXPECT_EQ(b->keys, 1) << "input was dropped during the fade, not queued";
}

TEST_F(StageTest, FadeDrawsTheOutgoingSceneThenTheIncomingUnderBlack) {
    Scene* a = Scene::create();
    a->addChild(Sprite::create("a.png"));
    Scene* b = Scene::create();
    b->addChild(Sprite::create("b.png"));
    stage().scenes().runWithScene(a);
    stage().scenes().replaceScene(b, 1.0f);
    step();
    // A quarter of the fade has passed. The black cover reaches full strength at the halfway
    // point, so its alpha is 0.25 / 0.5 * 255, about 128. Only the outgoing scene is drawn under
    // it.
    step(15);
    const auto& cmds = stage().drawList().commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].image->file, "a.png");
    EXPECT_EQ(cmds[1].image, nullptr);
    EXPECT_NEAR(cmds[1].color.a, 128, 2);
    // At frame 45 of 60 the cover is on its way out: (1 - 0.75) / 0.5 * 255 is again about 128.
    // The scenes have switched at the middle, so only the incoming one is drawn now.
    step(30);
    ASSERT_EQ(stage().drawList().size(), 2u);
    EXPECT_EQ(stage().drawList().commands()[0].image->file, "b.png");
    EXPECT_NEAR(stage().drawList().commands()[1].color.a, 128, 2);
}

TEST_F(StageTest, RequestDuringAFadeReplacesItsTargetWhenItEnds) {
    auto* a = ProbeScene::make("A", &log);
    stage().scenes().runWithScene(a);
    auto* b = ProbeScene::make("B", &log);
    stage().scenes().replaceScene(b, 0.5f);
    step();
    // Nothing on the stage refers to C until the timer asks for it several frames later, so this
    // reference keeps it alive after the pool has let go of it. It is also why the log shows no
    // destruction of C.
    RefPtr<ProbeScene> c(ProbeScene::make("C", &log));
    b->scheduleOnce([&] { stage().scenes().replaceScene(c.get()); }, 0.1f, "go");
    // The timer fires after about 6 frames of a 30-frame fade. The request must wait for the end,
    // so B enters before A exits, as in any fade, and C enters only after A is gone and B has
    // left.
    step(30);
    EXPECT_EQ(stage().scenes().getRunningScene(), c.get());
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "exit A", "destroyed A", "exit B", "enter C",
                                             "destroyed B"}));
}

TEST_F(StageTest, PostedTasksRunAtTheNextStepInOrder) {
    stage().scenes().runWithScene(Scene::create());
    std::vector<int> order;
    std::thread t([&] {
        stage().postToMainThread([&] { order.push_back(1); });
        stage().postToMainThread([&] { order.push_back(2); });
    });
    // Joining first means that both tasks are queued before the check and that the other thread is
    // finished, so the plain vector needs no lock when the tasks run in step().
    t.join();
    EXPECT_TRUE(order.empty());
    // Stopping the animation must hold the queued tasks back without losing them: they run, still
    // in order, at the first step after the restart.
    stage().stopAnimation();
    step();
    EXPECT_TRUE(order.empty()) << "a stopped frame loop runs nothing";
    stage().startAnimation();
    step();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(StageTest, CaptureIsWrittenAfterTheFrameIsDrawn) {
    auto* cap = new RecordingCapturer;
    engine::platform().setFrameCapturer(std::unique_ptr<FrameCapturer>(cap));
    Scene* s = Scene::create();
    s->addChild(Sprite::create("a.png"));
    stage().scenes().runWithScene(s);
    stage().setWritablePath(dir.string());
    bool ok = false;
    std::string got;
    // The request only queues the capture; the callback comes during the next step, with the bare
    // file name joined to the writable path set above.
    stage().captureScreen([&](bool success, const std::string& p) { ok = success; got = p; }, "Saved_Image.png");
    EXPECT_TRUE(got.empty());
    step();
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, (dir / "Saved_Image.png").string());
    ASSERT_EQ(cap->sizes.size(), 1u);
    // No frame had been drawn before that step, so one command in the list proves that the capture
    // came after the drawing of the same frame.
    EXPECT_EQ(cap->sizes[0], 1u);

    // The platform owned the capturer, so cap must not be used from here on.
    engine::platform().setFrameCapturer(nullptr);
    // Starting from true means that only a callback reporting failure can make the check pass; a
    // callback that never came would leave it true.
    ok = true;
    stage().captureScreen([&](bool success, const std::string&) { ok = success; }, "/tmp/x.png");
    step();
    EXPECT_FALSE(ok) << "no capturer: reported as a failure";
}

TEST_F(StageTest, ShutdownDropsEverything) {
    auto* a = ProbeScene::make("A", &log);
    stage().scenes().runWithScene(a);
    a->addChild(Sprite::create("a.png"));
    a->scheduleOnce([] {}, 5, "k");
    stage().scenes().replaceScene(ProbeScene::make("B", &log), 1);
    stage().scenes().setOverlay(Node::create());
    driver.key(KeyCode::Back, false);
    // Three frames into a 60-frame fade, the stage holds two scenes, an overlay, a waiting timer
    // and their listeners, so the shutdown has to clean up from the middle of a transition.
    step(3);
    stage().shutdown();
    EXPECT_EQ(stage().scenes().getRunningScene(), nullptr);
    EXPECT_EQ(stage().scenes().getOverlay(), nullptr);
    EXPECT_EQ(stage().dispatcher().listenerCount(), 0u);
    EXPECT_EQ(stage().scheduler().activeNodeCount(), 0u);
    EXPECT_EQ(Node::liveCount(), baseline);
    // The shutdown empties the stage but leaves its view in place.
    EXPECT_NE(stage().getView(), nullptr);
}

TEST_F(StageTest, DuringAFadeOnlyTheOverlayHearsInput) {
    auto* a = ProbeScene::make("A", nullptr);
    stage().scenes().runWithScene(a);
    Node* overlay = Node::create();
    stage().scenes().setOverlay(overlay);
    int overlayKeys = 0;
    auto* l = EventListenerKeyboard::create();
    l->onKeyReleased = [&overlayKeys](KeyCode, Event*) { ++overlayKeys; };
    // The listener is bound to the overlay, which belongs to neither scene. That is what separates
    // it from the probes' own listeners, which must stay silent while the fade runs.
    stage().dispatcher().addEventListenerWithSceneGraphPriority(l, overlay);
    auto* b = ProbeScene::make("B", nullptr);
    stage().scenes().replaceScene(b, 1.0f);
    // This step only starts the fade; the key has to come after it, or the old scene would still
    // be the one listening.
    step();
    driver.key(KeyCode::Back, false);
    step();
    EXPECT_EQ(overlayKeys, 1);
    EXPECT_EQ(a->keys + b->keys, 0);
}

TEST_F(StageTest, OverlayRunsAcrossReplacementsAndDrawsOnTop) {
    stage().scenes().runWithScene(Scene::create());
    Sprite* dlg = Sprite::create("c.png");
    dlg->setGlobalZOrder(-5);   // sorted within the overlay only
    stage().scenes().setOverlay(dlg);
    Scene* s = Scene::create();
    s->addChild(Sprite::create("a.png"));
    stage().scenes().replaceScene(s);
    int fired = 0;
    // The timer needs about 6 frames, and the scene is replaced in the first of the ten, so it can
    // fire only if the overlay keeps running through the change.
    dlg->scheduleOnce([&] { ++fired; }, 0.1f, "k");
    step(10);
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(stage().drawList().size(), 2u);
    EXPECT_EQ(stage().drawList().commands()[1].image->file, "c.png");
}
