// Images drawn from texture pages: sizes from the page list without opening a page, the page's
// header checked once an image of it is asked for, and a list that cannot be trusted not used.
#include <fstream>

#include "EngineFixture.h"
#include "engine/core/Sprite.h"

using namespace engine;

namespace {

class ImagePagesTest : public engine_test::EngineTest {
protected:
    // Replaces any earlier list. The temporary stream closes at the end of the statement, so the
    // text is on disk before loadPages reads it.
    void list(const std::string& text) { std::ofstream(dir / "pages" / "pages.txt", std::ios::binary) << text; }
    void SetUp() override {
        EngineTest::SetUp();
        // Needed before list(), as opening a stream for writing does not create the folder. The
        // base SetUp has to run first because it sets `dir`.
        std::filesystem::create_directories(dir / "pages");
    }
    std::string listPath() const { return (dir / "pages" / "pages.txt").string(); }
};

// Fields are split by tabs. A page line gives name, width, height and the place of its white
// block, or "-" twice for none. The image lines after it belong to that page: name, x, y, width,
// height and, if given, four transparent edges. The last line counts the images, here 3, and not
// the two pages.
const char* kList =
    "# two pages\n"
    "page\tui.png\t256\t128\t250\t120\n"
    "image\tbutton.png\t2\t2\t64\t32\n"
    "image\ticon.png\t70\t2\t20\t10\t1\t2\t3\t4\n"
    "page\tart.png\t512\t512\t-\t-\n"
    "image\tbig.png\t2\t2\t300\t400\n"
    "end\t3\n";

}  // namespace

TEST_F(ImagePagesTest, ListedImagesComeFromTheirPagesOthersFromTheirFiles) {
    engine_test::writeFile(dir / "pages" / "ui.png", engine_test::pngHeader(256, 128));
    engine_test::writeFile(dir / "pages" / "art.png", engine_test::pngHeader(512, 512));
    // Its 1x1 size differs from the listed 64x32, so the size checks below tell which source was
    // used.
    engine_test::writeFile(dir / "button.png", engine_test::pngHeader(1, 1));   // a loose copy is not used
    list(kList);
    ASSERT_TRUE(engine::images().loadPages(listPath()));
    EXPECT_EQ(engine::images().pageCount(), 2u);

    const Image* button = engine::images().get("button.png");
    const Image* icon = engine::images().get("icon.png");
    EXPECT_EQ(button->width, 64);
    EXPECT_EQ(button->height, 32);
    EXPECT_EQ(icon->pageX, 70);
    EXPECT_EQ(icon->pageY, 2);
    // Its transparent edges: left, top, right, bottom.
    EXPECT_EQ(icon->trimLeft, 1);
    EXPECT_EQ(icon->trimTop, 2);
    EXPECT_EQ(icon->trimRight, 3);
    EXPECT_EQ(icon->trimBottom, 4);
    // A line without the four edge fields means edges of zero.
    EXPECT_EQ(button->trimLeft + button->trimRight + button->trimTop + button->trimBottom, 0);
    ASSERT_NE(button->page, nullptr);
    // Images of one page share the same page object, not equal copies of it.
    EXPECT_EQ(button->page, icon->page);
    EXPECT_EQ(button->page->path, (dir / "pages" / "ui.png").string());
    EXPECT_EQ(button->page->width, 256);
    EXPECT_TRUE(button->page->hasWhite());
    EXPECT_EQ(button->page->whiteX, 250);
    EXPECT_FALSE(engine::images().get("big.png")->page->hasWhite());
    EXPECT_NE(engine::images().get("big.png")->page->id, button->page->id);

    // Not in the list: read as a file of its own, which is its page.
    const Image* a = engine::images().get("a.png");
    // The fixture's 100x50 file: the image covers its whole page, starting at 0, 0.
    EXPECT_EQ(a->width, 100);
    EXPECT_EQ(a->page->path, a->path);
    EXPECT_EQ(a->page->width, 100);
    EXPECT_EQ(a->pageX, 0);

    // A sprite's size and its state dump are the image's, not the page's.
    Sprite* s = Sprite::create("icon.png");
    // The transparent edges do not shrink the size: it stays 20x10, although the edges leave only
    // 16x4 of it.
    EXPECT_EQ(s->getContentSize(), Size(20, 10));
    EXPECT_EQ(s->getFile(), "icon.png");
    EXPECT_EQ(engine::logger().warningCount(), 0u);
}

