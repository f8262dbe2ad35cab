// The particle system: reading definitions, emission (bursts, endless, restart, stop, count),
// where particles go (parent space, scale and mirroring), turning particles, exact replays (also
// from a generator of a system's own), and bad files.
#include "WidgetTest.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/TreeDump.h"
#include "engine/widgets/ParticleSystem.h"

namespace fs = std::filesystem;

namespace {

using namespace engine;
using widgets_test::StageTest;

// Wraps ready-made key and value markup in the plist and dict tags. Nothing is escaped or checked,
// so a test can pass broken markup through and have it reach the parser unchanged.
std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
           "</dict>\n</plist>\n";
}

// The value is inserted as it stands and must bring its own type tag. This lets a test pick real,
// integer or string for the same key, or pass an empty value to leave a key with nothing after it.
std::string entry(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key>" + value + "\n";
}
// std::to_string writes six decimals, so 0.1f becomes "0.100000". Numbers that need an exponent or
// odd spelling, such as 1e39 or inf, are therefore written by hand in the tests.
std::string real(float v) { return "<real>" + std::to_string(v) + "</real>"; }

// A burst: 0.1 s at 500 a second, at most 50, each living 0.5 s; straight along +x at 100 units/s.
std::string burstDefinition() {
    // The rate and duration multiply to 500 * 0.1 = 50, exactly the maximum. Lifespan 0.5 s
    // outlasts the emission, so all 50 are alive together between 0.1 s and 0.5 s; the tests below
    // rely on that window.
    return plist(entry("maxParticles", "<integer>50</integer>") + entry("duration", real(0.1f)) +
                 entry("emissionRate", real(500)) + entry("particleLifespan", real(0.5f)) +
                 entry("speed", real(100)) + entry("angle", real(0)) + entry("startParticleSize", real(10)) +
                 entry("finishParticleSize", real(10)) + entry("textureFileName", "<string>dot.png</string>"));
}

// ---- reading definitions

TEST(ParticleConfigParse, ReadsTheEmitterSettings) {
    // The tags deliberately disagree with the fields: a whole number in a real tag, and a padded
    // number in a string tag. The unknown key with a nested array and the image data come before
    // the texture name, so reading that name proves the parser skips them and carries on.
    std::string text = plist(
        entry("maxParticles", "<real>60</real>") + entry("duration", "<real>0.3</real>") +
        entry("particleLifespan", "<string> 0.9 </string>") + entry("particleLifespanVariance", real(0.3f)) +
        entry("startParticleSize", real(30)) + entry("finishParticleSize", real(-1)) +
        entry("startColorGreen", real(0.72f)) + entry("finishColorVarianceBlue", real(0.3f)) +
        entry("angle", real(90)) + entry("angleVariance", real(180)) + entry("gravityy", real(-320)) +
        entry("radialAcceleration", real(-60)) + entry("tangentialAccelVariance", real(40)) +
        entry("sourcePositionVariancex", real(12)) + entry("blendFuncDestination", "<integer>1</integer>") +
        entry("someToolsSetting", "<array><string>x</string></array>") +
        entry("textureImageData", "<data>AAAA</data>") + entry("textureFileName", "<string>particle_star.png</string>"));
    ParticleConfig c;
    ASSERT_TRUE(ParticleConfig::parse(text, c));
    EXPECT_EQ(c.maxParticles, 60);
    EXPECT_FLOAT_EQ(c.duration, 0.3f);
    EXPECT_FLOAT_EQ(c.life, 0.9f);
    EXPECT_FLOAT_EQ(c.lifeVar, 0.3f);
    // Here that is 60 / 0.9, about 66.7 a second, which keeps roughly the maximum alive.
    EXPECT_FLOAT_EQ(c.emissionRate, 60 / 0.9f);   // no rate given: the maximum over a lifetime
    // The -1 is kept as read; parsing does not turn it into a size.
    EXPECT_EQ(c.endSize, -1);
    // Colour channels are indexed red, green, blue, so Green lands in [1] and Blue in [2].
    EXPECT_FLOAT_EQ(c.startColor[1], 0.72f);
    EXPECT_FLOAT_EQ(c.endColorVar[2], 0.3f);
    EXPECT_FLOAT_EQ(c.gravity.y, -320);
    EXPECT_FLOAT_EQ(c.radialAccel, -60);
    EXPECT_FLOAT_EQ(c.tangentialAccelVar, 40);
    EXPECT_FLOAT_EQ(c.positionVar.x, 12);
    EXPECT_EQ(c.blendDest, 1);
    EXPECT_EQ(c.texture, "particle_star.png");
}

