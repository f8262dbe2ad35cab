// The first frame's pages decoded ahead on a worker: handed over once, everything else decoded by
// the caller, nothing kept or left running once the prefetch is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/backend/sdl/PagePrefetch.h"

namespace engine {
namespace {

TexturePage page(const std::string& path, int w = 4, int h = 2) {
    TexturePage p;
    p.path = path;
    p.width = w;
    p.height = h;
    p.id = static_cast<unsigned>(path.size());
    return p;
}

// A decoder that says which thread decoded a page in the pixels' first byte (1: the test's own
// thread, 2: another) and counts its calls; "broken.png" does not decode.
struct FakeDecoder {
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> calls{0};
    std::weak_ptr<void> lastKeep;
    std::mutex mutex;
    bool gateOpen = true;
    std::condition_variable gate;

    PageDecoder decoder() {
        return [this](const TexturePage& p, PagePixels& out) {
            ++calls;
            {
                std::unique_lock<std::mutex> lock(mutex);
                gate.wait(lock, [this] { return gateOpen; });
            }
            if (p.path == "broken.png") return false;
            out.width = p.width;
            out.height = p.height;
            out.buffer.assign(static_cast<std::size_t>(p.width * p.height * 4), 0);
            out.buffer[0] = std::this_thread::get_id() == caller ? 1 : 2;
            auto keep = std::make_shared<int>(0);
            std::lock_guard<std::mutex> lock(mutex);
            lastKeep = keep;
            out.keep = keep;
            return true;
        };
    }
    void hold() {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = false;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            gateOpen = true;
        }
        gate.notify_all();
    }
};

TEST(PagePrefetch, AListedPageIsDecodedAheadOnceAndAnyOtherAskIsDecodedByTheCaller) {
    FakeDecoder fake;
    PageDecoder d;
    {
        PagePrefetch prefetch(fake.decoder(), {page("splash.png"), page("title.png", 8, 8)});
        d = prefetch.decoder();
        PagePixels px;
        ASSERT_TRUE(d(page("splash.png"), px));
        EXPECT_EQ(px.buffer.at(0), 2) << "decoded on the worker";
        EXPECT_EQ(px.width, 4);
        PagePixels again;
        ASSERT_TRUE(d(page("splash.png"), again));   // after a lost context, say
        EXPECT_EQ(again.buffer.at(0), 1);
        PagePixels other;
        ASSERT_TRUE(d(page("levels.png"), other));
        EXPECT_EQ(other.buffer.at(0), 1);
        // A page of the same file with another size is not the one decoded ahead.
        PagePixels resized;
        ASSERT_TRUE(d(page("title.png", 16, 16), resized));
        EXPECT_EQ(resized.buffer.at(0), 1);
        EXPECT_EQ(resized.width, 16);
    }
    // The prefetch is gone: the decoder it gave still works, on the caller's thread.
    PagePixels later;
    ASSERT_TRUE(d(page("title.png", 8, 8), later));
    EXPECT_EQ(later.buffer.at(0), 1);
    EXPECT_EQ(fake.calls, 6);
}

TEST(PagePrefetch, TheCallerWaitsForAPageTheWorkerIsStillDecoding) {
    FakeDecoder fake;
    fake.hold();
    PagePrefetch prefetch(fake.decoder(), {page("splash.png")});
    PageDecoder d = prefetch.decoder();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fake.release();
    });
    PagePixels px;
    ASSERT_TRUE(d(page("splash.png"), px));
    opener.join();
    EXPECT_EQ(px.buffer.at(0), 2);
    EXPECT_EQ(fake.calls, 1) << "not decoded twice while it waited";
}

TEST(PagePrefetch, APageTheWorkerCouldNotDecodeIsAskedOfTheDecoderAgain) {
    FakeDecoder fake;
    PagePrefetch prefetch(fake.decoder(), {page("broken.png")});
    PagePixels px;
    EXPECT_FALSE(prefetch.decoder()(page("broken.png"), px));
    EXPECT_EQ(fake.calls, 2);
}

TEST(PagePrefetch, PixelsNobodyTookAreFreedWithThePrefetch) {
    FakeDecoder fake;
    PageDecoder d;   // held on, as the renderer holds it after the first frame
    {
        PagePrefetch prefetch(fake.decoder(), {page("splash.png")});
        d = prefetch.decoder();
    }
    EXPECT_EQ(fake.calls, 1);
    EXPECT_TRUE(fake.lastKeep.expired());
}

TEST(PagePrefetch, ADecoderThatReadsRowsLaterIsReadToTheEndOnTheWorker) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> readOnCaller{false};
    PageDecoder rows = [&](const TexturePage& p, PagePixels& out) {
        out.width = p.width;
        out.height = p.height;
        auto left = std::make_shared<int>(p.height);
        out.keep = left;
        out.readRows = [&, left, w = p.width](uint8_t* dst, int count) {
            if (std::this_thread::get_id() == caller) readOnCaller = true;
            if (count > *left) return false;
            *left -= count;
            std::fill(dst, dst + std::size_t(w * count * 4), uint8_t(7));
            return true;
        };
        return true;
    };
    PagePrefetch prefetch(rows, {page("splash.png", 4, 3)});
    PagePixels px;
    ASSERT_TRUE(prefetch.decoder()(page("splash.png", 4, 3), px));
    EXPECT_FALSE(readOnCaller);
    EXPECT_FALSE(px.readRows) << "nothing left to read on the caller's thread";
    ASSERT_EQ(px.buffer.size(), 4u * 3 * 4);
    EXPECT_EQ(std::count(px.buffer.begin(), px.buffer.end(), 7), 48);
}

TEST(PagePrefetch, NothingListedStartsNoWork) {
    FakeDecoder fake;
    {
        PagePrefetch prefetch(fake.decoder(), {});
        PagePixels px;
        ASSERT_TRUE(prefetch.decoder()(page("splash.png"), px));
        EXPECT_EQ(px.buffer.at(0), 1);
    }
    EXPECT_EQ(fake.calls, 1);
}

}  // namespace
}  // namespace engine