TEST_F(ImagePagesTest, ADamagedPageEmptiesItsImagesWithOneWarningEach) {
    // The list says 256x128 and this header says 256x64, so both images of the page are refused
    // once asked for.
    engine_test::writeFile(dir / "pages" / "ui.png", engine_test::pngHeader(256, 64));   // not the size listed
    // art.png is missing.
    list(kList);
    ASSERT_TRUE(engine::images().loadPages(listPath()));
    EXPECT_EQ(engine::logger().warningCount(), 0u) << "pages are only opened when an image of theirs is asked for";
    for (const char* name : {"button.png", "icon.png", "big.png"}) {
        SCOPED_TRACE(name);
        const Image* img = engine::images().get(name);
        // The pointer can be used even on failure; a damaged image is told by valid(), not by
        // null.
        EXPECT_FALSE(img->valid());
        EXPECT_NE(engine::logger().lastWarning().find(std::string("\"") + name + "\""), std::string::npos)
            << engine::logger().lastWarning();
        // Asking again must not warn again: three names asked for twice give 3 warnings, not 6.
        engine::images().get(name);
    }
    EXPECT_EQ(engine::logger().warningCount(), 3u);
}

TEST_F(ImagePagesTest, AListThatCannotBeTrustedIsNotUsedAtAll) {
    // Some cases turn on their numbers. An image at x = 200 and 64 wide ends at 264, past the
    // page's 256. Edges of 5 and 5 use up a width of 10. A white block at 254 is refused although
    // 254 is inside 256, because the block has a width of its own. Two images before "end 1" show
    // a count that lost its tail but still reads as a number.
    const struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"unknown line", "page\tui.png\t256\t128\t-\t-\nsprite\tx.png\t0\t0\t1\t1\nend\t0\n"},
        {"cut short: no end", "page\tui.png\t256\t128\t-\t-\nimage\ta.png\t0\t0\t1\t1\n"},
        {"cut short in a number", "page\tui.png\t256\t128\t-\t-\nimage\ta.png\t0\t0\t1\t1\nimage\tb.png\t0\t0\t1\t1\nend\t1\n"},
        {"lines after the end", "page\tui.png\t256\t128\t-\t-\nimage\ta.png\t0\t0\t1\t1\nend\t1\nimage\tb.png\t0\t0\t1\t1\n"},
        {"image before any page", "image\ta.png\t0\t0\t1\t1\nend\t1\n"},
        {"image outside its page", "page\tui.png\t256\t128\t-\t-\nimage\ta.png\t200\t0\t64\t32\nend\t1\n"},
        {"image listed twice", "page\tui.png\t256\t128\t-\t-\nimage\ta.png\t0\t0\t1\t1\nimage\ta.png\t0\t0\t1\t1\nend\t1\n"},
        {"page outside the list's folder", "page\t../ui.png\t256\t128\t-\t-\nimage\ta.png\t0\t0\t1\t1\nend\t1\n"},
        {"absolute page path", "page\t/tmp/ui.png\t256\t128\t-\t-\nimage\ta.png\t0\t0\t1\t1\nend\t1\n"},
        {"not a number", "page\tui.png\t256\t12x\t-\t-\nimage\ta.png\t0\t0\t1\t1\nend\t1\n"},
        {"negative size", "page\tui.png\t256\t128\t-\t-\nimage\ta.png\t0\t0\t-1\t1\nend\t1\n"},
        {"white block outside the page", "page\tui.png\t256\t128\t254\t0\nimage\ta.png\t0\t0\t1\t1\nend\t1\n"},
        {"a field short", "page\tui.png\t256\t128\t-\nimage\ta.png\t0\t0\t1\t1\nend\t1\n"},
        {"edges that leave nothing", "page\tui.png\t256\t128\t-\t-\nimage\ta.png\t0\t0\t10\t10\t5\t0\t5\t0\nend\t1\n"},
        {"a giant page", "page\tui.png\t99999\t128\t-\t-\nimage\ta.png\t0\t0\t1\t1\nend\t1\n"},
    };
    engine_test::writeFile(dir / "pages" / "ui.png", engine_test::pngHeader(256, 128));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are emptied for each case: the images so that a.png is looked up anew, the log so
        // that the count below is this case's alone.
        engine::images().clear();
        engine::logger().clear();
        list(c.text);
        EXPECT_FALSE(engine::images().loadPages(listPath()));
        EXPECT_EQ(engine::logger().warningCount(), 1u);
        // Nothing stays from the good lines read before the bad one.
        EXPECT_EQ(engine::images().pageCount(), 0u);
        // a.png is then the loose file of the fixture.
        EXPECT_EQ(engine::images().get("a.png")->width, 100);
    }
    engine::logger().clear();
    // A list that is not there fails in the same way as a bad one: false and one warning.
    EXPECT_FALSE(engine::images().loadPages((dir / "nowhere.txt").string()));
    EXPECT_EQ(engine::logger().warningCount(), 1u);
}
