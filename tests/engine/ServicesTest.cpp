// Image sizes, the shared random generator, the log and URL opening.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "EngineFixture.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"

using namespace engine;

// The base fixture brings the folder dir, the engine services and an image a.png that is 100 wide;
// the tests here put their own files beside it.
class ServicesTest : public enginetest::EngineTest {};

TEST_F(ServicesTest, PngSizesComeFromTheHeaderAndBrokenFilesAreEmpty) {
    auto good = enginetest::pngHeader(640, 480);
    auto badCrc = good;
    // Byte 20 is the first byte of the height, so the header no longer agrees with its CRC.
    badCrc[20] ^= 1;
    auto notPng = good;
    // Spoils the 'P' in the signature that opens a PNG.
    notPng[1] = 'X';
    auto wrongChunk = good;
    // Byte 12 begins the chunk type, which must read IHDR. The size after it is left as it was.
    wrongChunk[12] = 'X';
    // 24 bytes reach just to the end of the height: the size is there, but the rest of the header
    // and its CRC are not.
    auto truncated = std::vector<unsigned char>(good.begin(), good.begin() + 24);
    // Well formed, but a picture without width is refused like a broken one.
    auto zeroWidth = enginetest::pngHeader(0, 5);
    struct Case {
        const char* file;
        std::vector<unsigned char> bytes;
        int w, h;
    } cases[] = {{"good.png", good, 640, 480},  {"crc.png", badCrc, 0, 0},    {"sig.png", notPng, 0, 0},
                 {"chunk.png", wrongChunk, 0, 0}, {"short.png", truncated, 0, 0}, {"zero.png", zeroWidth, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        enginetest::writeFile(dir / c.file, c.bytes);
        // A broken file still gives an Image and not null, with size 0 x 0 and its path kept.
        const Image* img = engine::images().get(c.file);
        EXPECT_EQ(img->width, c.w);
        EXPECT_EQ(img->height, c.h);
        EXPECT_EQ(img->path, (dir / c.file).string());
        EXPECT_EQ(engine::images().get(c.file), img) << "cached";
    }
    // Six files, five of them broken, and each was asked for twice, so the cached result must not
    // warn again.
    EXPECT_EQ(engine::logger().warningCount(), 5u) << "one warning per broken file";
    const Image* missing = engine::images().get("missing.png");
    // An empty path is what tells a missing file from a broken one.
    EXPECT_EQ(missing->path, "");
    EXPECT_FALSE(missing->valid());
    EXPECT_NE(missing->id, engine::images().get("good.png")->id);
}

// An image too large for any picture of the game (a small file can claim 20000 x 20000, gigabytes
// once decoded) is refused from its header alone, with one warning, and is then a missing image.
TEST_F(ServicesTest, ImagesBeyondTheSizeBoundAreRefusedAsMissing) {
    // The limit itself is still allowed, and one more on either side is not. The last case has
    // sides whose product does not fit in 32 bits.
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
        enginetest::writeFile(dir / c.file, enginetest::pngHeader(c.w, c.h));
        // The count grows from case to case, so each case compares with its own start.
        const std::size_t warnings = engine::logger().warningCount();
        const Image* img = engine::images().get(c.file);
        // Asked for a second time on purpose: the refusal must be remembered, or the count below
        // would be two higher.
        engine::images().get(c.file);
        EXPECT_EQ(img->valid(), c.kept);
        if (c.kept) {
            EXPECT_EQ(img->width, static_cast<int>(c.w));
            EXPECT_EQ(engine::logger().warningCount(), warnings);
            continue;
        }
        EXPECT_EQ(img->width, 0);
        EXPECT_EQ(img->height, 0);
        // Unlike a broken file, which keeps its path, a refused image loses it.
        EXPECT_EQ(img->path, "") << "no backend may decode it";
        EXPECT_EQ(engine::logger().warningCount(), warnings + 1);
        const std::string said = engine::logger().lastWarning();
        EXPECT_NE(said.find(c.file), std::string::npos) << said;
        EXPECT_NE(said.find(std::to_string(c.w) + " x " + std::to_string(c.h)), std::string::npos) << said;
    }
}

