// The remembered window: the file (round trip, safe replacement, damaged files) and the screen
// arithmetic (the first window, a remembered one on screens that changed).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SdlFixture.h"
#include "engine/backend/sdl/WindowPlacement.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class WindowPlacementTest : public sdl_test::SdlTest {
protected:
    void write(const std::string& text) { std::ofstream(dir / "window.txt") << text; }
    std::string file() const { return (dir / "window.txt").string(); }
};

}  // namespace

TEST_F(WindowPlacementTest, SavedPlacementReadsBackAndLeavesNoTemporaryFile) {
    WindowPlacement p;
    p.window = {-300, 40, 500, 640};   // on a screen left of the first
    p.borders = {22, 1, 4, 1};
    p.fullscreen = true;
    ASSERT_TRUE(saveWindowPlacement(file(), p));
    // Saved again over itself: replaced, not appended.
    ASSERT_TRUE(saveWindowPlacement(file(), p));
    WindowPlacement back;
    ASSERT_TRUE(loadWindowPlacement(file(), back));
    EXPECT_EQ(back.window, p.window);
    EXPECT_EQ(back.borders, p.borders);
    EXPECT_TRUE(back.fullscreen);
    EXPECT_FALSE(back.maximized);
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        ++files;
        EXPECT_EQ(e.path().filename(), "window.txt");
    }
    EXPECT_EQ(files, 1);
}

TEST_F(WindowPlacementTest, DamagedOrStrangeFilesAreNoPlacement) {
    const char* damaged[] = {
        "",                                                        // empty (a crash before the rename cannot leave it, but a disk can)
        "x 10\ny 10\nwidth 500\n",                                 // cut short
        "x 10\ny 10\nwidth 500\nheight 0\n",                       // no size
        "x 10\ny 10\nwidth -500\nheight 640\n",
        "x 10\ny ten\nwidth 500\nheight 640\n",                    // not a number
        "x 10\ny 10\nwidth 99999999999\nheight 640\n",             // absurd
        "x 10 y 10 width 500 height 640",                          // not the format
    };
    for (const char* text : damaged) {
        write(text);
        WindowPlacement p;
        p.window = {1, 2, 3, 4};
        EXPECT_FALSE(loadWindowPlacement(file(), p)) << text;
        EXPECT_EQ(p.window, (PixelRect{1, 2, 3, 4})) << "left untouched";
    }
    // Unknown lines from a newer build are skipped.
    write("# note\nx 10\ny 20\nwidth 500\nheight 640\nmonitor 2\n");
    WindowPlacement p;
    ASSERT_TRUE(loadWindowPlacement(file(), p));
    EXPECT_EQ(p.window, (PixelRect{10, 20, 500, 640}));
    // A FIFO in its place neither hangs nor counts; a folder neither.
    fs::remove(dir / "window.txt");
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_FALSE(loadWindowPlacement(file(), p));
    fs::remove(dir / "window.txt");
    fs::create_directory(dir / "window.txt");
    EXPECT_FALSE(loadWindowPlacement(file(), p));
    EXPECT_FALSE(saveWindowPlacement(file(), p)) << "cannot replace a folder";
    EXPECT_FALSE(loadWindowPlacement((dir / "missing.txt").string(), p));
}

TEST(WindowArithmeticTest, TheFirstWindowIsTheLargestThatFitsWithItsFrame) {
    const Size shape{768, 1024};
    const WindowBorders frame{30, 2, 6, 2};
    const struct {
        PixelRect usable;
        WindowBorders borders;
        PixelRect want;
    } cases[] = {
        {{0, 0, 800, 600}, frame, {2 + (796 - 423) / 2, 30, 423, 564}},         // small screen: not cut off
        {{0, 27, 1920, 1053}, frame, {2 + (1916 - 763) / 2, 57, 763, 1017}},    // 1080p with a top panel
        {{0, 0, 3840, 2112}, frame, {2 + (3836 - 1557) / 2, 30, 1557, 2076}},   // 4K: not tiny
        {{0, 0, 1280, 1024}, {}, {256, 0, 768, 1024}},                            // no window manager
        {{0, 0, 600, 1400}, {}, {0, 300, 600, 800}},                              // a portrait screen
        {{0, 0, 100, 60}, {}, {2, 0, 96, 128}},                                   // never below the minimum, never above the top
    };
    for (auto& c : cases)
        EXPECT_EQ(firstWindowRect(c.usable, c.borders, shape), c.want) << c.usable.w << " x " << c.usable.h;
}

TEST(WindowArithmeticTest, ARememberedWindowIsCheckedAgainstTheScreensOfToday) {
    const std::vector<PixelRect> twoScreens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    WindowPlacement p;
    p.borders = {30, 2, 6, 2};
    // Where it was, on either screen.
    p.window = {100, 50, 600, 800};
    EXPECT_EQ(placeOnScreens(p, twoScreens), (PixelRect{100, 50, 600, 800}));
    p.window = {2100, 60, 600, 800};
    EXPECT_EQ(placeOnScreens(p, twoScreens), (PixelRect{2100, 60, 600, 800}));
    // The second screen is gone: centred on the first.
    EXPECT_EQ(placeOnScreens(p, {twoScreens[0]}), (PixelRect{(1916 - 600) / 2, (1044 - 800) / 2, 600, 800}));
    // The title bar above the screen cannot be grabbed: centred as well.
    p.window = {100, -500, 600, 800};
    EXPECT_EQ(placeOnScreens(p, twoScreens), (PixelRect{(1916 - 600) / 2, (1044 - 800) / 2, 600, 800}));
    // Larger than the screen it is on now: shrunk in its shape, and moved in just enough.
    p.window = {1000, 100, 1200, 1600};
    EXPECT_EQ(placeOnScreens(p, {twoScreens[0]}), (PixelRect{1000, 0, 783, 1044}));
    // Half off the right edge but grabbable: moved in until the whole frame shows.
    p.window = {1700, 100, 600, 800};
    EXPECT_EQ(placeOnScreens(p, {twoScreens[0]}), (PixelRect{1920 - 604, 100, 600, 800}));
}
