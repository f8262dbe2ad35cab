// The finished nails in nails.dat, beside the store: what is written is read back exactly; any cut,
// any changed byte and any value out of its range makes the file damaged; a damaged or strange file
// at launch is one warning and an empty gallery, with the store and its settings untouched, and the
// next finished nail writes a good file again. A nail finished in play is the one a new launch reads.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameApplication.h"
#include "core/Globals.h"
#include "core/NailGallery.h"
#include "engine/core/Context.h"
#include "engine/core/Crc32.h"
#include "engine/core/Log.h"
#include "engine/core/Store.h"
#include "screens/Level_Screen.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;

namespace {

using text_file::readFile;

// Builds an expected or input design in one call. No range is checked here, so a test can make a
// nail such as hand 0, which keep() must turn down.
NailDesign nail(int hand, int color, int texture, std::vector<PlacedSticker> stickers = {}) {
    NailDesign d;
    d.hand = hand;
    d.color = color;
    d.texture = texture;
    d.stickers = std::move(stickers);
    return d;
}

// A file of these lines (after the header) with the right count and checksum.
std::string withEnd(const std::string& body, int count) {
    // The checksum is taken over the header and body before the end line is added, so the end line
    // is not part of its own sum. Whatever the body says, the sum matches it, and parse() can
    // refuse such a text only for its content or its count.
    std::string text = "veltroma-nails 1\n" + body;
    char end[48];
    std::snprintf(end, sizeof end, "end %d %08x\n", count, static_cast<unsigned>(engine::crc32(text)));
    return text + end;
}

// ---- the format

TEST(NailFile, WhatIsWrittenIsReadBackExactly) {
    // The floats are chosen to be hard to print: 0.75000006f is the next float above 0.75, and
    // -359.99997f is the nearest one inside a full turn. A writer that rounds to six digits would
    // fail the exact comparison. The second nail also carries the same image twice, and the empty
    // list must survive as well.
    const std::vector<std::vector<NailDesign>> cases = {
        {},
        {nail(3, 0, 1)},
        {nail(1, 20, 8, {{"main_item_1_10.png", 347.5f, 620.25f, 12.5f, 1.25f}}),
         nail(2, 7, 3,
              {{"main_item_8_1.png", 0.1f, -3.3333333f, -359.99997f, 0.75000006f},
               {"main_item_4_7.png", 1e-7f, 999.99994f, 0, 1.5f},
               {"main_item_4_7.png", 239, 929, 90, 1}}),
         nail(4, 13, 5)},
    };
    for (const auto& designs : cases) {
        // Starts with a nail already in the list, so the test also shows that parse() replaces the
        // old content. With the empty case an appending parse() would leave this nail behind.
        std::vector<NailDesign> back{nail(1, 1, 1)};
        ASSERT_TRUE(NailGallery::parse(NailGallery::serialize(designs), back)) << NailGallery::serialize(designs);
        EXPECT_EQ(back, designs);
    }
}

TEST(NailFile, EveryCutAndEveryChangedByteIsDamage) {
    const std::string good = NailGallery::serialize(
        {nail(1, 20, 8, {{"main_item_1_10.png", 347.5f, 620.25f, 12.5f, 1.25f}, {"main_item_2_3.png", 300, 500, 0, 1}}),
         nail(4, 3, 2)});
    std::vector<NailDesign> out;
    ASSERT_TRUE(NailGallery::parse(good, out));
    // From the empty text up to the text without its last byte.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(NailGallery::parse(good.substr(0, n), out)) << "cut to " << n << " bytes";
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        // Flipping one bit guarantees a different byte, and often a plausible one: '1' becomes '5'
        // and 'e' becomes 'a', so a digit can stay a digit and just the checksum can tell.
        bad[i] = static_cast<char>(bad[i] ^ 0x04);
        EXPECT_FALSE(NailGallery::parse(bad, out)) << "byte " << i << " changed";
    }
    EXPECT_FALSE(NailGallery::parse(good + "\n", out)) << "something after the end";
}