TEST_F(ServicesTest, SearchPathsAreTriedInOrder) {
    auto second = dir / "second";
    std::filesystem::create_directories(second);
    enginetest::writeFile(second / "only.png", enginetest::pngHeader(3, 4));
    enginetest::writeFile(second / "a.png", enginetest::pngHeader(1, 1));
    engine::images().setSearchPaths({"", dir.string(), second.string()});
    // a.png is in both folders, 100 wide in the first and 1 wide in the second, so the width tells
    // which one was taken.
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
    // 3000 draws over three values give about 1000 each, with a standard deviation near 26. The
    // margin of 120 is wide, and the fixed seed makes the result the same in each run.
    for (int c : counts) EXPECT_NEAR(c, 1000, 120);
    r.seed(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r.intInRange(1, 3), first[i]);
    EXPECT_EQ(r.intInRange(5, 5), 5);
    std::set<int> ends;
    // Two values at the very bottom of the int range, where a careless calculation of the bounds
    // would overflow. Both ends must turn up, since the range is closed.
    for (int i = 0; i < 200; ++i) ends.insert(r.intInRange(INT32_MIN, INT32_MIN + 1));
    EXPECT_EQ(ends.size(), 2u);
    for (int i = 0; i < 1000; ++i) {
        float u = r.unit();
        ASSERT_GE(u, 0.0f);
        // 1 itself is excluded, so a product of this value and a small count stays below the
        // count.
        ASSERT_LT(u, 1.0f);
    }
}

TEST_F(ServicesTest, LogKeepsTracesAndTellsLevelsApart) {
    Log& log = engine::logger();
    std::vector<std::pair<LogLevel, std::string>> sunk;
    // The lambda refers to the local list, so the sink is taken away again before the list goes
    // out of use.
    log.setSink([&](LogLevel l, const std::string& s) { sunk.emplace_back(l, s); });
    ENGINE_TRACE("x=%3.0f,y=%3.0f", 12.0, 345.0);
    ENGINE_INFO("info");
    ENGINE_WARN("careful %d", 1);
    log.setSink(nullptr);
    ASSERT_EQ(log.traces().size(), 1u);
    EXPECT_EQ(log.traces().back(), "x= 12,y=345");
    EXPECT_EQ(log.warningCount(), 1u);
    EXPECT_EQ(log.lastWarning(), "careful 1");
    // The sink gets the three levels alike, while traces() holds just the trace line and the
    // counter just the warning.
    EXPECT_EQ(sunk.size(), 3u);
    // Longer than a usual fixed buffer, so a formatter that cuts its output would be noticed.
    std::string longLine(3000, 'z');
    ENGINE_TRACE("%s", longLine.c_str());
    EXPECT_EQ(log.traces().back(), longLine);
    // Writes five lines more than are kept. The oldest are dropped, and the last one carries the
    // number kMaxTraces + 4.
    for (std::size_t i = 0; i < Log::kMaxTraces + 5; ++i) ENGINE_TRACE("%zu", i);
    EXPECT_EQ(log.traces().size(), Log::kMaxTraces);
    EXPECT_EQ(log.traces().back(), std::to_string(Log::kMaxTraces + 4));
}

TEST_F(ServicesTest, OnlyWebUrlsAreOpened) {
    // Every case here is refused before anything is started.
    XdgUrlOpener opener;
    // Beside the wrong schemes there are web addresses with no host, with a space and with a line
    // break, and "-h", which a program would read as an option.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "http://", "https://a b",
                             "http://x\n--help", "-h", "", "ftp://host/"};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        std::size_t before = engine::logger().warningCount();
        opener.open(url);
        EXPECT_EQ(engine::logger().warningCount(), before + 1);
    }
}

TEST_F(ServicesTest, PlatformOpensThroughTheInstalledOpener) {
    // The platform takes ownership on the next line; the plain pointer is kept to look at the
    // recorded list while the opener is still installed.
    auto* rec = new RecordingUrlOpener;
    engine::platform().setUrlOpener(std::unique_ptr<UrlOpener>(rec));
    engine::platform().openUrl("https://example.org/dev?id=1");
    EXPECT_EQ(rec->opened, std::vector<std::string>{"https://example.org/dev?id=1"});
}

