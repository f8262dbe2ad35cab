// The draw list as vertices and runs: painter's order, merges across the images of a page, splits
// at clip and blend changes, solids drawn from a page's white block, and what is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Batcher.h"
#include "engine/core/ImageCache.h"
#include "engine/core/TexturePage.h"

using namespace engine;

namespace {

// Two pages of 256 x 128 with images at known places, and a loose image that is its own page.
struct Pages {
    TexturePage p1{"p1.png", 256, 128, 1, 250, 120};
    TexturePage p2{"p2.png", 256, 128, 2, 0, 0};
    TexturePage bare{"loose.png", 40, 20, 3, -1, -1};
    Image a{"a.png", "p1.png", 64, 32, 11, &p1, 2, 2};       // at (2, 2) in p1
    Image b{"b.png", "p1.png", 20, 10, 12, &p1, 70, 2};      // beside it in p1
    Image c{"c.png", "p2.png", 64, 32, 13, &p2, 10, 50};
    Image loose{"loose.png", "loose.png", 40, 20, 14, &bare, 0, 0};
    Image broken{"gone.png", "", 0, 0, 15, &bare, 0, 0};
};

DrawCommand quad(const Image* img, float x, float y, const void* owner = nullptr) {
    DrawCommand c;
    c.image = img;
    c.transform = AffineTransform::translation(x, y);
    c.source = img ? Rect(0, 0, float(img->width), float(img->height)) : Rect(0, 0, 10, 10);
    c.owner = owner;
    return c;
}

DrawCommand solid(float x, float y, float w, float h, Color4B color) {
    DrawCommand c;
    c.transform = AffineTransform::translation(x, y);
    c.source = Rect(0, 0, w, h);
    c.color = color;
    return c;
}

DrawCommand clipped(DrawCommand c, Rect clip) {
    c.clipped = true;
    c.clip = clip;
    return c;
}

DrawCommand additive(DrawCommand c) {
    c.additive = true;
    return c;
}

// "page:quads" per run, e.g. "p1:2 p2:1"; "-" for a run without a page; "+" marks additive, "#"
// a clipped run.
std::string runs(const Batches& b) {
    std::string s;
    for (const BatchRun& r : b.runs) {
        if (!s.empty()) s += " ";
        s += (r.page ? r.page->path.substr(0, r.page->path.size() - 4) : std::string("-"));
        if (r.blend == BlendMode::Additive) s += "+";
        if (r.clipped) s += "#";
        s += ":" + std::to_string(r.quadCount);
    }
    return s;
}

Batches batch(const std::vector<DrawCommand>& cmds, BatchTarget t = {}) {
    Batches b;
    buildBatches(cmds.data(), cmds.size(), t, b);
    return b;
}

}  // namespace

