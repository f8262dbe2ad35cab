// Every file of the asset manifest is built and decodes: images with their listed sizes, particle
// definitions that the engine's reader takes, and MP3 sounds of sensible length. Also the sizes that
// make the scenes' layout work, and the readers themselves on broken input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "assets/AssetFiles.h"

namespace fs = std::filesystem;
using namespace assets_test;

namespace {

// Checks the built assets in three ways that lean on each other. The first tests load files from
// kOut and run them through the readers, which ties the manifest's sizes to the real pictures. The
// AssetLayout tests then do arithmetic on the manifest's sizes alone, through image(), without
// opening a picture, so their results mean something only while the listed sizes are true. The
// AssetReaders tests feed the readers damaged input, to show that a pass in the first group is not
// just leniency. The manifest is parsed once and shared read-only.
const fs::path kOut = VELTROMA_TEST_ASSETS;
const fs::path kManifest = fs::path(VELTROMA_SOURCE_DIR) / "assets" / "manifest.txt";

const Manifest& manifest() {
    // Parsed on the first call and kept to the end of the program, so pointers from find() stay
    // good in every test.
    static const Manifest m = readManifest(kManifest);
    return m;
}

Entry image(const std::string& name) {
    const Entry* e = manifest().find(name);
    // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one. An unknown name yields an Entry of size 0 x 0, and the calling
    // test carries on with it after the failure is recorded.
    EXPECT_TRUE(e && e->kind == "image") << name << " is not an image of the manifest";
    return e ? *e : Entry{};
}

TEST(AssetManifest, IsWellFormed) {
    const Manifest& m = manifest();
    for (const auto& err : m.errors) ADD_FAILURE() << kManifest << ": " << err;
    std::map<std::string, int> kinds;
    // operator[] starts a kind at 0, so a kind with no entries fails the checks below instead of
    // being skipped.
    for (const auto& e : m.entries) kinds[e.kind]++;
    EXPECT_GT(kinds["image"], 0);
    EXPECT_GT(kinds["plist"], 0);
    EXPECT_GT(kinds["sound"], 0);
}

TEST(AssetFiles, EveryImageIsAPngOfItsListedSize) {
    int checked = 0;
    for (const auto& e : manifest().entries) {
        if (e.kind != "image") continue;
        auto bytes = readFile(kOut / e.name);
        if (!bytes) {
            ADD_FAILURE() << e.name << " was not built into " << kOut;
            continue;
        }
        auto size = pngSize(*bytes);
        // Stops the test here, since the next lines dereference size. A missing file above only
        // skips to the next entry.
        ASSERT_TRUE(size) << e.name << " is not a PNG";
        EXPECT_EQ(size->first, e.width) << e.name;
        EXPECT_EQ(size->second, e.height) << e.name;
        ++checked;
    }
    // Without this, a manifest with no images would pass with nothing checked.
    EXPECT_GT(checked, 0);
}

TEST(AssetFiles, EveryParticleDefinitionParsesAndNamesABuiltImage) {
    static const char* const kRequired[] = {
        "maxParticles", "duration", "particleLifespan", "particleLifespanVariance", "startParticleSize",
        "startParticleSizeVariance", "finishParticleSize", "finishParticleSizeVariance", "startColorRed",
        "startColorGreen", "startColorBlue", "startColorAlpha", "finishColorRed", "finishColorGreen",
        "finishColorBlue", "finishColorAlpha", "speed", "speedVariance", "angle", "angleVariance", "gravityx",
        "gravityy", "radialAcceleration", "tangentialAcceleration", "sourcePositionVariancex",
        "sourcePositionVariancey", "blendFuncSource", "blendFuncDestination"};
    for (const auto& e : manifest().entries) {
        if (e.kind != "plist") continue;
        SCOPED_TRACE(e.name);
        auto text = readFile(kOut / e.name);
        ASSERT_TRUE(text) << "not built";
        std::string why;
        auto p = parsePlist(*text, &why);
        ASSERT_TRUE(p) << why;
        // count() is used because operator[] would insert a missing key as 0 and hide the gap.
        for (const char* k : kRequired) EXPECT_TRUE(p->numbers.count(k)) << "missing " << k;
        ASSERT_TRUE(p->strings.count("textureFileName"));
        const std::string tex = p->strings.at("textureFileName");
        // The texture has to be both listed and built: find() proves the first, the file check the
        // second.
        const Entry* t = manifest().find(tex);
        EXPECT_TRUE(t && t->kind == "image") << tex << " is not an image of the manifest";
        EXPECT_TRUE(fs::exists(kOut / tex)) << tex << " was not built";
        EXPECT_GT(p->numbers["maxParticles"], 0);
        EXPECT_GT(p->numbers["particleLifespan"], 0);
        for (const char* k : {"blendFuncSource", "blendFuncDestination"}) {
            double v = p->numbers[k];
            // Exact comparison of doubles works here because whole numbers of this size are
            // represented exactly.
            EXPECT_TRUE(v == 1 || v == 770 || v == 771) << k << " = " << v;
        }
    }
}

TEST(AssetFiles, SparkleIsABurstAndSprayIsEndless) {
    // A missing file becomes an empty text, which parsePlist rejects, so the one ASSERT below
    // covers both an absent and a broken definition.
    auto sparkle = parsePlist(readFile(kOut / "New_Event_Complete.plist").value_or(""));
    auto spray = parsePlist(readFile(kOut / "spray.plist").value_or(""));
    ASSERT_TRUE(sparkle && spray);
    // Read with operator[], so a missing duration counts as 0 and fails the next check.
    const double d = sparkle->numbers["duration"];
    EXPECT_GT(d, 0);
    EXPECT_LE(d, 0.5);
    // it must emit enough in its short life to look like a burst, and the clippings' 20 must fit
    EXPECT_GE(sparkle->numbers["emissionRate"] * d, 20);
    // Compared exactly: a spray with any positive duration, however long, fails.
    EXPECT_EQ(spray->numbers["duration"], -1);
}

TEST(AssetFiles, EverySoundIsAnMp3OfSensibleLength) {
    struct Want {
        // The limits are in seconds and both are inclusive. They are compared with the sum over
        // the frames, so lengths move in steps: one MPEG1 frame at 44100 Hz is 1152 / 44100, about
        // 0.026 s. For brush_fill.mp3 that leaves 75 to 80 frames.
        const char* name;
        double minSeconds, maxSeconds;
    };
    static const Want kWant[] = {
        {"bg_sound.mp3", 30, 90},        {"title.mp3", 1.5, 4},        {"tap button.mp3", 0.05, 0.6},
        {"particle_sparkle.mp3", 0.3, 2}, {"spray.mp3", 1, 8},          {"soap rub.mp3", 1, 8},
        {"tap_delete.mp3", 0.05, 0.8},   {"tap_other.mp3", 0.05, 0.6},  {"snip.mp3", 0.05, 0.6},
        {"dryer_hum.mp3", 1, 8},
        // it sounds through the 2 s colour wipe and ends with it
        {"brush_fill.mp3", 1.95, 2.1},
    };
    std::set<std::string> listed;
    for (const auto& e : manifest().entries)
        if (e.kind == "sound") listed.insert(e.name);
    for (const Want& w : kWant) {
        SCOPED_TRACE(w.name);
        // Not fatal, so a sound that is built but not listed still has its length checked.
        EXPECT_TRUE(listed.count(w.name)) << "not in the manifest";
        auto bytes = readFile(kOut / w.name);
        ASSERT_TRUE(bytes) << "not built";
        auto info = mp3Info(*bytes);
        ASSERT_TRUE(info) << "not a clean MP3 frame sequence";
        EXPECT_GE(info->seconds, w.minSeconds);
        EXPECT_LE(info->seconds, w.maxSeconds);
    }
}

// ---- sizes that make the scenes' layout work ---------------------------------------------------------

TEST(AssetLayout, EachNailStageReachesJustAboveItsCutPoint) {
    // the nail is drawn with its bottom centre at y 406; the clipper cuts stage t at these heights
    const struct {
        // cutY is a height on the same upward scale as the nail's base at 406.
        int stage, cutY;
    } kCuts[] = {{5, 979}, {4, 941}, {3, 907}, {2, 865}};
    for (const auto& c : kCuts) {
        Entry e = image("PL1_Nail_" + std::to_string(c.stage) + ".png");
        // Stage 5 has its cut at 979, so its tip must lie in 980 to 1003 and its picture must be
        // 574 to 597 high. Moving the base or a cut shifts these ranges with it.
        const int tip = 406 + e.height;
        EXPECT_GT(tip, c.cutY) << "stage " << c.stage;
        EXPECT_LE(tip, c.cutY + 24) << "stage " << c.stage;
    }
    // and every stage is shorter than the one before it
    for (int t = 2; t <= 5; ++t)
        EXPECT_GT(image("PL1_Nail_" + std::to_string(t) + ".png").height,
                  image("PL1_Nail_" + std::to_string(t - 1) + ".png").height);
}

// Ten pictures have to match PL1_Nail_1.png exactly in both directions, with no tolerance.
// Resizing the trimmed nail therefore means resizing them too.
TEST(AssetLayout, PaintedNailLayersShareTheTrimmedNailsSize) {
    Entry trimmed = image("PL1_Nail_1.png");
    std::vector<std::string> layers = {"PL2_Nail.png", "PL2_hilight_part.png"};
    for (int i = 1; i <= 8; ++i) layers.push_back("PL2_Texture_" + std::to_string(i) + ".png");
    for (const auto& n : layers) {
        Entry e = image(n);
        EXPECT_EQ(e.width, trimmed.width) << n;
        EXPECT_EQ(e.height, trimmed.height) << n;
    }
}

TEST(AssetLayout, HandReachesUnderTheNailFromBehindTheTray) {
    Entry tray = image("PL1_panle.png");
    Entry trimmed = image("PL1_Nail_1.png");
    for (int n = 1; n <= 4; ++n) {
        Entry f = image("PL_finger_" + std::to_string(n) + ".png");
        // bottom centre at (352, 129): it starts behind the tray and ends above the trimmed nail's top
        EXPECT_LT(129, tray.height);
        // Amounts to a finger more than 277 higher than the trimmed nail, since 406 - 129 = 277.
        EXPECT_GT(129 + f.height, 406 + trimmed.height);
        // Keeps the fingertip within the 1024 high screen, so a finger is at most 895 high.
        EXPECT_LE(129 + f.height, 1024);
        // A narrower finger would let the nail stick out at the sides.
        EXPECT_GE(f.width, trimmed.width);
    }
}

TEST(AssetLayout, ColourAndItemListsStayOnScreenInsideTheSideBar) {
    Entry bar = image("PL2_side_bar.png");
    // the list entries' reference width is that of entry 3; all entries share it
    const int w = image("PL2_SidePanel_3.png").width;
    // image() gives width 0 for an unknown name, so a missing entry also fails here.
    for (int c = 1; c <= 20; ++c) EXPECT_EQ(image("PL2_SidePanel_" + std::to_string(c) + ".png").width, w);
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 10; ++j)
            EXPECT_EQ(image("sub_penal_item_" + std::to_string(i) + "_" + std::to_string(j) + ".png").width, w);
    // the bar is centred at (700, 570); its list view (w + 30) x 550 sits at (0.7 W - (w + 30) / 2, 0.05 H)
    const double barLeft = 700 - bar.width / 2.0, barBottom = 570 - bar.height / 2.0;
    // The view's centre comes out at 700 + 0.2 of the bar's width. With a bar 100 wide and entries
    // of 60: barLeft is 650, the centre 720, x0 is 675, the view ends at 765 and the entries at
    // 735, inside both the screen's 768 and the bar's 750.
    const double x0 = barLeft + 0.7 * bar.width - 0.5 * (w + 30), y0 = barBottom + 0.05 * bar.height;
    EXPECT_GE(x0, barLeft);
    EXPECT_LE(x0 + w + 30, 768.0) << "the list leaves the screen";
    EXPECT_LE(x0 + w, barLeft + bar.width) << "the entries stick out of the bar";
    EXPECT_GE(y0, barBottom);
    // 0.05 of the height plus 550 has to fit in the height, so the bar must be at least 579 high.
    EXPECT_LE(y0 + 550, barBottom + bar.height);
}