TEST_F(ServicesTest, XdgOpenGetsTheUrlAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open first on PATH writes down the arguments it was given.
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const auto out = dir / "args.txt";
    {
        // The block closes the script before it is run, as Linux refuses to execute a file that is
        // open for writing.
        std::ofstream script(bin / "xdg-open");
        // Writes the number of arguments and then each on its own line. The result is renamed into
        // place at the end, so the loop below cannot read a half-written file.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out.string() << ".tmp'\nmv '" << out.string()
               << ".tmp' '" << out.string() << "'\n";
    }
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // Copied at once, because setenv() may make the pointer from getenv() invalid.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
    const auto marker = dir / "pwned";
    // ${IFS} would become a space in a shell, so the URL itself contains none and passes the
    // check. If a shell did read it, touch would create the marker file.
    const std::string url = "https://example.org/a?b=1&c=$(touch${IFS}" + marker.string() + ");d='x'`id`";
    XdgUrlOpener().open(url);
    ::setenv("PATH", saved.c_str(), 1);
    // The started program may finish after open() has returned, so the test waits for its file for
    // up to 200 * 10 ms, or two seconds. If it does not come, the text read below is empty and the
    // check fails.
    for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing in the URL was run";
}

TEST_F(ServicesTest, OnlyTheApplicationsOwnLocalPagesAreOpenedAsFiles) {
    const auto page = dir / "my pages" / "help.html";
    std::filesystem::create_directories(page.parent_path());
    std::ofstream(page) << "<p>help</p>";
    std::ofstream(dir / "other.html") << "<p>other</p>";
    // The URL has the space as %20, while the opener is given the plain path, so a match needs the
    // escapes decoded first.
    const std::string url = "file://" + (dir / "my%20pages" / "help.html").string();
    XdgUrlOpener opener({page.string()});
    EXPECT_TRUE(opener.isLocalPage(url));
    EXPECT_TRUE(opener.isLocalPage(url + "#contact"));
    EXPECT_TRUE(opener.isLocalPage("file://localhost" + (dir / "my%20pages" / "help.html").string()));
    // The scheme may be in capitals, and ".." is resolved before the comparison.
    EXPECT_TRUE(opener.isLocalPage("FILE://" + (dir / "my%20pages" / ".." / "my%20pages" / "help.html").string()));
    // The second entry goes through the allowed folder but resolves to other.html, so comparing
    // the start of the path would not be enough. A query is refused, although a fragment is
    // accepted above.
    const std::string refused[] = {
        "file://" + (dir / "other.html").string(),
        "file://" + (dir / "my%20pages" / ".." / "other.html").string(),
        "file://" + (dir / "my pages" / "help.html").string(),           // a raw space
        "file://" + (dir / "my%20pages" / "help.html%00.txt").string(),  // a decoded control character
        "file://" + (dir / "my%20pages" / "help.html%2").string(),       // a broken escape
        url + "?x=1",
        "file://host" + page.string(),
        "file:///etc/passwd",
    };
    for (const std::string& bad : refused) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(opener.isLocalPage(bad));
        const std::size_t before = engine::logger().warningCount();
        // open() must follow the same rule as isLocalPage(): nothing is started and one warning is
        // logged.
        opener.open(bad);
        EXPECT_EQ(engine::logger().warningCount(), before + 1);
    }
    EXPECT_FALSE(XdgUrlOpener().isLocalPage(url)) << "no page given, none opened";
}

TEST_F(ServicesTest, OpeningWithoutAnOpenerOnlyWarns) {
    // A null opener is a valid state of the platform: openUrl() then logs one warning and returns.
    engine::platform().setUrlOpener(nullptr);
    const std::size_t before = engine::logger().warningCount();
    engine::platform().openUrl("https://example.org/");
    EXPECT_EQ(engine::logger().warningCount(), before + 1);
}