TEST(ParticleConfigParse, RefusesWhatIsNotAUsableDefinition) {
    // Each case must fail for the reason in its name, so the number cases carry a valid
    // maxParticles beside the bad value. 1e39 is a finite double but exceeds the largest float,
    // about 3.4e38. In the last case the valueless key must not hide the bad number that follows
    // it.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not XML", "maxParticles = 50"},
        {"unclosed", "<plist><dict><key>maxParticles</key><real>5</real>"},
        {"no dict", "<plist><array/></plist>"},
        {"no maxParticles", plist(entry("duration", real(1)))},
        {"unreadable number", plist(entry("maxParticles", "<real>fifty</real>"))},
        {"not finite", plist(entry("maxParticles", real(5)) + entry("speed", "<real>inf</real>"))},
        {"NaN", plist(entry("maxParticles", real(5)) + entry("angle", "<real>nan</real>"))},
        {"too large for a float", plist(entry("maxParticles", real(5)) + entry("speed", "<real>1e39</real>"))},
        {"a number key holding text, after a key without a value", plist(entry("maxParticles", real(5)) + entry("life", "") +
                                            entry("particleLifespan", "<string>long</string>"))},
    };
    for (const auto& [name, text] : cases) {
        ParticleConfig c;
        // A marker value: parse must leave the caller's config alone when it returns false, so a
        // half-read definition never leaks out. The texture name stands in for the whole struct
        // here.
        c.texture = "untouched";
        EXPECT_FALSE(ParticleConfig::parse(text, c)) << name;
        EXPECT_EQ(c.texture, "untouched") << name;
    }
}

TEST(ParticleConfigParse, ReadsValuesAsXmlWritesThem) {
    // Entities, CDATA, comments and processing instructions between a key and its value, and a
    // document type line before the plist, as property-list editors write them.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>"
        "<key>maxParticles</key><!-- fifty --><integer>50</integer>"
        "<key>speed</key><?tool note?><real><![CDATA[12.5]]></real>"
        "<key>angle</key><real>&#52;5</real>"
        "<key>textureFileName</key><string>stars &amp; hearts.png</string>"
        "</dict></plist>";
    ParticleConfig c;
    ASSERT_TRUE(ParticleConfig::parse(text, c));
    EXPECT_EQ(c.maxParticles, 50);
    // 12.5 has an exact binary form, so plain equality holds even though the text came out of a
    // CDATA section.
    EXPECT_EQ(c.speed, 12.5f);
    // The reference &#52; is the character 4, so the joined text reads "45". Losing the reference
    // would give 5, and stopping after it would give 4.
    EXPECT_EQ(c.angle, 45.0f);
    EXPECT_EQ(c.texture, "stars & hearts.png");
}

TEST(ParticleConfigParse, MalformedOrRunawayXmlIsRefusedWithoutACrash) {
    // A valid maxParticles goes into each case, so a refusal comes from the broken markup and not
    // from a missing required key.
    const std::string good = entry("maxParticles", "<integer>5</integer>");
    std::string deep;   // nested far deeper than any definition, within the size limit
    // 200000 tags of three characters make 600000 bytes of open elements. A parser that recursed
    // once per level without a limit could exhaust the stack here.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    const std::pair<const char*, std::string> cases[] = {
        {"mismatched end tag", "<plist><dict>" + good + "</plist></dict>"},
        {"bad character reference", plist(good + entry("textureFileName", "<string>&#xZZ;</string>"))},
        {"cut in a comment", plist(good) + "<!-- and then"},
        {"cut in an attribute", "<plist version=\"1.0><dict>" + good},
        {"nested without end", "<plist><dict>" + good + deep},
        {"too many tags", plist(good + [] {
             // Well-formed and shallow: 5000 pairs give 10000 sibling elements, so neither the
             // syntax nor the nesting depth can be the reason for refusing this one.
             std::string many;
             for (int i = 0; i < 5000; ++i) many += "<key>k</key><real>1</real>";
             return many;
         }())},
    };
    for (const auto& [name, text] : cases) {
        ParticleConfig c;
        c.texture = "untouched";
        EXPECT_FALSE(ParticleConfig::parse(text, c)) << name;
        EXPECT_EQ(c.texture, "untouched") << name;
    }
}

