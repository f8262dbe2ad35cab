// The desktop main loop on SDL's dummy video driver (no display): launch through the view factory,
// the frame loop, background and foreground hooks, quitting with the store flushed, and the assets
// folder lookup.
#include <SDL.h>

#include <cstdlib>

#include "SdlFixture.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/core/Application.h"
#include "engine/core/Audio.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/Store.h"

using namespace engine;

namespace {

// Keeps the hooks in the order they arrive, so a test can compare the whole list: a hook that is
// missing, doubled or out of turn changes it.
class RecordingApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        // Leaves before a view or scene is made, so a failed launch has nothing for the loop to
        // step.
        if (!launchSucceeds) return false;
        Stage& stage = engine::stage();
        if (!stage.getView()) stage.createView();
        // Copied here rather than read after the run, because the test is about what launch itself
        // can see.
        viewAtLaunch = stage.getView() ? stage.getView()->getFrameSize() : Size{};
        stage.scenes().runWithScene(Scene::create());
        return true;
    }
    void initGLContextAttrs() override { calls.push_back("gl"); }
    void applicationDidEnterBackground() override {
        calls.push_back("background");
        // This stops the stage clock. The minimise test relies on it when it compares the stage's
        // frame number across callbacks.
        engine::stage().stopAnimation();
    }
    void applicationWillEnterForeground() override {
        calls.push_back("foreground");
        engine::stage().startAnimation();
    }

    bool launchSucceeds = true;
    Size viewAtLaunch;
    std::vector<std::string> calls;
};

// SDL_PushEvent copies the event into its queue, so the local may go out of scope. The window
// field matters for SDL_WINDOWEVENT; other types leave windowEvent at 0.
void push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.event = windowEvent;
    SDL_PushEvent(&e);
}

class DesktopTest : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        // Both drivers have to be chosen before runDesktop brings SDL up. The last argument
        // replaces a value that the environment already has.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::store().open((dir / "data").string());
    }
    void TearDown() override {
        // The environment belongs to the process, so the dummy drivers would otherwise carry over
        // into later tests.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_AUDIODRIVER");
        SdlTest::TearDown();
    }
};

}  // namespace

TEST_F(DesktopTest, LaunchMakesTheWindowViewAndTheLoopStepsUntilTold) {
    RecordingApp app;
    DesktopOptions options;
    int frames = 0;
    uint64_t stageFrames = 0;
    bool audioWasSdl = false;
    // Runs inside the loop, where the SDL audio backend is still installed; after runDesktop
    // returns it is too late to look. The result is true for frames 1 to 4 and false at 5, which
    // ends the loop.
    options.afterFrame = [&] {
        stageFrames = engine::stage().frame();
        audioWasSdl = dynamic_cast<NullAudioBackend*>(&engine::audio().backend()) == nullptr;
        return ++frames < 5;
    };
    const int flushesBefore = engine::store().flushCount();
    EXPECT_EQ(runDesktop(app, options), 0);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"gl", "launch"}));
    // ASSERT, since the next line dereferences the view.
    ASSERT_NE(engine::stage().getView(), nullptr);
    EXPECT_EQ(engine::stage().getView()->title(), "sdl test");   // the title the context was given
    EXPECT_EQ(app.viewAtLaunch, (Size{576, 768})) << "the view has the window's pixels when launch sees it";
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(stageFrames, 5u) << "one stage step per frame";
    EXPECT_TRUE(audioWasSdl) << "SDL_mixer plays while the window runs";
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(&engine::audio().backend()), nullptr)
        << "and is closed with the window";
    EXPECT_EQ(engine::store().flushCount(), flushesBefore + 1) << "the store is flushed at the end";
    EXPECT_NE(engine::platform().frameCapturer(), nullptr) << "the software capturer is installed";
}

TEST_F(DesktopTest, MinimiseAndRestoreCallTheHooksOnceEachAndQuitFlushes) {
    RecordingApp app;
    DesktopOptions options;
    options.audio = false;
    int frames = 0;
    uint64_t stageFrameInBackground = 0;
    // The callback goes on being called in the background, so frame numbers can serve as the
    // script: leave at 2, sample at 3, compare and return at 5, quit at 7. Each change is pushed
    // as two events, yet one hook call is expected.
    options.afterFrame = [&] {
        switch (++frames) {
        case 2:
            push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
            push(SDL_APP_WILLENTERBACKGROUND);
            break;
        case 3: stageFrameInBackground = engine::stage().frame(); break;
        case 5:
            EXPECT_EQ(engine::stage().frame(), stageFrameInBackground) << "no time passes in the background";
            push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
            push(SDL_APP_DIDENTERFOREGROUND);
            break;
        case 7: push(SDL_QUIT); break;
        case 50: return false;   // the quit was not seen: end anyway
        }
        return true;
    };
    EXPECT_EQ(runDesktop(app, options), 0);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"gl", "launch", "background", "foreground"}));
    EXPECT_EQ(frames, 7) << "the loop ends at the quit event";
    EXPECT_EQ(engine::store().flushCount(), 1);
}

TEST_F(DesktopTest, FailedLaunchEndsWithStatusOne) {
    RecordingApp app;
    app.launchSucceeds = false;
    DesktopOptions options;
    options.audio = false;
    int frames = 0;
    // Would allow three frames, so a count of 0 shows that the loop was not entered.
    options.afterFrame = [&] { return ++frames < 3; };
    EXPECT_EQ(runDesktop(app, options), 1);
    EXPECT_EQ(frames, 0);
}