TEST(Batcher, RunsFollowPagesBlendAndClipInPaintersOrder) {
    Pages p;
    const Rect clipA{0, 0, 400, 400}, clipB{0, 0, 300, 400};
    struct Case {
        const char* what;
        std::vector<DrawCommand> cmds;
        const char* runs;
    } cases[] = {
        {"empty list", {}, ""},
        {"one quad", {quad(&p.a, 10, 10)}, "p1:1"},
        {"images of one page merge", {quad(&p.a, 10, 10), quad(&p.b, 100, 10), quad(&p.a, 200, 10)}, "p1:3"},
        {"another page in between splits, order kept",
         {quad(&p.a, 10, 10), quad(&p.c, 10, 10), quad(&p.b, 10, 10)}, "p1:1 p2:1 p1:1"},
        {"a loose image is a page of its own", {quad(&p.a, 10, 10), quad(&p.loose, 10, 10)}, "p1:1 loose:1"},
        {"additive splits, and merges with the next additive",
         {quad(&p.a, 10, 10), additive(quad(&p.a, 10, 10)), additive(quad(&p.b, 20, 10)), quad(&p.a, 10, 10)},
         "p1:1 p1+:2 p1:1"},
        {"a clip splits; the same clip merges",
         {quad(&p.a, 10, 10), clipped(quad(&p.a, 10, 10), clipA), clipped(quad(&p.b, 50, 10), clipA),
          clipped(quad(&p.a, 10, 10), clipB), quad(&p.a, 10, 10)},
         "p1:1 p1#:2 p1#:1 p1:1"},
        {"a solid joins the run before it (white block of p1)",
         {quad(&p.a, 10, 10), solid(0, 0, 768, 1024, {0, 0, 0, 128}), quad(&p.b, 10, 10)}, "p1:3"},
        {"a solid at the start takes the page that follows",
         {solid(0, 0, 50, 50, {255, 0, 0, 255}), quad(&p.a, 10, 10)}, "p1:2"},
        {"a solid after a page without white looks ahead",
         {quad(&p.loose, 10, 10), solid(0, 0, 50, 50, {255, 0, 0, 255}), quad(&p.a, 10, 10)}, "loose:1 p1:2"},
        {"a solid with no white page around has a run of its own",
         {quad(&p.loose, 10, 10), solid(0, 0, 50, 50, {255, 0, 0, 255})}, "loose:1 -:1"},
        {"solids alone", {solid(0, 0, 50, 50, {1, 2, 3, 255}), solid(60, 0, 50, 50, {1, 2, 3, 255})}, "-:2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Batches b = batch(k.cmds);
        EXPECT_EQ(runs(b), k.runs);
        EXPECT_EQ(b.quadCount(), k.cmds.size());
        EXPECT_EQ(b.skipped, 0);
        // Runs cover the quads in order, one after the other.
        uint32_t next = 0;
        for (const BatchRun& r : b.runs) {
            EXPECT_EQ(r.firstQuad, next);
            next += r.quadCount;
        }
        EXPECT_EQ(next, b.quadCount());
    }
}

TEST(Batcher, VerticesAreOutputPixelsAndPageCoordinates) {
    Pages p;
    // Output at half the design size: design (100, 200) is pixel (50, 1024 / 2 - 100).
    const BatchTarget half{384, 512, {768, 1024}};
    DrawCommand c = quad(&p.a, 100, 200);
    c.color = {10, 20, 30, 40};
    const Batches b = batch({c}, half);
    ASSERT_EQ(b.vertices.size(), 4u);
    // Corners: own (0,0), (64,0), (64,32), (0,32); images count from their bottom left, pages
    // from their top left, so the image's bottom edge is page row 2 + 32.
    const float want[4][4] = {
        {50, 412, 2.0f / 256, 34.0f / 128},
        {82, 412, 66.0f / 256, 34.0f / 128},
        {82, 396, 66.0f / 256, 2.0f / 128},
        {50, 396, 2.0f / 256, 2.0f / 128},
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(b.vertices[k].x, want[k][0]);
        EXPECT_FLOAT_EQ(b.vertices[k].y, want[k][1]);
        EXPECT_FLOAT_EQ(b.vertices[k].u, want[k][2]);
        EXPECT_FLOAT_EQ(b.vertices[k].v, want[k][3]);
        EXPECT_EQ(b.vertices[k].r, 10);
        EXPECT_EQ(b.vertices[k].a, 40);   // straight: renderers premultiply
    }

    // A part of the image (its top right quarter) maps to that part of the page.
    c.source = Rect(32, 16, 32, 16);
    const Batches part = batch({c});
    EXPECT_FLOAT_EQ(part.vertices[0].u, (2 + 32) / 256.0f);
    EXPECT_FLOAT_EQ(part.vertices[0].v, (2 + 32 - 16) / 128.0f);
    EXPECT_FLOAT_EQ(part.vertices[2].u, (2 + 64) / 256.0f);
    EXPECT_FLOAT_EQ(part.vertices[2].v, 2 / 128.0f);

    // A solid samples the middle of its page's white block.
    const Batches s = batch({quad(&p.a, 0, 0), solid(0, 0, 10, 10, {255, 255, 255, 255})});
    for (int k = 4; k < 8; ++k) {
        EXPECT_FLOAT_EQ(s.vertices[k].u, 252.0f / 256);
        EXPECT_FLOAT_EQ(s.vertices[k].v, 122.0f / 128);
    }
}

TEST(Batcher, LeavesOutWhatDrawsNothing) {
    Pages p;
    DrawCommand faded = quad(&p.a, 10, 10);
    faded.color.a = 0;
    DrawCommand empty = quad(&p.a, 10, 10);
    empty.source = Rect(0, 0, 0, 10);
    DrawCommand nan = quad(&p.a, 10, 10);
    nan.transform.a = NAN;
    const DrawCommand cases[] = {
        faded,
        empty,
        nan,
        quad(&p.broken, 10, 10),
        quad(&p.a, 2000, 10),                                    // right of the output
        quad(&p.a, -64, 10),                                     // touching the left edge from outside
        clipped(quad(&p.a, 10, 10), Rect(500, 500, 100, 100)),   // outside its clip
        clipped(quad(&p.a, 10, 10), Rect(900, 0, 100, 100)),     // a clip off the output
    };
    for (const DrawCommand& c : cases) {
        const Batches b = batch({quad(&p.a, 10, 10), c, quad(&p.a, 10, 10)});
        EXPECT_EQ(runs(b), "p1:2");
        EXPECT_EQ(b.skipped, 1);
        EXPECT_EQ(b.commands, 3);
    }
}

TEST(Batcher, CullKeepsOnlyCommandsMeetingTheRectangle) {
    Pages p;
    // Design y 10..42 is pixels 982..1014 at full size.
    const std::vector<DrawCommand> cmds = {quad(&p.a, 10, 10), quad(&p.c, 300, 10), quad(&p.b, 600, 10)};
    Batches b;
    const PixelRect around{280, 900, 100, 100};
    buildBatches(cmds.data(), cmds.size(), BatchTarget{}, b, &around);
    EXPECT_EQ(runs(b), "p2:1");
    EXPECT_EQ(b.skipped, 0);
    EXPECT_FLOAT_EQ(b.vertices[0].x, 300);
    // A box one pixel wide reaches the pixel just beside a quad's edge (filtering may touch it).
    const PixelRect beside{374, 900, 1, 100};   // the quad spans pixels 300..364
    buildBatches(cmds.data(), cmds.size(), BatchTarget{}, b, &beside);
    EXPECT_EQ(runs(b), "");
    const PixelRect touching{364, 900, 1, 100};
    buildBatches(cmds.data(), cmds.size(), BatchTarget{}, b, &touching);
    EXPECT_EQ(runs(b), "p2:1");
}

TEST(Batcher, CommandBoxIsTheQuadPaddedAndClipped) {
    Pages p;
    EXPECT_EQ(commandBox(quad(&p.a, 10, 10), BatchTarget{}), (PixelRect{9, 981, 66, 34}));
    // Fractional corners round outwards before the pad.
    EXPECT_EQ(commandBox(quad(&p.a, 10.5f, 10.25f), BatchTarget{}), (PixelRect{9, 980, 67, 35}));
    // Cut to the clip (whole pixels) and to the output.
    EXPECT_EQ(commandBox(clipped(quad(&p.a, 10, 10), Rect(0, 0, 40, 1024)), BatchTarget{}), (PixelRect{9, 981, 31, 34}));
    EXPECT_EQ(commandBox(quad(&p.a, 740, 1000), BatchTarget{}), (PixelRect{739, 0, 29, 25}));
    EXPECT_TRUE(commandBox(quad(&p.broken, 10, 10), BatchTarget{}).empty());
    // A quarter turn about its corner: the box turns with it.
    DrawCommand turned = quad(&p.a, 100, 100);
    turned.transform = AffineTransform{0, -1, 1, 0, 100, 100};   // own x goes down, own y right
    EXPECT_EQ(commandBox(turned, BatchTarget{}), (PixelRect{99, 923, 34, 66}));
}

TEST(Batcher, TransparentEdgesAreLeftOutOfTheQuad) {
    Pages p;
    // 64 x 32 at (2, 2) of p1: 4 columns left, 10 right, 3 rows at the top, 5 at the bottom are empty.
    Image trimmed = p.a;
    trimmed.trimLeft = 4;
    trimmed.trimRight = 10;
    trimmed.trimTop = 3;
    trimmed.trimBottom = 5;
    const Batches b = batch({quad(&trimmed, 100, 200)});
    ASSERT_EQ(b.vertices.size(), 4u);
    // Own x 4..54, y 5..29 (y up): pixels x 104..154, rows 1024 - 229 .. 1024 - 205.
    EXPECT_FLOAT_EQ(b.vertices[0].x, 104);
    EXPECT_FLOAT_EQ(b.vertices[0].y, 819);
    EXPECT_FLOAT_EQ(b.vertices[2].x, 154);
    EXPECT_FLOAT_EQ(b.vertices[2].y, 795);
    EXPECT_FLOAT_EQ(b.vertices[0].u, (2 + 4) / 256.0f);
    EXPECT_FLOAT_EQ(b.vertices[0].v, (2 + 32 - 5) / 128.0f);
    EXPECT_FLOAT_EQ(b.vertices[2].u, (2 + 54) / 256.0f);
    EXPECT_FLOAT_EQ(b.vertices[2].v, (2 + 3) / 128.0f);
    EXPECT_EQ(commandBox(quad(&trimmed, 100, 200), BatchTarget{}), (PixelRect{103, 794, 52, 26}));

    // Not trimmed when asked: the whole source.
    Batches whole;
    const DrawCommand c = quad(&trimmed, 100, 200);
    buildBatches(&c, 1, BatchTarget{}, whole, nullptr, false);
    EXPECT_FLOAT_EQ(whole.vertices[0].x, 100);
    EXPECT_FLOAT_EQ(whole.vertices[2].x, 164);

    // A part of the source: only what lies in the image's content; nothing when none does.
    DrawCommand part = quad(&trimmed, 100, 200);
    part.source = Rect(0, 0, 20, 32);   // its left 20 columns, 4 of them empty
    const Batches pb = batch({part});
    EXPECT_FLOAT_EQ(pb.vertices[0].x, 104);
    EXPECT_FLOAT_EQ(pb.vertices[1].x, 120);
    part.source = Rect(56, 0, 8, 32);   // within the empty right edge
    const Batches none = batch({part});
    EXPECT_EQ(none.quadCount(), 0u);
    EXPECT_EQ(none.skipped, 1);
}