// An out-of-range count is corrected, not refused: parse still returns true. Both values fit in a
// 32-bit int, so what is tested is the clamp and not an integer overflow.
TEST(ParticleConfigParse, AbsurdCountsAreClamped) {
    ParticleConfig c;
    ASSERT_TRUE(ParticleConfig::parse(plist(entry("maxParticles", "<integer>2000000000</integer>")), c));
    EXPECT_EQ(c.maxParticles, ParticleConfig::kMaxParticlesCap);
    // The same config is reused, so the 0 also shows that a second parse replaces the capped value
    // left by the first.
    ASSERT_TRUE(ParticleConfig::parse(plist(entry("maxParticles", "<integer>-4</integer>")), c));
    EXPECT_EQ(c.maxParticles, 0);
}

TEST(ParticleConfigParse, TheGamesOwnDefinitionsAreUsable) {
    for (const char* name : {"New_Event_Complete.plist", "spray.plist", "confetti.plist"}) {
        fs::path p = fs::path(VELTROMA_TEST_ASSETS) / name;
        // GTEST_SKIP returns from the whole test, so the first absent file also ends the checks of
        // the names after it.
        if (!fs::exists(p)) GTEST_SKIP() << "assets not built";
        std::ifstream in(p);
        // The extra parentheses around the first iterator matter: without them C++ would read this
        // line as a function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ParticleConfig c;
        ASSERT_TRUE(ParticleConfig::parse(text, c)) << name;
        EXPECT_GT(c.maxParticles, 0) << name;
        // This holds whether the file states a rate or leaves it to be derived from the maximum
        // and the lifespan.
        EXPECT_GT(c.emissionRate, 0) << name;
        EXPECT_FALSE(c.texture.empty()) << name;
    }
}

// ---- the system