TEST(NailFile, ValuesOutOfTheirRangesAreDamageEvenWithTheRightChecksum) {
    // One body with its count for the end line. Since withEnd() gives a correct checksum, a
    // refusal must come from the checks on the values and the layout.
    struct Case {
        const char* what;
        std::string body;
        int count;
        bool good;
    };
    // The four numbers are x, y, turn and size, in that order. A nail line holds hand, colour,
    // texture and the number of sticker lines that follow it.
    const std::string sticker = "sticker main_item_1_10.png 347.5 620 12 1.25\n";
    // The first case is the control: it shows that a body built this way can pass, so the refusals
    // below mean something. The bad values sit just past the limits where there is one: hand 1 to
    // 4, colour 0 to 20, texture 1 to 8, at most 200 stickers, a turn short of 360.
    const Case cases[] = {
        {"a good nail", "nail 2 20 8 1\n" + sticker, 1, true},
        {"hand 0", "nail 0 1 1 0\n", 1, false},
        {"hand 5", "nail 5 1 1 0\n", 1, false},
        {"colour 21", "nail 1 21 1 0\n", 1, false},
        {"colour -1", "nail 1 -1 1 0\n", 1, false},
        {"texture 0", "nail 1 1 0 0\n", 1, false},
        {"texture 9", "nail 1 1 9 0\n", 1, false},
        {"a leading zero", "nail 01 1 1 0\n", 1, false},
        {"two nails of one hand", "nail 1 1 1 0\nnail 1 2 2 0\n", 2, false},
        {"fewer stickers than counted", "nail 1 1 1 2\n" + sticker, 1, false},
        {"more stickers than counted", "nail 1 1 1 0\n" + sticker, 1, false},
        {"a sticker before any nail", sticker, 0, false},
        {"too many stickers", "nail 1 1 1 201\n", 1, false},
        {"a file outside the stickers", "nail 1 1 1 1\nsticker ../../etc/passwd 1 1 0 1\n", 1, false},
        {"an item that is not there", "nail 1 1 1 1\nsticker main_item_1_11.png 1 1 0 1\n", 1, false},
        {"a category that is not there", "nail 1 1 1 1\nsticker main_item_9_1.png 1 1 0 1\n", 1, false},
        {"not a number", "nail 1 1 1 1\nsticker main_item_1_1.png nan 1 0 1\n", 1, false},
        {"infinite", "nail 1 1 1 1\nsticker main_item_1_1.png 1 inf 0 1\n", 1, false},
        {"far away", "nail 1 1 1 1\nsticker main_item_1_1.png 20000 1 0 1\n", 1, false},
        {"a whole turn", "nail 1 1 1 1\nsticker main_item_1_1.png 1 1 360 1\n", 1, false},
        {"size 0", "nail 1 1 1 1\nsticker main_item_1_1.png 1 1 0 0\n", 1, false},
        {"a huge size", "nail 1 1 1 1\nsticker main_item_1_1.png 1 1 0 500\n", 1, false},
        {"two spaces", "nail 1  1 1 0\n", 1, false},
        {"a stray line", "nail 1 1 1 0\npolish 3\n", 1, false},
        {"a wrong count", "nail 1 1 1 0\n", 2, false},
    };
    for (const Case& c : cases) {
        std::vector<NailDesign> out;
        EXPECT_EQ(NailGallery::parse(withEnd(c.body, c.count), out), c.good) << c.what;
    }
}

// ---- the gallery and its file

class Gallery : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the unique name over the X characters in place, so it needs a mutable
        // string, and dir can be set only after it has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "veltroma-nails-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // The error_code form does not throw on a file system error, so a failed clean-up cannot
        // break the test run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path file() const { return dir / NailGallery::kFileName; }
    fs::path dir;
};

