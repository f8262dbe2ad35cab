// Image sizes, the shared random generator, the log and URL opening.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "EngineFixture.h"
#include "engine/backend/headless/RecordingUrlOpener.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"

using namespace engine;

class ServicesTest : public engine_test::EngineTest {};

TEST_F(ServicesTest, PngSizesComeFromTheHeaderAndBrokenFilesAreEmpty) {
    auto good = engine_test::pngHeader(640, 480);
    auto badCrc = good;
    // A PNG has 8 signature bytes, then the IHDR chunk: length at 8, type at 12, width at 16,
    // height at 20 and the CRC at 29. This flips a bit of the height and leaves the CRC as it was,
    // so only the checksum can reveal the damage.
    badCrc[20] ^= 1;
    auto notPng = good;
    notPng[1] = 'X';
    auto wrongChunk = good;
    wrongChunk[12] = 'X';
    // The first 24 bytes hold the complete width and height but not the rest of the chunk, so a
    // reader that stopped after the sizes would wrongly accept the file.
    auto truncated = std::vector<unsigned char>(good.begin(), good.begin() + 24);
    auto zeroWidth = engine_test::pngHeader(0, 5);
    struct Case {
        const char* file;
        std::vector<unsigned char> bytes;
        int w, h;
    } cases[] = {{"good.png", good, 640, 480},  {"crc.png", badCrc, 0, 0},    {"sig.png", notPng, 0, 0},
                 {"chunk.png", wrongChunk, 0, 0}, {"short.png", truncated, 0, 0}, {"zero.png", zeroWidth, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        engine_test::writeFile(dir / c.file, c.bytes);
        const Image* img = engine::images().get(c.file);
        EXPECT_EQ(img->width, c.w);
        EXPECT_EQ(img->height, c.h);
        // A broken file keeps its path, because it was found; an empty path marks an image with no
        // file to load, as for missing.png below.
        EXPECT_EQ(img->path, (dir / c.file).string());
        EXPECT_EQ(engine::images().get(c.file), img) << "cached";
    }
    // Each of the five broken files was asked for twice, so this total also shows that a failure
    // is cached and not read and reported again.
    EXPECT_EQ(engine::logger().warningCount(), 5u) << "one warning per broken file";
    const Image* missing = engine::images().get("missing.png");
    EXPECT_EQ(missing->path, "");
    EXPECT_FALSE(missing->valid());
    EXPECT_NE(missing->id, engine::images().get("good.png")->id);
}

// An image too large for any picture of the game (a small file can claim 20000 x 20000, gigabytes
// once decoded) is refused from its header alone, with one warning, and is then a missing image.
TEST_F(ServicesTest, ImagesBeyondTheSizeBoundAreRefusedAsMissing) {
    // The limit itself is still allowed. Each side is pushed one past it on its own, with the
    // other side at 1, so a check of the area alone would not pass. The last row claims the
    // largest signed 32-bit value, which a product computed in 32 bits could not hold.
    struct Case {
        const char* file;
        uint32_t w, h;
        bool kept;
    } cases[] = {{"largest.png", ImageCache::kMaxSide, ImageCache::kMaxSide, true},
                 {"wide.png", ImageCache::kMaxSide + 1, 1, false},
                 {"tall.png", 1, ImageCache::kMaxSide + 1, false},
                 {"bomb.png", 20000, 20000, false},
                 {"huge.png", 0x7fffffff, 0x7fffffff, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        engine_test::writeFile(dir / c.file, engine_test::pngHeader(c.w, c.h));
        // The log is shared by all rows, so each row measures the increase from its own start.
        const std::size_t warnings = engine::logger().warningCount();
        const Image* img = engine::images().get(c.file);
        // The second request must come from the cache; otherwise a refused file would add two
        // warnings instead of one.
        engine::images().get(c.file);
        EXPECT_EQ(img->valid(), c.kept);
        if (c.kept) {
            EXPECT_EQ(img->width, static_cast<int>(c.w));
            EXPECT_EQ(engine::logger().warningCount(), warnings);
            continue;
        }
        EXPECT_EQ(img->width, 0);
        EXPECT_EQ(img->height, 0);
        EXPECT_EQ(img->path, "") << "no backend may decode it";
        EXPECT_EQ(engine::logger().warningCount(), warnings + 1);
        const std::string said = engine::logger().lastWarning();
        EXPECT_NE(said.find(c.file), std::string::npos) << said;
        // The warning has to state the claimed size as well as the file name, since the image
        // itself reads as 0 x 0 afterwards.
        EXPECT_NE(said.find(std::to_string(c.w) + " x " + std::to_string(c.h)), std::string::npos) << said;
    }
}

TEST_F(ServicesTest, SearchPathsAreTriedInOrder) {
    auto second = dir / "second";
    std::filesystem::create_directories(second);
    engine_test::writeFile(second / "only.png", engine_test::pngHeader(3, 4));
    // This name exists in both folders with different sizes, so a width of 100 instead of 1 shows
    // that the earlier path wins, while only.png shows that the search goes on to later ones.
    engine_test::writeFile(second / "a.png", engine_test::pngHeader(1, 1));
    engine::images().setSearchPaths({"", dir.string(), second.string()});
    EXPECT_EQ(engine::images().get("a.png")->width, 100);
    EXPECT_EQ(engine::images().get("only.png")->width, 3);
}

TEST_F(ServicesTest, RandomIsUniformInAClosedRangeAndRepeatsWithTheSeed) {
    Random& r = engine::rng();
    r.seed(42);
    std::vector<int> first;
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        int v = r.intInRange(1, 3);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        ++counts[v - 1];
        if (i < 20) first.push_back(v);
    }
    // Each value is expected 3000 / 3 = 1000 times with a standard deviation of about 26, so 120
    // is a wide margin. The fixed seed makes the outcome the same on each run.
    for (int c : counts) EXPECT_NEAR(c, 1000, 120);
    // Seeding again must restore the whole state, not just part of it, for the first 20 values to
    // repeat after 3000 draws.
    r.seed(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r.intInRange(1, 3), first[i]);
    EXPECT_EQ(r.intInRange(5, 5), 5);
    std::set<int> ends;
    // The lowest possible ints test the range arithmetic at its edge. Both values must turn up,
    // and 200 fair draws would practically never miss one.
    for (int i = 0; i < 200; ++i) ends.insert(r.intInRange(INT32_MIN, INT32_MIN + 1));
    EXPECT_EQ(ends.size(), 2u);
    for (int i = 0; i < 1000; ++i) {
        float u = r.unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

TEST_F(ServicesTest, LogKeepsTracesAndTellsLevelsApart) {
    Log& log = engine::logger();
    std::vector<std::pair<LogLevel, std::string>> sunk;
    log.setSink([&](LogLevel l, const std::string& s) { sunk.emplace_back(l, s); });
    ENGINE_TRACE("x=%3.0f,y=%3.0f", 12.0, 345.0);
    ENGINE_INFO("info");
    ENGINE_WARN("careful %d", 1);
    // The sink holds a reference to the local vector, so it is taken out before the lines below
    // add to it and before the vector goes away.
    log.setSink(nullptr);
    // Only the trace line is kept in traces; the info and warning lines reach the sink but not
    // this list.
    ASSERT_EQ(log.traces().size(), 1u);
    EXPECT_EQ(log.traces().back(), "x= 12,y=345");
    EXPECT_EQ(log.warningCount(), 1u);
    EXPECT_EQ(log.lastWarning(), "careful 1");
    EXPECT_EQ(sunk.size(), 3u);
    // The line is far longer than a typical fixed formatting buffer, so a cut would show in the
    // comparison.
    std::string longLine(3000, 'z');
    ENGINE_TRACE("%s", longLine.c_str());
    EXPECT_EQ(log.traces().back(), longLine);
    // The loop writes five lines more than the list may hold. The size must stay at the limit and
    // the newest line, numbered kMaxTraces + 4, must be there, so old lines are the ones dropped.
    for (std::size_t i = 0; i < Log::kMaxTraces + 5; ++i) ENGINE_TRACE("%zu", i);
    EXPECT_EQ(log.traces().size(), Log::kMaxTraces);
    EXPECT_EQ(log.traces().back(), std::to_string(Log::kMaxTraces + 4));
}

TEST_F(ServicesTest, PlatformOpensThroughTheInstalledOpener) {
    // The platform takes ownership in the next line; the raw pointer is kept only to read the
    // record and is valid while this opener stays installed.
    auto* rec = new RecordingUrlOpener;
    engine::platform().setUrlOpener(std::unique_ptr<UrlOpener>(rec));
    engine::platform().openUrl("https://example.org/dev?id=1");
    EXPECT_EQ(rec->opened, std::vector<std::string>{"https://example.org/dev?id=1"});
}

TEST_F(ServicesTest, OpeningWithoutAnOpenerOnlyWarns) {
    engine::platform().setUrlOpener(nullptr);
    const std::size_t before = engine::logger().warningCount();
    engine::platform().openUrl("https://example.org/");
    EXPECT_EQ(engine::logger().warningCount(), before + 1);
}