class ParticleTest : public StageTest {
protected:
    // Gives each test a fresh directory for its definition files. The directory must exist and be
    // on the search path before a test calls write and then creates a system by bare file name.
    void SetUp() override {
        StageTest::SetUp();
        image("dot.png", 8, 8);
        image("PL1_nail_cut_part.png", 32, 32);
        std::string tmpl = (fs::temp_directory_path() / "veltroma-particles-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the string's own buffer, so dir may be copied from it
        // only after this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        engine::images().setSearchPaths({dir});
        write("burst.plist", burstDefinition());
    }
    void TearDown() override {
        // The base fixture is torn down first, then the files go. The error_code overload keeps a
        // failed removal from throwing out of TearDown.
        StageTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a following create reads it.
        std::ofstream(dir + "/" + name) << text;
    }
    // The position is set before the system joins the scene, so the first particles already come
    // out at the given point. The returned pointer holds no reference; do not use it after
    // removing the system unless a RefPtr keeps it.
    ParticleSystem* add(const std::string& file, Vec2 at = {384, 512}) {
        ParticleSystem* ps = ParticleSystem::create(file);
        ps->setPosition(at);
        scene->addChild(ps);
        return ps;
    }
    // Centres of the particle quads drawn in the last frame.
    static std::vector<Vec2> drawnCentres() {
        std::vector<Vec2> out;
        for (const DrawCommand& c : engine::stage().drawList().commands()) {
            // The null test comes first so the file name is never read through a null image; the
            // next line then drops the commands without an image.
            if (c.image && c.image->file != "dot.png" && c.image->file != "PL1_nail_cut_part.png") continue;
            if (!c.image) continue;
            // Half the source size is the quad's centre in its own space, (4, 4) for the 8 x 8
            // dot. The command's transform takes it to the screen, so scale and turning are
            // included.
            out.push_back(c.transform.apply({c.source.size.width / 2, c.source.size.height / 2}));
        }
        return out;
    }
    std::string dir;
};

TEST_F(ParticleTest, ABurstEmitsItsParticlesThenEndsByItself) {
    ParticleSystem* ps = add("burst.plist");
    EXPECT_TRUE(ps->isActive());
    // Past the 0.1 s of emission but short of the 0.5 s lifespan, so all 50 are out and none has
    // died.
    seconds(0.2);
    EXPECT_EQ(ps->getParticleCount(), 50);
    EXPECT_FALSE(ps->isActive());
    // Now at 0.7 s. The last particles came out at about 0.1 s and died by about 0.6 s.
    seconds(0.5);
    EXPECT_EQ(ps->getParticleCount(), 0);   // every particle lived its life
    seconds(1);
    EXPECT_EQ(ps->getParticleCount(), 0);   // and no new burst
}

TEST_F(ParticleTest, RestartEmitsAgainFromTheBeginning) {
    ParticleSystem* ps = add("burst.plist");
    // Stopped before any frame has run, so there are no earlier particles to wait for.
    ps->stopSystem();
    seconds(0.5);
    EXPECT_EQ(ps->getParticleCount(), 0);   // stopped when built: nothing comes out
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    seconds(0.2);
    EXPECT_EQ(ps->getParticleCount(), 50);
    // The first burst is now 0.3 s old and would live until 0.5 s. The count of 0 right after the
    // reset, with no frame in between, shows that the reset itself clears the living particles.
    seconds(0.1);
    ps->resetSystem();   // a second burst while the first still flies: it starts over
    EXPECT_EQ(ps->getParticleCount(), 0);
    seconds(0.2);
    EXPECT_EQ(ps->getParticleCount(), 50);
}

TEST_F(ParticleTest, StopLetsTheLivingParticlesFinish) {
    // A duration of -1 means emission without end. At 60 a second and a 1 s life about 60 would be
    // alive at once, below the maximum of 100, so the cap plays no part in the counts.
    write("endless.plist", plist(entry("maxParticles", real(100)) + entry("duration", real(-1)) +
                                 entry("emissionRate", real(60)) + entry("particleLifespan", real(1)) +
                                 entry("textureFileName", "<string>dot.png</string>")));
    ParticleSystem* ps = add("endless.plist");
    seconds(0.5);
    int alive = ps->getParticleCount();
    // 60 a second for 0.5 s gives 30; the margin of 2 is two frames' worth of emission.
    EXPECT_NEAR(alive, 30, 2);
    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
    step();
    EXPECT_LE(ps->getParticleCount(), alive);
    EXPECT_GT(ps->getParticleCount(), 0);   // still flying
    // Longer than the 1 s lifespan, so even a particle emitted just before the stop has died.
    seconds(1.1);
    EXPECT_EQ(ps->getParticleCount(), 0);
}

TEST_F(ParticleTest, TheParticleCountCapsWhatIsAlive) {
    ParticleSystem* ps = add("burst.plist");
    ps->setTotalParticles(20);
    EXPECT_EQ(ps->getTotalParticles(), 20);
    // No particle dies within 0.2 s, so 20 is the cap itself and not a balance between births and
    // deaths.
    seconds(0.2);
    EXPECT_EQ(ps->getParticleCount(), 20);
}

TEST_F(ParticleTest, AReplacedImageIsWhatTheParticlesShow) {
    ParticleSystem* ps = add("burst.plist");
    ps->setTexture("PL1_nail_cut_part.png");
    // Half-way through the 0.1 s of emission, so particles are being drawn.
    seconds(0.05);
    // Without this flag the test would pass on an empty draw list, since the loop would check
    // nothing.
    bool any = false;
    for (const DrawCommand& c : engine::stage().drawList().commands()) {
        if (!c.image) continue;
        EXPECT_EQ(c.image->file, "PL1_nail_cut_part.png");
        any = true;
    }
    EXPECT_TRUE(any);
}

TEST_F(ParticleTest, ParticlesStayWhereTheyWereEmittedWhenTheSystemMoves) {
    ParticleSystem* ps = add("burst.plist", {100, 100});
    // The burst is over and nobody dies for another 0.3 s. The same particles are therefore drawn
    // before and after the move, which lets the two lists be compared index by index.
    seconds(0.2);
    auto before = drawnCentres();
    ASSERT_FALSE(before.empty());
    ps->setPosition(600, 600);
    step();
    auto after = drawnCentres();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // At angle 0 the particles keep y = 100, so y tells the emission point from the new
        // position while x keeps changing.
        EXPECT_LT(after[i].y, 110) << i;   // still near where they came out, not at (600, 600)
        EXPECT_GT(after[i].x, before[i].x) << i;   // and still flying along +x
    }
}