TEST_F(Gallery, EachHandKeepsItsLatestNailAndANewGalleryReadsThemBack) {
    engine::Context engine{engine::ContextDef{}};
    engine::logger().setQuiet(true);
    NailGallery g;
    g.open(dir.string());
    EXPECT_TRUE(g.designs().empty());
    EXPECT_FALSE(fs::exists(file())) << "nothing is written before a nail is finished";

    // This turn is more than two full turns, which keep() accepts although a file with a turn of
    // 360 is damage.
    ASSERT_TRUE(g.keep(nail(3, 5, 2, {{"main_item_1_1.png", 300, 500, 725.5f, 1}})));
    ASSERT_TRUE(g.keep(nail(1, 9, 4)));
    ASSERT_TRUE(g.keep(nail(3, 6, 7)));   // hand 3 again: the latest only
    EXPECT_FALSE(g.keep(nail(0, 6, 7))) << "no such hand";
    ASSERT_EQ(g.designs().size(), 2u);
    // The order is by hand and not by time: hand 3 was kept first, yet hand 1 comes out in front.
    EXPECT_EQ(g.designs()[0], nail(1, 9, 4));
    EXPECT_EQ(g.designs()[1], nail(3, 6, 7));

    // A turn held for long is kept within one turn; the stickers in front are kept when there are
    // too many for the file.
    std::vector<PlacedSticker> many;
    // The x of each sticker is its number, so the checks below can tell which ones were left out.
    // The turn grows to 249 * 7 = 1743 degrees, and the remainders keep the names within the 8
    // categories and 10 items that exist.
    for (int k = 0; k < 250; ++k)
        many.push_back({NailGallery::stickerImage(k % 8 + 1, k % 10 + 1), static_cast<float>(k), 500, k * 7.0f, 1});
    ASSERT_TRUE(g.keep(nail(2, 1, 1, many)));
    const NailDesign* two = g.latest(2);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->stickers.size(), NailGallery::kMaxStickers);
    EXPECT_EQ(two->stickers.front().x, 50) << "the first 50, at the back, are left out";
    EXPECT_EQ(two->stickers.back().x, 249);
    for (const PlacedSticker& s : two->stickers) EXPECT_LT(std::fabs(s.turn), 360);

    // A second gallery on the same folder has nothing but the file to go by, so equality shows
    // that the trimmed stickers and reduced turns were what was written. No warning means that
    // keep() wrote nothing that parse() refuses.
    NailGallery again;
    again.open(dir.string());
    EXPECT_EQ(again.designs(), g.designs());
    EXPECT_EQ(engine::logger().warningCount(), 0u);
}

// What a previous run left in the nails' place.
struct Damage {
    // Names the case in failure messages and is also compared with "a folder" at the end of the
    // test, so the two texts must change together.
    const char* what;
    // Called when nothing is at the path, which creating a folder or a FIFO needs.
    std::function<void(const fs::path&)> make;
};

