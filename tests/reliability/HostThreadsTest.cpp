// The host's native callbacks (saveShareCallback, resetviewscale, resetviewscale1) come from the
// host's own threads. They must run on the game's main thread, in the order they were made, and
// none may be lost, also while the game is busy playing and while it is in the background.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/Globals.h"
#include "core/HostActivity.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"
#include "reliability/Reliability.h"

namespace reliability_test {
namespace {

enum class Callback { ShareDone, BannerOn, BannerOff };

void call(Callback c) {
    switch (c) {
        case Callback::ShareDone: saveShareCallback(); break;
        case Callback::BannerOn: resetviewscale(); break;
        case Callback::BannerOff: resetviewscale1(); break;
    }
}

float storedRatio() { return engine::store().getFloat("AdScaleRatio"); }

// Worker threads make callbacks while the main thread plays. Each callback is posted between two
// markers of the test's own, under one lock, so the three are consecutive in posting order. On the
// main thread the first marker notes the store's flush count and raises the share flag; the second
// checks that exactly that callback ran in between: one flush and the new ratio for a banner
// change, the share flag down for a finished share. A callback run on the worker itself would have
// acted before the first marker, and a lost one would leave the second marker's check unmet.
TEST(HostCallbacks, FromOtherThreadsDuringPlayTheyRunOnTheMainThreadInOrderAndNoneIsLost) {
    GameSession s(sessionOptions(9));
    relaxStore();
    s.launch();
    const std::thread::id mainThread = std::this_thread::get_id();
    engine::Stage& stage = engine::stage();
    engine::Store& store = engine::store();

    struct Posted {
        int worker;
        int seq;
        Callback what;
    };
    std::mutex postLock;
    std::vector<Posted> posted;   // posting order, guarded by postLock
    std::vector<std::string> problems;
    std::size_t delivered = 0;
    int flushesBefore = 0;

    // Into the salon steps first, where the frames are busiest.
    Player player(3);
    while (s.sceneName() != "PlayArea_1")
        for (const ReplayCommand& c : player.plan(s)) ASSERT_TRUE(run(s, c));

    constexpr int kWorkers = 4;
    const int perWorker = longTests() ? 2500 : 250;
    std::atomic<int> running{kWorkers};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 rng(static_cast<unsigned>(w) + 1);
            for (int i = 0; i < perWorker; ++i) {
                const Callback what = static_cast<Callback>(rng() % 3);
                {
                    std::lock_guard<std::mutex> lock(postLock);
                    const Posted p{w, i, what};
                    posted.push_back(p);
                    stage.postToMainThread([&] {
                        flushesBefore = store.flushCount();
                        globals().isShareRunning = true;
                    });
                    call(what);
                    stage.postToMainThread([&, p] {
                        if (std::this_thread::get_id() != mainThread) problems.push_back("a task ran off the main thread");
                        {
                            std::lock_guard<std::mutex> lock(postLock);
                            const Posted& want = posted[delivered];
                            if (want.worker != p.worker || want.seq != p.seq)
                                problems.push_back("out of order at " + std::to_string(delivered));
                        }
                        const int flushes = store.flushCount() - flushesBefore;
                        if (p.what == Callback::ShareDone) {
                            if (globals().isShareRunning || flushes != 0) problems.push_back("a share-done went astray");
                        } else {
                            const float want = p.what == Callback::BannerOn ? 0.914f : 1.0f;
                            if (flushes != 1 || storedRatio() != want) problems.push_back("a banner change went astray");
                        }
                        ++delivered;
                    });
                }
                // Paced, so that the callbacks fall on every kind of frame of the play, fades included.
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
            }
            --running;
        });
    }

    // Heavy play meanwhile: the player goes through the salon steps again and again.
    std::vector<std::string> scenes;
    const std::size_t total = static_cast<std::size_t>(kWorkers) * static_cast<std::size_t>(perWorker);
    int commands = 0;
    while (running > 0 || delivered < total) {
        for (const ReplayCommand& c : player.plan(s)) {
            ASSERT_TRUE(run(s, c));
            ++commands;
            if (scenes.empty() || scenes.back() != s.sceneName()) scenes.push_back(s.sceneName());
        }
        ASSERT_LT(commands, 2000000) << "the callbacks are not coming through";
    }
    for (std::thread& t : workers) t.join();
    s.frames(2);

    EXPECT_EQ(delivered, total);
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, the first: " << problems.front();
    std::string route;
    for (const std::string& name : scenes) route += " " + name;
    std::printf("%zu callbacks from %d threads during %d player commands (%llu frames):%s\n", total, kWorkers, commands,
                static_cast<unsigned long long>(stage.frame()), route.c_str());
}

// Callbacks wait for the main thread: made while no frame runs, or while the app is in the
// background, they act only at the next frame that runs, all of them, in order.
TEST(HostCallbacks, MadeBetweenFramesOrInTheBackgroundTheyWaitForTheNextFrame) {
    GameSession s(sessionOptions(9));
    relaxStore();
    s.launch();
    s.wait(3);
    engine::Store& store = engine::store();

    struct Case {
        const char* name;
        bool background;
    };
    for (const Case& c : {Case{"between frames", false}, Case{"in the background", true}}) {
        SCOPED_TRACE(c.name);
        if (c.background) s.background();
        globals().isShareRunning = true;
        const int flushes = store.flushCount();
        std::thread host([] {
            resetviewscale();
            saveShareCallback();
            resetviewscale1();
            resetviewscale();
        });
        host.join();
        EXPECT_EQ(store.flushCount(), flushes);   // nothing ran on the host's thread
        EXPECT_TRUE(globals().isShareRunning);
        if (c.background) {
            s.frames(3);   // no frame runs in the background
            EXPECT_EQ(store.flushCount(), flushes);
            EXPECT_TRUE(globals().isShareRunning);
            s.foreground();
        } else {
            s.frames(1);
        }
        EXPECT_EQ(store.flushCount(), flushes + 3);
        EXPECT_FALSE(globals().isShareRunning);
        EXPECT_EQ(storedRatio(), 0.914f);   // the last one made wins
        s.bannerOff();
    }
}

}  // namespace
}  // namespace reliability_test