TEST(AssetLayout, StickerPanelButtonsFitBetweenTheirNeighbours) {
    Entry panel = image("Sticker_Buttonpanel.png");
    // Centres along the panel's height, in ascending order. The closest two are 104.5 - 51.5 = 53
    // apart, which is where the height limit below comes from.
    const double centres[] = {51.5, 104.5, 210.5, 273.5, 339.5};
    for (const char* n : {"Sticker_Delete.png", "Sticker_Rotation_Left.png", "Sticker_Rotation_Right.png",
                          "Sticker_Plus.png", "Sticker_Minus.png"}) {
        Entry b = image(n);
        EXPECT_LE(b.height, 53) << n << " overlaps its neighbour";
        EXPECT_LE(b.width, panel.width) << n;
        // Every button is tried at the last centre and at the first, whichever is its own. At the
        // full height of 53 the ends are 339.5 + 26.5 = 366 and 51.5 - 26.5 = 25.
        EXPECT_LE(centres[4] + b.height / 2.0, panel.height) << n;
        EXPECT_GE(centres[0] - b.height / 2.0, 0) << n;
    }
}

TEST(AssetLayout, DryerHangsOverTheKnobAndTheNail) {
    for (const char* n : {"PL3_nail_dryer_off.png", "PL3_nail_dryer_onn.png"}) {
        Entry d = image(n);
        // anchor (0.5, 1) at (384, 1024): the knob's place (386, 713) must lie on it, with room for the knob
        Entry knob = image("PL3_button.png");
        // The knob's centre is 2 to the right of the dryer's, so the right side is the tighter
        // one: the dryer must be at least 4 wider than the knob.
        EXPECT_LE(384 - d.width / 2.0, 386 - knob.width / 2.0) << n;
        EXPECT_GE(384 + d.width / 2.0, 386 + knob.width / 2.0) << n;
        // The dryer hangs down from 1024, so its lower edge is 1024 minus its height. For a knob
        // 60 high that edge may be at most 683, which asks for a dryer at least 341 high.
        EXPECT_LE(1024 - d.height, 713 - knob.height / 2.0) << n;
    }
}