// The last two are not regular files. A plain open of a FIFO for reading blocks until a writer
// comes, so a launch that did not look first would hang here instead of failing.
const Damage kDamage[] = {
    {"garbage", [](const fs::path& p) { std::ofstream(p) << "\x01\x02 not a nail file"; }},
    {"empty", [](const fs::path& p) { std::ofstream{p}; }},
    {"cut short",
     [](const fs::path& p) {
         // The nail and sticker lines stay whole; the five bytes are lost from the closing line.
         const std::string good = NailGallery::serialize({nail(1, 4, 4, {{"main_item_1_1.png", 300, 500, 0, 1}})});
         std::ofstream(p) << good.substr(0, good.size() - 5);
     }},
    {"too large", [](const fs::path& p) { std::ofstream(p) << std::string(NailGallery::kMaxFileSize + 1, 'x'); }},
    {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
};

TEST_F(Gallery, ADamagedFileAtLaunchIsOneWarningAndNoNailsAndTheSettingsStay) {
    for (const Damage& d : kDamage) {
        SCOPED_TRACE(d.what);
        // Each case starts from an empty folder, since the case before left its store and its nail
        // file there.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A first run: music off, and a nail finished on hand 2.
        {
            SessionOptions o;
            o.dataDir = dir.string();
            o.quiet = true;
            // This session ends with the block, before the file is damaged, so the launch below
            // has to read its settings and nails from disk.
            GameSession s(o);
            s.launch();
            GameApplication::setMusicStatus(0.0f);
            ASSERT_TRUE(nailGallery().keep(nail(2, 4, 4)));
        }
        // The good file must go first: mkfifo() and create_directory() do not replace an existing
        // file.
        fs::remove(file());
        d.make(file());
        const std::string store = readFile(dir / "store.dat");

        SessionOptions o;
        o.dataDir = dir.string();
        o.assetsDir = VELTROMA_TEST_ASSETS;
        o.quiet = true;
        GameSession s(o);
        s.launch();
        // Counts the whole launch, so a second message about the same file, or one about the
        // store, would fail here.
        EXPECT_EQ(engine::logger().warningCount(), 1u);
        EXPECT_NE(engine::logger().lastWarning().find("nails: "), std::string::npos) << engine::logger().lastWarning();
        EXPECT_TRUE(nailGallery().designs().empty());
        EXPECT_FALSE(globals().isMusicOn) << "the store's settings are not concerned";
        EXPECT_FALSE(engine::store().getBool(store_keys::kIsMusicOn));
        EXPECT_TRUE(engine::store().getBool(store_keys::kIsGameLaunchFirstTime));

        // Level selection shows no nail on any card.
        s.wait(5);
        s.tap({591, 294});
        s.wait(3);
        // The cast gives null if the tap led to another screen.
        auto* level = dynamic_cast<Level_Screen*>(s.layer());
        ASSERT_NE(level, nullptr);
        // The cards are indexed by hand number, from 1.
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(level->card_nails[n], nullptr);

        // The next finished nail writes a good file where it can (not over a folder).
        const bool written = nailGallery().keep(nail(4, 9, 8));
        // The FIFO is expected to succeed, so the new file has to take its place; writing into a
        // FIFO that nobody reads would not leave anything to read back.
        EXPECT_EQ(written, std::string(d.what) != "a folder");
        if (written) {
            std::vector<NailDesign> back;
            ASSERT_TRUE(NailGallery::parse(readFile(file()), back));
            // Hand 2 from the first run is gone with the damaged file, so the new one holds hand 4
            // alone.
            EXPECT_EQ(back, std::vector<NailDesign>{nail(4, 9, 8)});
        }
    }
}

TEST_F(Gallery, LeftoversOfAGameKilledWhileItWroteAreClearedAtLaunch) {
    // The child ends at once through _exit(), which skips the exit handlers and buffers copied
    // from the parent. Waiting for it releases its process number, which then belongs to no
    // running process.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The number of the ended process is part of the name, as if that game had been stopped
    // halfway through a write.
    const fs::path leftover = dir / (std::string(NailGallery::kFileName) + ".tmp-" + std::to_string(gone) + "-Qw3rTy");
    std::ofstream(leftover) << "veltroma-nails 1\nnail 1 1";
    SessionOptions o;
    o.dataDir = dir.string();
    o.assetsDir = VELTROMA_TEST_ASSETS;
    o.quiet = true;
    GameSession s(o);
    s.launch();
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(engine::logger().warningCount(), 0u);
}

// ---- a nail finished in play, and the next launch

TEST(FinishedNail, TheNailFinishedInPlayIsTheOneTheNextLaunchReadsAndShows) {
    // Both are declared outside the block because they must outlive the first harness: the bytes
    // of the file and a copy of the design.
    std::string saved;
    NailDesign finished;
    {
        GameHarness h;
        h.launch();
        std::string error;
        ASSERT_TRUE(scenario::playScript(h, "tests/replays/demo.txt", 1 << 30, error)) << error;
        ASSERT_EQ(h.sceneName(), "Level_Screen");
        ASSERT_EQ(nailGallery().designs().size(), 1u);
        finished = nailGallery().designs()[0];
        EXPECT_EQ(finished.hand, 1);
        EXPECT_EQ(finished.color, 20) << "the demo paints with the top swatch";
        EXPECT_EQ(finished.texture, 1);
        ASSERT_EQ(finished.stickers.size(), 1u);
        EXPECT_EQ(finished.stickers[0].image, "main_item_1_10.png");
        saved = readFile(fs::path(h.dataDir()) / NailGallery::kFileName);
        std::vector<NailDesign> back;
        ASSERT_TRUE(NailGallery::parse(saved, back));
        EXPECT_EQ(back, nailGallery().designs()) << "on disk as in memory";
    }
    // The saved bytes are put in place between building the harness and launch(), because the
    // gallery is read at launch.
    GameHarness h;
    { std::ofstream(fs::path(h.dataDir()) / NailGallery::kFileName, std::ios::binary) << saved; }
    h.launch();
    ASSERT_EQ(nailGallery().designs().size(), 1u);
    EXPECT_EQ(nailGallery().designs()[0], finished);
    h.wait(5);
    h.tap(591, 294);
    h.wait(3);
    auto* level = h.layerAs<Level_Screen>();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->card_nails[1], nullptr);
    // The demo finished a nail on hand 1 alone, so the other cards stay empty.
    for (int n = 2; n <= 4; ++n) EXPECT_EQ(level->card_nails[n], nullptr);
}

}  // namespace