TEST_F(ParticleTest, ScaleStretchesTheEmissionAndANegativeXScaleMirrorsIt) {
    // expectDx is the signed flight along x and expectSize the drawn width. For scale (-0.5, 0.5)
    // they are 20 * -0.5 = -10 and 10 * 0.5 = 5: the sign mirrors the flight, while the size stays
    // positive.
    struct Case { float sx, sy; float expectDx; float expectSize; };
    // After 0.2 s a particle emitted at once has flown 100 * 0.2 = 20 units along +x, times the scale.
    const Case cases[] = {{1, 1, 20, 10}, {2, 2, 40, 20}, {-1, 1, -20, 10}, {-0.5f, 0.5f, -10, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.sx << "," << c.sy);
        // Clears the previous case's system, whose particles would otherwise be found first in the
        // draw list.
        scene->removeAllChildren();
        ParticleSystem* ps = add("burst.plist", {384, 512});
        ps->setScale(c.sx, c.sy);
        step();   // the first particles come out
        // Twelve frames of 1/60 s make the 0.2 s of flight. The frame before is kept apart because
        // it brings the particles out.
        step(12);
        // The first particle drawn is the oldest.
        const DrawCommand* first = nullptr;
        for (const DrawCommand& d : engine::stage().drawList().commands()) {
            if (d.image && d.image->file == "dot.png") { first = &d; break; }
        }
        ASSERT_NE(first, nullptr);
        Vec2 centre = first->transform.apply({4, 4});
        // One frame of flight is 100 / 60, about 1.7 units at scale 1, so a margin of 0.5 catches
        // an error of a single frame.
        EXPECT_NEAR(centre.x - 384, c.expectDx, 0.5);
        EXPECT_NEAR(centre.y, 512, 0.5);
        Vec2 corner0 = first->transform.apply({0, 0}), corner1 = first->transform.apply({8, 8});
        // The absolute value is needed because a mirrored quad may have its corners in reverse
        // order along x.
        EXPECT_NEAR(std::fabs(corner1.x - corner0.x), c.expectSize, 1e-3);
        // expectSize describes the width, so the height follows from the ratio of the scales. That
        // ratio is 1 in all four cases, and fabs drops the sign of a mirrored one.
        EXPECT_NEAR(std::fabs(corner1.y - corner0.y), c.expectSize * std::fabs(c.sy / c.sx), 1e-3);
    }
}

TEST_F(ParticleTest, TheSameSeedReplaysTheSameParticles) {
    write("varied.plist", plist(entry("maxParticles", real(40)) + entry("duration", real(-1)) +
                                entry("emissionRate", real(100)) + entry("particleLifespan", real(1)) +
                                entry("particleLifespanVariance", real(0.5f)) + entry("speed", real(80)) +
                                entry("speedVariance", real(40)) + entry("angleVariance", real(180)) +
                                entry("gravityy", real(-100)) + entry("radialAccelVariance", real(30)) +
                                entry("tangentialAcceleration", real(20)) + entry("sourcePositionVariancex", real(10)) +
                                entry("startParticleSizeVariance", real(4)) + entry("startColorVarianceRed", real(0.5f)) +
                                entry("textureFileName", "<string>dot.png</string>")));
    // The old system is removed before seeding, so it cannot draw from the generator in the new
    // run. Seeding comes before the system is added, so its first particle starts from the same
    // state each time.
    auto run = [&] {
        scene->removeAllChildren();
        engine::rng().seed(99);
        add("varied.plist");
        seconds(0.7);
        // Copied by value because the second run redraws into the same list.
        std::vector<DrawCommand> out = engine::stage().drawList().commands();
        return out;
    };
    auto a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Guards against two empty or nearly empty lists comparing equal.
    ASSERT_GT(a.size(), 10u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Exact equality on purpose: a replay must give identical floats, not merely close ones.
        EXPECT_EQ(a[i].transform.tx, b[i].transform.tx);
        EXPECT_EQ(a[i].transform.ty, b[i].transform.ty);
        EXPECT_EQ(a[i].transform.a, b[i].transform.a);
        EXPECT_EQ(a[i].color, b[i].color);
    }
    engine::rng().seed(100);
    scene->removeAllChildren();
    add("varied.plist");
    seconds(0.7);
    // The counter-check: another seed must change the picture, or the equality above could come
    // from particles that ignore the generator.
    EXPECT_NE(engine::stage().drawList().commands()[0].transform.tx, a[0].transform.tx);
}