// Both frames are held to the size of PL1_tool_1.png, so exchanging one picture for another does
// not change the tool's extent.
TEST(AssetLayout, ClipperFramesShareOneSize) {
    Entry tool = image("PL1_tool_1.png");
    for (const char* n : {"PL1_tool_use_1.png", "PL1_tool_use_1_1.png"}) {
        EXPECT_EQ(image(n).width, tool.width) << n;
        EXPECT_EQ(image(n).height, tool.height) << n;
    }
    // the spray's nozzle, 51 right and 85 up of its centre, lies inside its picture
    Entry spray = image("PL1_tool_2.png");
    // Integer halves round down, so the spray must be at least 102 wide and, by the next line, 170
    // high.
    EXPECT_LE(51, spray.width / 2);
    EXPECT_LE(85, spray.height / 2);
}

// ---- the readers on broken input ------------------------------------------------------------------------

TEST(AssetReaders, ManifestRejectsMalformedLines) {
    // Each text breaks a single rule, so a case can fail only through the check it is meant for. A
    // new rule in parseManifest needs a case of its own here.
    const struct {
        const char* text;
        const char* why;
    } kBad[] = {
        {"image\ta.png\t10\n", "3 fields"},
        {"image a.png 10 10\n", "spaces instead of tabs"},
        {"image\ta.png\t0\t10\n", "zero width"},
        {"image\ta.png\t-\t-\n", "image without a size"},
        {"sound\tb.mp3\t10\t10\n", "sound with a size"},
        {"movie\tc.mp4\t-\t-\n", "unknown kind"},
        {"image\ta.png\t1\t1\nimage\ta.png\t2\t2\n", "duplicate"},
        {"image\tdir/a.png\t1\t1\n", "a path"},
    };
    for (const auto& c : kBad) EXPECT_FALSE(parseManifest(c.text).errors.empty()) << c.why;
    // Covers what must be let through: a comment, a blank line, a Windows line ending and a name
    // with a space.
    auto ok = parseManifest("# comment\n\nsound\ttap button.mp3\t-\t-\r\nimage\ta.png\t3\t4\n");
    EXPECT_TRUE(ok.errors.empty());
    // Fatal, because the next lines index both entries.
    ASSERT_EQ(ok.entries.size(), 2u);
    EXPECT_EQ(ok.entries[0].name, "tap button.mp3");
    EXPECT_EQ(ok.entries[1].height, 4);
}

TEST(AssetReaders, PngAndMp3ReadersRejectDamagedFiles) {
    auto png = readFile(kOut / "Home.png");
    ASSERT_TRUE(png);
    EXPECT_TRUE(pngSize(*png));
    // 20 bytes still hold the signature and the IHDR type, so it is the length check that refuses
    // them.
    EXPECT_FALSE(pngSize(png->substr(0, 20)));
    std::string notPng = *png;
    // Changes one byte of the signature and leaves the rest of the picture intact.
    notPng[1] = 'Q';
    EXPECT_FALSE(pngSize(notPng));

    auto mp3 = readFile(kOut / "tap_other.mp3");
    ASSERT_TRUE(mp3);
    auto info = mp3Info(*mp3);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sampleRate, 44100);
    // The walk steps by computed frame lengths and must land exactly on the end. In a sound that
    // ends with its last frame, the cut makes it overshoot by 7.
    EXPECT_FALSE(mp3Info(mp3->substr(0, mp3->size() - 7))) << "a cut-off last frame";
    // Long enough to enter the walk, where the first byte is not a frame sync.
    EXPECT_FALSE(mp3Info(std::string(400, '\0')));
    EXPECT_FALSE(mp3Info(*png));
    // an ID3v2 tag in front is skipped
    std::string tagged = std::string("ID3\x03\x00\x00\x00\x00\x00\x05", 10) + "abcde" + *mp3;
    // The header gives a size of 5, so frames start at 10 + 5 = 15, right after "abcde". The
    // explicit length of 10 is needed because the header contains zero bytes, at which a plain C
    // string would end.
    auto withTag = mp3Info(tagged);
    ASSERT_TRUE(withTag);
    EXPECT_EQ(withTag->frames, info->frames);
}