// The angle a particle quad is drawn at (degrees, clockwise), from its transform.
float drawnTurn(const DrawCommand& c) { return std::atan2(-c.transform.b, c.transform.a) * 180.0f / 3.14159265f; }

TEST_F(ParticleTest, ParticlesTurnFromTheirStartToTheirEndRotation) {
    // Still particles (no speed) that start at 30 degrees and end their 1 s life at 120.
    write("turning.plist", plist(entry("maxParticles", real(1)) + entry("duration", real(-1)) +
                                 entry("emissionRate", real(60)) + entry("particleLifespan", real(1)) +
                                 entry("startParticleSize", real(16)) + entry("finishParticleSize", real(16)) +
                                 entry("rotationStart", real(30)) + entry("rotationEnd", real(120)) +
                                 entry("textureFileName", "<string>dot.png</string>")));
    // The file is also parsed directly, so a failure shows whether the rotation keys were misread
    // or the drawing is wrong.
    ParticleConfig c;
    {
        std::ifstream in(dir + "/turning.plist");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(ParticleConfig::parse(text, c));
    }
    EXPECT_FLOAT_EQ(c.startSpin, 30);
    EXPECT_FLOAT_EQ(c.endSpin, 120);
    EXPECT_TRUE(c.spins());

    add("turning.plist");
    seconds(1.0 / 60);
    ASSERT_EQ(engine::stage().drawList().size(), 1u);
    // A copy, because the frames run below replace the list's contents.
    const DrawCommand first = engine::stage().drawList().commands()[0];
    // The particle turns 90 degrees a second, 1.5 a frame, so 2 degrees allows for one frame of
    // ageing.
    EXPECT_NEAR(drawnTurn(first), 30, 2.0);
    // Turned about its own centre, the quad keeps its place and its size.
    EXPECT_NEAR(first.transform.apply({4, 4}).x, 384, 1e-3);
    EXPECT_NEAR(first.transform.apply({4, 4}).y, 512, 1e-3);
    // The length of (a, b) is the scale, here 2, and 8 image pixels times 2 give the 16 unit size
    // at any angle.
    EXPECT_NEAR(std::hypot(first.transform.a, first.transform.b) * 8, 16, 1e-3);
    seconds(0.5);
    // Half a life turns half the way: 30 + (120 - 30) * 0.5 = 75, with two frames of turning as
    // margin.
    EXPECT_NEAR(drawnTurn(engine::stage().drawList().commands()[0]), 75, 3.0);

    // Without rotation keys a quad is drawn straight, as it always was.
    scene->removeAllChildren();
    add("burst.plist");
    seconds(0.05);
    ASSERT_FALSE(engine::stage().drawList().commands().empty());
    for (const DrawCommand& d : engine::stage().drawList().commands()) EXPECT_EQ(d.transform.b, 0);
}

TEST_F(ParticleTest, ASystemWithAGeneratorOfItsOwnLeavesTheSharedDrawsAsTheyWere) {
    write("varied.plist", plist(entry("maxParticles", real(40)) + entry("duration", real(-1)) +
                                entry("emissionRate", real(100)) + entry("speed", real(80)) +
                                entry("speedVariance", real(40)) + entry("angleVariance", real(180)) +
                                entry("rotationStartVariance", real(180)) + entry("rotationEndVariance", real(360)) +
                                entry("textureFileName", "<string>dot.png</string>")));
    // What the shared generator gives after 0.3 s with no particles at all.
    engine::rng().seed(7);
    // This run covers whatever else the frames might draw from the shared generator, so the later
    // comparison isolates the particles' own draws.
    seconds(0.3);
    // One more draw serves as a probe of the generator's state. The wide range makes it very
    // unlikely that two different states give the same number.
    const int alone = engine::rng().intInRange(0, 1 << 30);

    auto run = [&](bool own) {
        scene->removeAllChildren();
        engine::rng().seed(7);
        ParticleSystem* ps = add("varied.plist");
        // Called before the first frame, so no particle has yet taken numbers from the shared
        // generator. Switching later would leave that generator already moved on.
        if (own) ps->useOwnRandom(42);
        seconds(0.3);
        // About 30 are out after 0.3 s at 100 a second. Without living particles, an untouched
        // shared generator would prove nothing.
        EXPECT_GT(ps->getParticleCount(), 20);
        std::vector<DrawCommand> drawn = engine::stage().drawList().commands();
        return std::make_pair(engine::rng().intInRange(0, 1 << 30), drawn);
    };
    const auto shared = run(false);
    EXPECT_NE(shared.first, alone) << "a system drawing from the shared generator moves it on";
    const auto own = run(true), again = run(true);
    EXPECT_EQ(own.first, alone) << "its own generator leaves the shared one where it was";
    ASSERT_EQ(own.second.size(), again.second.size());
    for (std::size_t i = 0; i < own.second.size(); ++i) {
        // tx carries the random speed and direction, b the random rotation, so both kinds of draw
        // are shown to repeat with seed 42.
        EXPECT_EQ(own.second[i].transform.tx, again.second[i].transform.tx);
        EXPECT_EQ(own.second[i].transform.b, again.second[i].transform.b);
    }
}