TEST(AssetReaders, PlistReaderRejectsWhatTheEngineWouldMisread) {
    // One defect per text, in order: no value, not a number, a fraction in an integer, a repeated
    // key, an unsupported type, a missing end tag, and no plist element.
    const char* kBad[] = {
        "<plist version=\"1.0\"><dict><key>a</key></dict></plist>",
        "<plist version=\"1.0\"><dict><key>a</key><real>x</real></dict></plist>",
        "<plist version=\"1.0\"><dict><key>a</key><integer>1.5</integer></dict></plist>",
        "<plist version=\"1.0\"><dict><key>a</key><real>1</real><key>a</key><real>2</real></dict></plist>",
        "<plist version=\"1.0\"><dict><key>a</key><array></array></dict></plist>",
        "<plist version=\"1.0\"><dict><key>a</key><real>1</real></dict>",
        "<dict><key>a</key><real>1</real></dict>",
    };
    for (const char* t : kBad) EXPECT_FALSE(parsePlist(t)) << t;
    // Puts a declaration, line breaks, tabs and a comment between the elements, which the reader
    // has to skip without losing a key.
    auto ok = parsePlist("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<real>-1.5</real>"
                         "<!-- c --><key>t</key><string>x.png</string></dict>\n</plist>\n");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->numbers["a"], -1.5);
    EXPECT_EQ(ok->strings["t"], "x.png");
}

}  // namespace