TEST_F(ParticleTest, ItsBoundingBoxIsAPointAtItsPosition) {
    ParticleSystem* ps = add("burst.plist", {457, 292});
    ps->setScale(-1, 1);
    seconds(0.2);
    // Neither the 50 flying particles nor the mirrored scale widens the box, so code that lays out
    // or hit-tests by box sees just a point.
    EXPECT_EQ(ps->getBoundingBox(), Rect(457, 292, 0, 0));
    nlohmann::json j = dumpTree(ps);
    EXPECT_EQ(j["emitting"], false);
    EXPECT_EQ(j["particles"], 50);
}

TEST_F(ParticleTest, ParticlesDrawAtTheSystemsGlobalZAndAdditivelyWhenAsked) {
    write("additive.plist", plist(entry("maxParticles", real(5)) + entry("emissionRate", real(60)) +
                                  entry("blendFuncDestination", "<integer>1</integer>") +
                                  entry("textureFileName", "<string>dot.png</string>")));
    ParticleSystem* ps = add("additive.plist");
    ps->setGlobalZOrder(100);
    seconds(0.1);
    // The checks sit in a loop, so an empty list has to fail here instead of passing unnoticed.
    ASSERT_FALSE(engine::stage().drawList().commands().empty());
    for (const DrawCommand& c : engine::stage().drawList().commands()) {
        EXPECT_TRUE(c.additive);
        EXPECT_EQ(c.globalZ, 100);
    }
}

TEST_F(ParticleTest, ASystemOnlyRunsWhileInTheRunningTree) {
    ParticleSystem* ps = ParticleSystem::create("burst.plist");
    // Holds a reference while the system has no parent, both before it is added and after
    // removeFromParent, so ps stays valid to the end.
    RefPtr<ParticleSystem> keep(ps);
    seconds(0.2);
    EXPECT_EQ(ps->getParticleCount(), 0);
    scene->addChild(ps);
    // The 0.2 s spent outside the tree did not use up the 0.1 s duration: the whole burst still
    // comes out.
    seconds(0.2);
    EXPECT_EQ(ps->getParticleCount(), 50);
    ps->removeFromParent();
    int count = ps->getParticleCount();
    // Twice the lifespan, so any ageing outside the tree would have brought the count to 0.
    seconds(1);
    EXPECT_EQ(ps->getParticleCount(), count);   // frozen, not aged
}

TEST_F(ParticleTest, ABadOrMissingFileGivesAnEmptySystemThatStillWorks) {
    // Cut off right after a key; the second name is never written, so the loop covers both a file
    // that does not parse and one that does not exist.
    write("broken.plist", "<plist><dict><key>maxParticles</key>");
    for (const char* name : {"broken.plist", "missing.plist"}) {
        SCOPED_TRACE(name);
        // Cleared for each file, so the count below is the single warning this one creation gives.
        engine::logger().clear();
        ParticleSystem* ps = add(name);
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(engine::logger().warningCount(), 1u);
        // Restarting, raising the maximum and giving it a real image must not make a system
        // without a definition start emitting; the count below stays 0.
        ps->resetSystem();
        ps->setTotalParticles(20);
        ps->setTexture("dot.png");
        seconds(0.5);
        ps->stopSystem();
        step();
        EXPECT_EQ(ps->getParticleCount(), 0);
        ps->removeFromParent();
    }
}

}  // namespace
