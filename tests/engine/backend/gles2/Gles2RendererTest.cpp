// The GL ES 2 renderer's pixels under Xvfb and llvmpipe: the software frame's picture; no neighbour
// at a page's edge however a sprite is turned and scaled; no dark fringe at faded and tinted edges;
// additive particles; only the damage redrawn, and that equal to a full redraw; nothing drawn when
// nothing changed; a lost context and the frame after it; pages freed when unused.
#include <cmath>
#include <cstring>
#include <fstream>

#include "GlTestKit.h"
#include "engine/core/ImageCache.h"
#include "engine/core/TexturePage.h"

using namespace engine;
using namespace gltest;

namespace {

// Draw lists are built by hand from small PNGs written to a temporary folder, rendered through the
// GL renderer, and the pixels read back are checked against the software frame, a second renderer
// without partial redraw, or known colours. The page helpers write a picture with its text list
// and load both into the shared image cache, from which the commands take their images. A test
// opens the window before it makes a renderer, because the renderer is built on the GL functions
// of that window's context. Where frames follow one another, commands carry addresses from static
// arrays as owners, so an owner stays the same from frame to frame. The render statistics are then
// checked beside the pixels, to show that the intended kind of redraw produced them.
constexpr float kPi = 3.14159265358979f;

// The product works from right to left: the pivot, in image pixels, goes to the origin, the image
// is turned and scaled there, and the result is moved so that the pivot lands on `at`. With pivot
// {10, 10} in a 20 x 20 image, the image's centre stays on `at` at every angle and scale.
AffineTransform rotatedAt(float deg, Vec2 pivot, Vec2 at, float scale) {
    const float r = deg * kPi / 180, c = std::cos(r), s = std::sin(r);
    return AffineTransform::translation(at.x, at.y) * AffineTransform{c * scale, -s * scale, s * scale, c * scale, 0, 0} *
           AffineTransform::translation(-pivot.x, -pivot.y);
}

// The source is the whole image in its own pixels, so the transform alone decides the size on
// screen: an 8 x 8 image under {96, 0, 0, 128, 0, 0} covers 768 x 1024, the whole scene. The
// command holds plain pointers to the image and the owner and keeps neither alive.
DrawCommand command(const Image* img, AffineTransform t, Color4B color = {255, 255, 255, 255}, const void* owner = nullptr) {
    DrawCommand c;
    c.image = img;
    c.transform = t;
    c.source = img ? Rect(0, 0, float(img->width), float(img->height)) : Rect(0, 0, 768, 1024);
    c.color = color;
    c.owner = owner;
    return c;
}

// Adds renderer and page helpers to the window, the temporary folder and the image cache of the
// base fixtures.
class Gles2RendererTest : public GlTest {
protected:
    // Needs openWindow() first, since the GL functions come from the window's context. With
    // `partial` false the renderer serves as the reference that draws the full list each time;
    // options not named here keep their defaults.
    Gles2Renderer make(bool partial = true, bool layers = true) {
        Gles2Renderer::Options o;
        o.partialRedraw = partial;
        o.cacheLayers = layers;
        return Gles2Renderer(window.api(), sdlPageDecoder(), o);
    }
    // A page as the asset build makes it: `images` side by side, each inside a border of its own
    // edge pixels `border` wide, and a white block.
    void page(const std::string& name, const std::vector<std::pair<std::string, Color4B>>& images, int w, int h,
              int border) {
        // One image takes its width plus a border on both sides, and four columns are added at the
        // right for the white block. Three images of 20 x 20 with a border of 2 give cells of 24
        // and a page of 76 x 24. The height is at least 4 so that the white block fits.
        const int cell = w + 2 * border;
        const int pw = cell * int(images.size()) + 4, ph = std::max(h + 2 * border, 4);
        // Each image is a single colour, so filling its whole cell with that colour also makes the
        // border a copy of its edge pixels. The white block's columns must be handled first: in
        // the 76 pixel page x = 72 gives 72 / 24 = 3, one past the last of three images.
        sdl_test::writePng(dir / (name + ".png"), pw, ph, [&](int x, int y) {
            if (x >= pw - 4) return y < 4 ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 0, 0};
            return images[std::size_t(x / cell)].second;
        });
        // The fields are separated by tabs. The page line gives the picture, its size and the
        // white block's corner; an image line gives the rectangle without its border, so the
        // second of the 20 pixel images with border 2 starts at x = 26. The end line repeats the
        // number of images.
        std::ofstream l(dir / (name + ".txt"));
        l << "page\t" << name << ".png\t" << pw << "\t" << ph << "\t" << pw - 4 << "\t0\n";
        for (std::size_t i = 0; i < images.size(); ++i)
            l << "image\t" << images[i].first << "\t" << int(i) * cell + border << "\t" << border << "\t" << w << "\t" << h
              << "\n";
        l << "end\t" << images.size() << "\n";
        // Closing writes out the buffered text before loadPages() opens the same file by its path.
        l.close();
        ASSERT_TRUE(engine::images().loadPages((dir / (name + ".txt")).string()));
    }
};

}  // namespace

TEST_F(Gles2RendererTest, DrawsWhatTheSoftwareFrameDraws) {
    // The window is half the 768 x 1024 scene in both directions, so one scene unit is half a
    // pixel.
    openWindow(384, 512);
    const Image* q = quadrants("q.png", 64, 32);
    const Image* white = solid("w.png", 8, 8, {255, 255, 255, 255});
    struct Case {
        const char* what;
        std::vector<DrawCommand> cmds;
    };
    DrawCommand clipped = command(q, rotatedAt(30, {32, 16}, {384, 512}, 4), {255, 128, 64, 255});
    clipped.clipped = true;
    clipped.clip = {300, 430, 150, 120};
    // Takes one 32 x 16 quarter of the 64 x 32 image and draws it at twice its size, which shows a
    // source rectangle that does not start at the image's corner.
    DrawCommand part = command(q, AffineTransform::translation(600, 200) * AffineTransform{2, 0, 0, 2, 0, 0});
    part.source = {32, 16, 32, 16};
    // No image is set, so this is a plain rectangle over the whole scene. Black at alpha 128 over
    // white should leave a grey of about 127.
    DrawCommand fade;
    fade.source = {0, 0, 768, 1024};
    fade.color = {0, 0, 0, 128};
    // Each square is 8 x 10 = 80 units wide, red from x = 100 to 180 and green from 140 to 220. In
    // the shared strip from 140 to 180 the sum is yellow, while ordinary blending would show green
    // alone.
    DrawCommand red = command(solid("r.png", 8, 8, {255, 0, 0, 255}), AffineTransform::translation(100, 600) * AffineTransform{10, 0, 0, 10, 0, 0});
    DrawCommand green = command(solid("g.png", 8, 8, {0, 255, 0, 255}), AffineTransform::translation(140, 600) * AffineTransform{10, 0, 0, 10, 0, 0});
    red.additive = green.additive = true;
    const Case cases[] = {
        {"translated and scaled", {command(q, AffineTransform::translation(200, 300) * AffineTransform{3, 0, 0, 3, 0, 0})}},
        {"mirrored", {command(q, AffineTransform::translation(500, 700) * AffineTransform{-3, 0, 0, 2, 0, 0})}},
        {"tinted, turned and clipped", {clipped}},
        {"half opacity", {command(q, AffineTransform::translation(100, 100) * AffineTransform{4, 0, 0, 4, 0, 0}, {255, 255, 255, 128})}},
        {"a part of the image", {part}},
        {"a fade over a picture", {command(white, AffineTransform{96, 0, 0, 128, 0, 0}), fade}},
        {"additive quads add up", {red, green}},
    };
    // One renderer goes through all the cases; with partial redraw off each list is drawn in full
    // and nothing of the case before it is carried over.
    Gles2Renderer r = make(false);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DrawList list;
        for (const DrawCommand& c : k.cmds) list.add(c);
        ASSERT_TRUE(r.render(list, window.target()));
        const Picture gl = readBack(r), sw = software(list, 384, 512);
        int x = -1, y = -1;
        // Compares pixels whose 5 x 5 surroundings are of one colour in either picture, to within
        // 8 levels. Edges, which the two renderers filter differently, are left to the block means
        // below.
        EXPECT_EQ(flatApart(gl, sw, 2, 8, &x, &y), 0) << "the first at " << x << "," << y;
        // And region by region (8 x 8 blocks) the two show the same.
        const std::vector<std::string> apart = blocksApart(gl, sw, 8, 40);
        // A block has 64 pixels, so one row of 8 pixels that is wrong by 255 moves its mean by
        // about 32 and passes, while two such rows move it by about 64 and fail. The message is
        // evaluated on failure alone, so front() is not called on an empty list.
        EXPECT_TRUE(apart.empty()) << apart.size() << " blocks differ, the first at " << apart.front();
    }
}

TEST_F(Gles2RendererTest, ATurnedScaledStickerAtAPageEdgeShowsNoNeighbour) {
    openWindow(384, 512);
    // The sticker (blue) between two neighbours (red, green) on one page, with the asset build's
    // 2-pixel border, and the same on a page without borders, which must bleed (or the test says
    // nothing).
    page("bordered", {{"left.png", {255, 0, 0, 255}}, {"sticker.png", {0, 0, 255, 255}}, {"right.png", {0, 255, 0, 255}}}, 20, 20, 2);
    page("tight", {{"tl.png", {255, 0, 0, 255}}, {"ts.png", {0, 0, 255, 255}}, {"tr.png", {0, 255, 0, 255}}}, 20, 20, 0);
    Gles2Renderer r = make(false);
    // The sticker is pure blue on a black frame, so red and green should be 0 in every pixel, and
    // whatever is found there was filtered in from a neighbour on the page. The result is the
    // strongest such value over 6 angles, 5 scales and 3 shifts, 90 frames in all.
    auto reddestOrGreenest = [&](const Image* sticker) {
        int worst = 0;
        for (float turn : {0.0f, 7.0f, 33.0f, 45.0f, 90.0f, 161.0f})
            for (float scale : {0.37f, 0.9f, 1.0f, 2.6f, 7.3f})
                for (float shift : {0.0f, 0.25f, 0.5f}) {
                    DrawList list;
                    // A shift of 0.25 or 0.5 scene units is an eighth or a quarter of a pixel
                    // here, which moves the sampling points across the image's edge instead of
                    // testing a single alignment.
                    list.add(command(sticker, rotatedAt(turn, {10, 10}, {384.0f + shift, 512.0f + shift}, scale)));
                    r.render(list, window.target());
                    const Picture p = readBack(r);
                    for (std::size_t i = 0; i < p.rgba.size(); i += 4)
                        worst = std::max({worst, int(p.rgba[i]), int(p.rgba[i + 1])});
                }
        return worst;
    };
    EXPECT_EQ(reddestOrGreenest(engine::images().get("sticker.png")), 0) << "a neighbour's colour showed";
    // The control for the line above: if the page without borders showed no bleeding either, the
    // angles and scales chosen would not reach the edge, and the 0 would prove nothing.
    EXPECT_GT(reddestOrGreenest(engine::images().get("ts.png")), 40) << "without borders the neighbours bleed in";
}

TEST_F(Gles2RendererTest, LeavingOutTransparentEdgesChangesNoPixel) {
    openWindow(384, 512);
    // A 24 x 24 image: a soft disc in the middle, 6 transparent columns and rows around it; the
    // page list says 5 of them can go (one is kept for filtering at the cut).
    sdl_test::writePng(dir / "disc.png", 28, 28, [](int x, int y) {
        // The image starts at (2, 2) in the page and its middle is at 11.5, so r is the distance
        // from page position 13.5. Alpha is full below 4 and falls to 0 at 6; at r = 5 it is 255 *
        // 1 / 2 = 127. Columns 6 to 17 of the image can hold something, which leaves 6 empty ones
        // on either side.
        const float dx = float(x) - 2 - 11.5f, dy = float(y) - 2 - 11.5f, r = std::sqrt(dx * dx + dy * dy);
        const uint8_t a = r < 4 ? 255 : r < 6 ? uint8_t(255 * (6 - r) / 2) : 0;
        // Colour keeps varying where alpha is 0, so a cut that let the colour of transparent
        // pixels into the result would show as a difference.
        return Color4B{uint8_t(40 + x * 7), 200, uint8_t(250 - y * 6), a};
    });
    // The last four numbers of the image line are the edges that can be left out, and the dashes
    // stand where other lists give the white block's corner. The stream is a temporary, so the
    // file is written and closed at the end of this statement, before it is loaded.
    std::ofstream(dir / "disc.txt") << "page\tdisc.png\t28\t28\t-\t-\nimage\tdisc\t2\t2\t24\t24\t5\t5\t5\t5\nend\t1\n";
    ASSERT_TRUE(engine::images().loadPages((dir / "disc.txt").string()));
    const Image* disc = engine::images().get("disc");
    // Without the trim both renders would use whole quads and agree whatever the cutting did.
    ASSERT_EQ(disc->trimLeft, 5);
    const Image* bg = solid("bg.png", 8, 8, {90, 60, 30, 255});
    DrawList list;
    list.add(command(bg, AffineTransform{96, 0, 0, 128, 0, 0}));
    for (float turn : {0.0f, 17.0f, 45.0f, 130.0f})
        for (float scale : {0.45f, 1.0f, 3.3f, 9.0f})
            list.add(command(disc, rotatedAt(turn, {12, 12}, {60 + 90 * scale, 120 + turn * 5}, scale), {255, 255, 255, 230}));
    Gles2Renderer r = make(false);
    ASSERT_TRUE(r.render(list, window.target()));
    // Taken before the second render, which replaces the statistics.
    const std::size_t trimmed = std::size_t(r.lastStats().quads);
    const Picture cut = readBack(r);
    // The same with whole quads: a page list without the edges.
    engine::images().clear();
    std::ofstream(dir / "disc.txt") << "page\tdisc.png\t28\t28\t-\t-\nimage\tdisc\t2\t2\t24\t24\nend\t1\n";
    ASSERT_TRUE(engine::images().loadPages((dir / "disc.txt").string()));
    engine::images().setSearchPaths({dir.string()});
    const Image* whole = engine::images().get("disc");
    for (DrawCommand& c : list.commands())
        c.image = c.image && c.image->file == "disc" ? whole : engine::images().get("bg.png");
    ASSERT_TRUE(r.render(list, window.target()));
    // At scale 9 and no turn the disc's centre is at x = 60 + 90 * 9 = 870. The whole quad reaches
    // 12 * 9 = 108 units to the left, to 762, just inside the 768 wide scene; the trimmed one
    // reaches 7 * 9 = 63, to 807, and lies outside. So the trimmed count may be lower, but not
    // higher.
    EXPECT_LE(trimmed, std::size_t(r.lastStats().quads)) << "a disc cut to its content may leave the output";
    const Difference d = compare(cut, readBack(r));
    EXPECT_LE(d.most, 1) << "at " << d.x << "," << d.y;
}

TEST_F(Gles2RendererTest, FadedAndTintedEdgesHaveNoDarkFringe) {
    openWindow(384, 512);
    // White in the middle, fully transparent black around it: filtered straight, the edge would
    // blend toward black; premultiplied it blends white over white.
    sdl_test::writePng(dir / "dot.png", 8, 8, [](int x, int y) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        return inside ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 0, 0};
    });
    const Image* bg = solid("bg.png", 8, 8, {255, 255, 255, 255});
    const Image* dot = engine::images().get("dot.png");
    Gles2Renderer r = make(false);
    // The second tint checks that opacity scales colour and alpha together. Halfway across an
    // edge, straight filtering gives grey 128 at half alpha, which over white makes about 191;
    // premultiplied it is 128 + 127 = 255, at full and at reduced opacity alike.
    for (Color4B tint : {Color4B{255, 255, 255, 255}, Color4B{255, 255, 255, 140}}) {
        DrawList list;
        list.add(command(bg, AffineTransform{96, 0, 0, 128, 0, 0}));
        list.add(command(dot, rotatedAt(20, {4, 4}, {384, 512}, 24), tint));
        ASSERT_TRUE(r.render(list, window.target()));
        const Picture p = readBack(r);
        int darkest = 255;
        // White, black and grey have equal channels, so red alone is enough here.
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) darkest = std::min(darkest, int(p.rgba[i]));
        EXPECT_GE(darkest, 253) << "opacity " << int(tint.a);
    }
    // Transparent pixels keep whatever colour the art left in them (here red): premultiplied, they
    // add nothing, so a white sprite's edge fades to black through grey, not through pink.
    sdl_test::writePng(dir / "reddot.png", 8, 8, [](int x, int y) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        return inside ? Color4B{255, 255, 255, 255} : Color4B{255, 0, 0, 0};
    });
    for (Color4B tint : {Color4B{255, 255, 255, 255}, Color4B{255, 255, 255, 140}}) {
        DrawList list;
        list.add(command(engine::images().get("reddot.png"), rotatedAt(20, {4, 4}, {384, 512}, 24), tint));
        ASSERT_TRUE(r.render(list, window.target()));
        const Picture p = readBack(r);
        int pinkest = 0;
        // Over black, a white edge has equal red and green at any coverage, so red minus green
        // measures the hidden red that leaks in. Halfway across an edge, straight filtering would
        // give roughly 128 against 64, a difference of 64.
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) pinkest = std::max(pinkest, int(p.rgba[i]) - int(p.rgba[i + 1]));
        EXPECT_LE(pinkest, 2) << "opacity " << int(tint.a);
    }
}

TEST_F(Gles2RendererTest, OnlyWhatChangedIsDrawnAndItEqualsAFullRedraw) {
    openWindow(384, 512);
    page("p", {{"a.png", {255, 0, 0, 255}}, {"b.png", {0, 0, 255, 180}}, {"c.png", {0, 255, 0, 120}}}, 40, 30, 2);
    const Image* imgs[3] = {engine::images().get("a.png"), engine::images().get("b.png"), engine::images().get("c.png")};
    const Image* bg = solid("bg.png", 8, 8, {250, 240, 230, 255});
    // A pile of overlapping, turned, half-transparent quads; one of them moves, now and then
    // another changes colour or turns, and quads come and go.
    static char owners[400];
    std::vector<DrawCommand> cmds;
    // Element i of `owners` belongs to command i, and the quads added from frame 80 on use
    // elements 380 to 389, so no two commands in a list share an owner.
    cmds.push_back(command(bg, AffineTransform{96, 0, 0, 128, 0, 0}, {255, 255, 255, 255}, &owners[0]));
    for (int i = 1; i < 200; ++i)
        cmds.push_back(command(imgs[i % 3], rotatedAt(float(i * 37 % 360), {20, 15}, {float(150 + i * 47 % 470), float(250 + i * 89 % 520)}, 1.5f),
                               {255, 255, 255, 255}, &owners[i]));
    Gles2Renderer partial = make(true), full = make(false);
    int nothing = 0, damage = 0, layers = 0, whole = 0;
    for (int frame = 0; frame < 90; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Changes are made to a copy. Before frame 70 they last for one frame, so a recoloured
        // quad turns back in the next one, and at frame 50 the mover jumps back to where the pile
        // first had it.
        std::vector<DrawCommand> now = cmds;
        // This reference may be used only up to the erase and push_back below, which can move the
        // elements. After the first erase index 150 is another command, which does no harm because
        // the mover is changed only before frame 50.
        DrawCommand& mover = now[150];
        if (frame < 40) mover.transform = rotatedAt(10, {20, 15}, {200.0f + 3 * frame, 300.0f + 2 * frame}, 1.5f);
        else if (frame < 50) mover.transform = rotatedAt(10, {20, 15}, {320, 380}, 1.5f);   // held still
        if (frame >= 60 && frame % 3 == 0) now[40 + frame].color = {255, 200, 200, 255};
        if (frame >= 70 && frame % 4 == 0) now.erase(now.begin() + frame);
        if (frame >= 80) now.push_back(command(imgs[0], rotatedAt(float(frame), {20, 15}, {100, 900}, 1), {255, 255, 255, 255}, &owners[300 + frame]));
        // From frame 70 on the changes stay, so erased quads remain gone, added ones pile up, and
        // the next frame differs from this one only by its own changes.
        cmds = frame >= 70 ? now : cmds;
        DrawList list;
        for (const DrawCommand& c : now) list.add(c);
        const bool drew = partial.render(list, window.target());
        const Gles2Renderer::Redraw kind = partial.lastStats().redraw;
        nothing += kind == Gles2Renderer::Redraw::None;
        damage += kind == Gles2Renderer::Redraw::Damage;
        layers += kind == Gles2Renderer::Redraw::Layers;
        whole += kind == Gles2Renderer::Redraw::Whole;
        // The return value must agree with the statistics: true when something was drawn, false
        // when the last frame still holds.
        EXPECT_EQ(drew, kind != Gles2Renderer::Redraw::None);
        if (kind == Gles2Renderer::Redraw::None) {
            EXPECT_EQ(partial.lastStats().drawCalls, 0);
        }
        // A frame that makes the layers draws the pile into them and has many quads. Once they
        // exist, the mover should be the only thing drawn anew between them.
        if (kind == Gles2Renderer::Redraw::Layers && !partial.lastStats().layersMade && frame < 40) {
            EXPECT_LE(partial.lastStats().quads, 2) << "the mover alone, in its damage";
        }
        ASSERT_TRUE(full.render(list, window.target()));
        const Picture a = readBack(partial), b = readBack(full);
        const Difference d = compare(a, b, 2);
        // The pictures are saved before the assertion, which ends the test on failure. compare()
        // reports the largest difference in `most` whatever the tolerance; the 2 given to it
        // affects only the count in `over`.
        if (d.most > 2) {
            save(a, "/tmp/partial.png");
            save(b, "/tmp/full.png");
        }
        ASSERT_LE(d.most, 2) << "at " << d.x << "," << d.y << " (" << d.over << " pixels off by more than 2), redraw "
                             << int(kind);
        // Damage runs the same commands through the same blending and must match to the bit, while
        // frames put together from layers are allowed 2 levels.
        if (kind == Gles2Renderer::Redraw::Damage) {
            EXPECT_EQ(d.most, 0) << "the damage is redrawn exactly";
        }
    }
    EXPECT_EQ(whole, 1) << "only the first frame is drawn whole";
    // At frame 40 the mover still takes its last step, from (317, 378) to (320, 380). Frames 41 to
    // 49 repeat that list, which makes the 9.
    EXPECT_GE(nothing, 9) << "the frames the mover held still drew nothing";
    EXPECT_GE(layers, 35) << "the mover's frames composite the layers under and over it";
    EXPECT_GE(damage, 10);
}

// With a back buffer that keeps the last frame (buffer age 1), a present copies only what changed;
// the output still shows the whole kept frame, with its backdrop around it.
TEST_F(Gles2RendererTest, PresentsCopyOnlyWhatChangedIntoABackBufferThatKeepsTheLastFrame) {
    openWindow(384, 512);
    page("p", {{"a.png", {255, 0, 0, 255}}, {"b.png", {0, 0, 255, 200}}}, 40, 30, 2);
    static char owners[40];
    DrawList around;   // a backdrop: the output is 384 x 512, the picture 300 x 400 in it
    DrawCommand band;
    band.source = Rect(0, 0, 384, 512);
    band.color = {200, 220, 240, 255};
    band.owner = &owners[39];
    around.add(band);
    Gles2Renderer::Output out;
    out.width = 384;
    out.height = 512;
    out.picture = {40, 50, 300, 400};
    out.around = &around;
    // The picture is 300 x 400 pixels for the same 768 x 1024 scene, about 0.39 pixels a unit.
    // Placed at (40, 50) in the output it leaves 44 columns at the right and 62 rows below for the
    // backdrop.
    const BatchTarget target{300, 400, {768, 1024}};
    Gles2Renderer r = make(true);
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        DrawList list;
        list.add(command(solid("bg.png", 8, 8, {20, 120, 20, 255}), AffineTransform{96, 0, 0, 128, 0, 0}, {255, 255, 255, 255}, &owners[0]));
        for (int i = 1; i < 8; ++i)
            list.add(command(engine::images().get(i % 2 ? "a.png" : "b.png"),
                             rotatedAt(float(i * 40), {20, 15}, {100.0f + 70 * i + (i == 3 ? 9.0f * frame : 0), 500}, 2.5f),
                             {255, 255, 255, 255}, &owners[i]));
        out.bufferAge = frame == 0 ? 0 : 1;   // nothing swaps here: the buffer keeps what was drawn
        ASSERT_TRUE(r.render(list, target, out));
        const Picture shown = readOutput(window.api(), 384, 512), kept = readBack(r);
        int wrong = 0;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 384; ++x) {
                // Output pixel (40, 50) is pixel (0, 0) of the kept frame, hence the offsets.
                // Outside the picture the kept frame has no such pixel, so it must not be read
                // there, and the backdrop's colour is expected instead.
                const bool inside = out.picture.contains(float(x), float(y));
                const uint8_t* s2 = shown.at(x, y);
                const uint8_t want[3] = {inside ? kept.at(x - 40, y - 50)[0] : uint8_t(200),
                                         inside ? kept.at(x - 40, y - 50)[1] : uint8_t(220),
                                         inside ? kept.at(x - 40, y - 50)[2] : uint8_t(240)};
                wrong += s2[0] != want[0] || s2[1] != want[1] || s2[2] != want[2];
            }
        EXPECT_EQ(wrong, 0);
    }
}

// An output that keeps what is drawn into it holds the frame itself: frames drawn there (only what
// changed) are the frames kept in a texture, and the rectangles it reports hold every change.
TEST_F(Gles2RendererTest, AFrameKeptInTheOutputItselfIsTheSameFrame) {
    openWindow(384, 512);
    page("p", {{"a.png", {255, 0, 0, 255}}, {"b.png", {0, 0, 255, 200}}}, 40, 30, 2);
    static char owners[40];
    DrawList around;
    DrawCommand band;
    band.source = Rect(0, 0, 384, 512);
    band.color = {200, 220, 240, 255};
    band.owner = &owners[39];
    around.add(band);
    // The list depends on the frame number alone, so both renderers below get the same sequence.
    // Quad 25 moves 6 units a frame, and quad 3 fades at frames 4 and 9 and returns in the frame
    // after, which gives frames with two separate changes.
    auto frameList = [&](int frame) {
        DrawList list;
        list.add(command(solid("bg.png", 8, 8, {20, 120, 20, 255}), AffineTransform{96, 0, 0, 128, 0, 0}, {255, 255, 255, 255}, &owners[0]));
        for (int i = 1; i < 30; ++i)
            list.add(command(engine::images().get(i % 2 ? "a.png" : "b.png"),
                             rotatedAt(float(i * 40), {20, 15}, {100.0f + 21 * i + (i == 25 ? 6.0f * frame : 0), 300.0f + 13 * i}, 2.5f),
                             {255, 255, 255, uint8_t(frame % 5 == 4 && i == 3 ? 90 : 255)}, &owners[i]));
        return list;
    };
    const BatchTarget target{300, 400, {768, 1024}};
    Gles2Renderer::Output out;
    out.width = 384;
    out.height = 512;
    out.picture = {40, 50, 300, 400};
    out.around = &around;
    std::vector<Picture> inPlace, kept;
    {
        // The inner block destroys this renderer before the second one is made, so the two runs
        // share no kept frame.
        Gles2Renderer r = make(true);
        out.keepsContents = true;
        Picture before;
        for (int frame = 0; frame < 14; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(r.render(frameList(frame), target, out));
            const Picture now = readOutput(window.api(), 384, 512);
            if (frame > 0) {
                // Every pixel that changed lies in what the render said it changed.
                for (int y = 0; y < 512; ++y)
                    for (int x = 0; x < 384; ++x) {
                        // Three bytes are compared, the colour without alpha.
                        if (std::memcmp(now.at(x, y), before.at(x, y), 3) == 0) continue;
                        bool in = false;
                        for (const PixelRect& p : r.lastPresented()) in = in || p.contains(float(x), float(y));
                        ASSERT_TRUE(in) << x << "," << y << " changed outside what was presented";
                    }
                EXPECT_LT(r.lastStats().damagedPixels, 300 * 400 / 4);
            } else {
                // front() needs at least one rectangle, so this one stops the test. The first
                // frame has to report the whole output, backdrop included, because nothing in it
                // is known yet.
                ASSERT_FALSE(r.lastPresented().empty());
                EXPECT_EQ(r.lastPresented().front(), (PixelRect{0, 0, 384, 512}));
            }
            EXPECT_EQ(now.at(5, 5)[0], 200) << "the backdrop";
            inPlace.push_back(now);
            before = now;
        }
    }
    {
        Gles2Renderer r = make(true);
        out.keepsContents = false;
        for (int frame = 0; frame < 14; ++frame) {
            ASSERT_TRUE(r.render(frameList(frame), target, out));
            kept.push_back(readBack(r));
        }
    }
    for (std::size_t f = 0; f < kept.size(); ++f) {
        int wrong = 0;
        // Pixel (x, y) of the frame kept in the texture is (x + 40, y + 50) of the output, and the
        // two must be equal to the bit.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 300; ++x) wrong += std::memcmp(inPlace[f].at(x + 40, y + 50), kept[f].at(x, y), 3) != 0;
        EXPECT_EQ(wrong, 0) << "frame " << f;
    }
}

TEST_F(Gles2RendererTest, ALostContextIsMadeAgainAndTheNextFrameIsWhole) {
    openWindow(384, 512);
    page("p", {{"a.png", {255, 0, 0, 255}}, {"b.png", {0, 0, 255, 255}}}, 40, 30, 2);
    static char owners[3];
    DrawList list;
    list.add(command(solid("bg.png", 8, 8, {20, 200, 20, 255}), AffineTransform{96, 0, 0, 128, 0, 0}, {255, 255, 255, 255}, &owners[0]));
    list.add(command(engine::images().get("a.png"), rotatedAt(30, {20, 15}, {300, 400}, 3), {255, 255, 255, 255}, &owners[1]));
    list.add(command(engine::images().get("b.png"), rotatedAt(-10, {20, 15}, {420, 500}, 2), {255, 255, 255, 200}, &owners[2]));
    Gles2Renderer r = make(true);
    ASSERT_TRUE(r.render(list, window.target()));
    const Picture before = readBack(r);
    const int loads = r.pageLoads();
    EXPECT_FALSE(r.render(list, window.target())) << "nothing changed";

    // The context goes (a browser or Android took it) and a new one comes.
    ASSERT_TRUE(window.context().recreate()) << window.context().error();
    // Called once the new context is up. The textures and buffers went with the old one, so the
    // renderer has to forget their names, its pages and its kept frame before it draws again.
    r.contextLost();
    EXPECT_EQ(r.residentPages(), 0u);
    ASSERT_TRUE(r.render(list, window.target())) << "a restored context draws the frame again";
    EXPECT_EQ(r.lastStats().redraw, Gles2Renderer::Redraw::Whole);
    EXPECT_GT(r.pageLoads(), loads) << "the pages were decoded again";
    const Difference d = compare(readBack(r), before);
    EXPECT_EQ(d.most, 0) << "at " << d.x << "," << d.y;

    // And it goes on as before: a change is drawn as damage.
    list.commands()[2].color.a = 255;
    // Only the third command's alpha changed, from 200 to 255, and its owner is the same. Damage
    // here shows that the whole frame drawn after the loss is again a base for partial redraws.
    ASSERT_TRUE(r.render(list, window.target()));
    EXPECT_EQ(r.lastStats().redraw, Gles2Renderer::Redraw::Damage);
}

TEST_F(Gles2RendererTest, PagesNoLongerDrawnAreFreed) {
    openWindow(384, 512);
    page("one", {{"a.png", {255, 0, 0, 255}}}, 40, 30, 2);
    page("two", {{"b.png", {0, 0, 255, 255}}}, 40, 30, 2);
    Gles2Renderer::Options o;
    // Both loops below run well past this limit, 100 and 60 frames against 20.
    o.pageIdleFrames = 20;
    Gles2Renderer r(window.api(), sdlPageDecoder(), o);
    static char owner;
    DrawList first, second;
    first.add(command(engine::images().get("a.png"), AffineTransform::translation(100, 100), {255, 255, 255, 255}, &owner));
    // The second list has the same owner with another image, like one node that changes its
    // picture.
    second.add(command(engine::images().get("b.png"), AffineTransform::translation(100, 100), {255, 255, 255, 255}, &owner));
    for (int i = 0; i < 100; ++i) r.render(first, window.target());   // drawn once, then kept: still in use
    EXPECT_EQ(r.residentPages(), 1u) << "a page the frame shows stays, though nothing is redrawn";
    for (int i = 0; i < 60; ++i) r.render(second, window.target());
    EXPECT_EQ(r.residentPages(), 1u) << "the page no command draws from is gone";
    // The page is 40 + 2 * 2 = 44 columns plus 4 for the white block, and 30 + 2 * 2 = 34 rows, at
    // 4 bytes a pixel: 6528 bytes.
    EXPECT_EQ(r.residentPageBytes(), std::size_t((44 + 4) * 34 * 4));
}

// While a window settles, frames are not kept: each goes whole straight into the output. The first
// kept frame after them is drawn whole (the kept frame holds nothing yet), and only then does a
// frame in which nothing changed draw nothing.
TEST_F(Gles2RendererTest, FramesNotKeptGoStraightToTheOutputAndTheFirstKeptOneIsWhole) {
    openWindow(384, 512);
    page("p", {{"a.png", {255, 0, 0, 255}}, {"b.png", {0, 0, 255, 200}}}, 40, 30, 2);
    static char owners[8];
    Gles2Renderer r = make(true), full = make(false);
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        DrawList list;
        list.add(command(solid("bg.png", 8, 8, {20, 120, 20, 255}), AffineTransform{96, 0, 0, 128, 0, 0}, {255, 255, 255, 255}, &owners[0]));
        // The quad stops at x = 160 from frame 3 on. Frame 3 therefore still differs from frame 2,
        // while frames 4 and 5 repeat frame 3 and should draw nothing.
        list.add(command(engine::images().get("a.png"), rotatedAt(30, {20, 15}, {100.0f + 20 * std::min(frame, 3), 200}, 2),
                         {255, 255, 255, 255}, &owners[1]));
        list.add(command(engine::images().get("b.png"), rotatedAt(-20, {20, 15}, {150, 260}, 3), {255, 255, 255, 255}, &owners[2]));
        Gles2Renderer::Output out;
        out.keepFrame = frame >= 3;
        const bool drew = r.render(list, window.target(), out);
        const Gles2Renderer::Redraw kind = r.lastStats().redraw;
        if (frame < 3) {
            EXPECT_EQ(kind, Gles2Renderer::Redraw::Direct);
        } else if (frame == 3) {
            EXPECT_EQ(kind, Gles2Renderer::Redraw::Whole) << "the first kept frame, though only the red one moved";
        } else {
            EXPECT_FALSE(drew) << "nothing changed";
            EXPECT_EQ(kind, Gles2Renderer::Redraw::None);
            continue;
        }
        ASSERT_TRUE(drew);
        // Read before the reference is rendered, because `full` draws into the same window.
        const Picture shown = readOutput(window.api(), 384, 512);
        ASSERT_TRUE(full.render(list, window.target()));
        const Difference d = compare(shown, readOutput(window.api(), 384, 512), 0);
        EXPECT_EQ(d.most, 0) << "at " << d.x << "," << d.y;
    }
}

namespace {

// A page of one image filling all but the white block's columns, written by `draw`; its list.
const Image* onePage(const std::filesystem::path& dir, const std::string& name, int w, int h,
                     const std::function<Color4B(int, int)>& draw) {
    // The four extra columns hold the white block in their top four rows, so `h` must be at least
    // 4. The image has no border: it starts at (0, 0) and its right edge touches the white block.
    const int pw = w + 4;
    sdl_test::writePng(dir / (name + ".png"), pw, h, [&](int x, int y) {
        if (x >= w) return y < 4 ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 0, 0};
        return draw(x, y);
    });
    std::ofstream l(dir / (name + ".txt"));
    l << "page\t" << name << ".png\t" << pw << "\t" << h << "\t" << w << "\t0\n";
    l << "image\t" << name << "_image.png\t0\t0\t" << w << "\t" << h << "\n";
    l << "end\t1\n";
    l.close();
    EXPECT_TRUE(engine::images().loadPages((dir / (name + ".txt")).string()));
    return engine::images().get(name + "_image.png");
}

// The page decoded whole by SDL_image and handed over in one piece, as decoders without bands do.
PageDecoder wholePageDecoder() {
    return [](const TexturePage& page, PagePixels& out) {
        SDL_Surface* loaded = IMG_Load(page.path.c_str());
        if (!loaded) return false;
        // This format is R, G, B, A in memory on any byte order. The loaded surface is freed
        // before the result is checked, so a failed conversion leaks nothing.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!s) return false;
        out.width = s->w;
        out.height = s->h;
        // Copied row by row because a surface's pitch may be larger than its width times 4.
        for (int y = 0; y < s->h; ++y) {
            const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            out.buffer.insert(out.buffer.end(), row, row + s->w * 4);
        }
        SDL_FreeSurface(s);
        // Set after the last insert, since a growing vector moves its storage and an earlier
        // pointer would dangle. The pixels belong to `out` itself and live as long as it does.
        out.rgba = out.buffer.data();
        return true;
    };
}

}  // namespace

TEST_F(Gles2RendererTest, APageReadInBandsDrawsWhatThePageReadWholeDraws) {
    openWindow(256, 256);
    // Every row differs and alpha varies (premultiplied band by band); heights around the band's.
    const auto varied = [](int x, int y) {
        // Alpha runs from 30 to 254, so each pixel is partly transparent and goes through
        // premultiplication with a real effect.
        return Color4B{uint8_t(x * 9 + y), uint8_t(y * 5), uint8_t(255 - x * 3), uint8_t(30 + (x + y * 7) % 225)};
    };
    // One scene unit is one pixel here, and the page is placed at whole units, so it is drawn
    // without scaling.
    const BatchTarget target{256, 256, {256, 256}};
    const int band = Gles2Renderer::kUploadBandRows;
    // Less than one band, one row short of a band, exactly one, three and a remainder, and a tall
    // page. A mistake in the size or position of the last band would show in one of these.
    for (int h : {5, band - 1, band, 3 * band + 5, 230}) {
        SCOPED_TRACE("a page " + std::to_string(h) + " rows high");
        const Image* img = onePage(dir, "p" + std::to_string(h), 201, h, varied);
        ASSERT_NE(img, nullptr);
        DrawList list;
        list.add(command(img, AffineTransform::translation(20, 10)));
        // New renderers for each height, so both decode the page themselves.
        Gles2Renderer banded(window.api(), sdlPageDecoder(), Gles2Renderer::Options{});
        Gles2Renderer whole(window.api(), wholePageDecoder(), Gles2Renderer::Options{});
        ASSERT_TRUE(banded.render(list, target));
        const Picture a = readBack(banded);
        ASSERT_TRUE(whole.render(list, target));
        const Picture b = readBack(whole);
        ASSERT_EQ(a.rgba.size(), b.rgba.size());
        int x = -1, y = -1;
        // With a radius of 0 every pixel counts as flat, and with a tolerance of 0 this becomes an
        // exact comparison of the whole picture.
        EXPECT_EQ(flatApart(a, b, 0, 0, &x, &y), 0) << "the first at " << x << "," << y;
        EXPECT_EQ(banded.residentPageBytes(), whole.residentPageBytes());
        // The page is on screen: the comparison is not of two black frames.
        long long lit = 0;
        for (std::size_t i = 0; i < a.rgba.size(); i += 4) lit += a.rgba[i] + a.rgba[i + 1] + a.rgba[i + 2] > 0;
        EXPECT_GT(lit, 201LL * h * 3 / 4);
    }
}

TEST_F(Gles2RendererTest, APageDamagedPartWayWarnsOnceAndDrawsNothingFromIt) {
    openWindow(256, 256);
    // Noise, which does not compress: the page's pixels span many chunks, one in the middle damaged.
    const Image* noisy = onePage(dir, "noisy", 180, 200, [](int x, int y) {
        // The multiplications wrap in 32 bits, which is well defined for unsigned numbers, and the
        // low three bytes become the colour.
        const uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u * 2246822519u);
        return Color4B{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255};
    });
    const Image* green = solid("green.png", 8, 8, {0, 255, 0, 255});
    {
        // Opened for reading and writing, so the contents are kept and the file's length does not
        // change. The block closes the stream, which puts the damage on disk before the page is
        // decoded in the first render.
        std::fstream f(dir / "noisy.png", std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        const std::streamoff size = f.tellg();
        for (std::streamoff at = size / 2; at < size / 2 + 64; ++at) {
            f.seekp(at);
            f.put(char(0x5a));
        }
    }
    const BatchTarget target{256, 256, {256, 256}};
    DrawList list;
    list.add(command(noisy, AffineTransform::translation(0, 0)));
    list.add(command(green, AffineTransform::translation(200, 200) * AffineTransform{4, 0, 0, 4, 0, 0}));
    Gles2Renderer::Options o;
    // With partial redraw the repeated renders at the end would find nothing changed and draw
    // nothing. Off, they go through the list again, and a warning repeated for each frame would be
    // counted.
    o.partialRedraw = false;
    Gles2Renderer r(window.api(), sdlPageDecoder(), o);
    // The logger is shared by the whole program, so the test counts from where it stands now.
    const std::size_t warnings = engine::logger().warningCount();
    ASSERT_TRUE(r.render(list, target));
    const Picture p = readBack(r);
    EXPECT_EQ(engine::logger().warningCount(), warnings + 1);
    int lit = 0;
    // Scene y runs upward and picture rows run downward, so an image of 200 rows placed at (0, 0)
    // fills rows 56 to 255. The green square starts at x = 200 and stays out of the 180 columns
    // counted.
    for (int y = 256 - 200; y < 256; ++y)
        for (int x = 0; x < 180; ++x) lit += p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2] > 0;
    EXPECT_EQ(lit, 0) << "no row of the damaged page is drawn, not even those before the damage";
    // The green square covers 200 to 232 both ways, so 215 from the left and from the bottom is
    // well inside it.
    const uint8_t* g = p.at(215, 256 - 215);
    EXPECT_TRUE(g[0] == 0 && g[1] == 255 && g[2] == 0) << "the other page is drawn";
    EXPECT_EQ(r.residentPages(), 1u);
    for (int i = 0; i < 3; ++i) r.render(list, target);
    EXPECT_EQ(engine::logger().warningCount(), warnings + 1) << "one warning, not one a frame";
}

TEST_F(Gles2RendererTest, ANodeMovingUnderAFewOthersKeepsOneLayerAndEqualsAFullRedraw) {
    openWindow(384, 512);
    page("pile", {{"pa.png", {255, 0, 0, 255}}, {"pb.png", {0, 0, 255, 180}}, {"pc.png", {0, 255, 0, 120}}}, 40, 30, 2);
    const Image* imgs[3] = {engine::images().get("pa.png"), engine::images().get("pb.png"), engine::images().get("pc.png")};
    const Image* bg = solid("pile_bg.png", 8, 8, {250, 240, 230, 255});
    // A pile, the mover on top of it, and over the mover `over` half-transparent quads in its path
    // (a button or two, or a pile of their own).
    static char owners[300];
    // What one render target of the window's size takes: 384 * 512 * 4 = 786432 bytes.
    const std::size_t frameBytes = std::size_t(384) * 512 * 4;
    for (int over : {3, 20}) {
        SCOPED_TRACE(std::to_string(over) + " commands over the mover");
        std::vector<DrawCommand> cmds;
        cmds.push_back(command(bg, AffineTransform{96, 0, 0, 128, 0, 0}, {255, 255, 255, 255}, &owners[0]));
        for (int i = 1; i < 150; ++i)
            cmds.push_back(command(imgs[i % 3], rotatedAt(float(i * 37 % 360), {20, 15}, {float(150 + i * 47 % 470), float(250 + i * 89 % 520)}, 1.5f),
                                   {255, 255, 255, 255}, &owners[i]));
        // Remembered before the push, this is the mover's index, 150; everything pushed after it
        // is drawn over it.
        const std::size_t mover = cmds.size();
        cmds.push_back(command(imgs[0], AffineTransform::translation(200, 300), {255, 255, 255, 255}, &owners[150]));
        for (int i = 0; i < over; ++i)
            cmds.push_back(command(imgs[1 + i % 2], rotatedAt(float(i * 23), {20, 15}, {float(230 + i * 9), float(330 + i * 7)}, 1.2f),
                                   {255, 255, 255, 200}, &owners[160 + i]));
        // New renderers for each pile, so no layer of the first pass is counted in the second.
        Gles2Renderer partial = make(true), full = make(false);
        int layered = 0;
        for (int frame = 0; frame < 30; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            cmds[mover].transform = rotatedAt(5, {20, 15}, {200.0f + 4 * frame, 300.0f + 3 * frame}, 1.5f);
            DrawList list;
            for (const DrawCommand& c : cmds) list.add(c);
            ASSERT_TRUE(partial.render(list, window.target()));
            if (partial.lastStats().redraw == Gles2Renderer::Redraw::Layers) {
                ++layered;
                // Three targets, 2359296 bytes, are the kept frame and a layer on each side of the
                // mover. With fewer than kPileForLayers commands above, there are two, and those
                // few commands are drawn again each frame instead of being cached.
                EXPECT_EQ(partial.residentTargetBytes(), frameBytes * (over >= Gles2Renderer::kPileForLayers ? 3 : 2))
                    << "the kept frame, the layer under the mover and one over it only for a pile";
            }
            ASSERT_TRUE(full.render(list, window.target()));
            const Difference d = compare(readBack(partial), readBack(full), 2);
            ASSERT_LE(d.most, 2) << "at " << d.x << "," << d.y << " (" << d.over << " pixels off by more than 2)";
        }
        // Five of the 30 frames may be drawn in another way, among them the first, which has no
        // kept frame to build on.
        EXPECT_GE(layered, 25) << "the mover's frames are drawn through the layer under it";
    }
}

TEST_F(Gles2RendererTest, APageDrawnOnlyFromItsTopHoldsThoseRowsUntilMoreIsDrawn) {
    openWindow(384, 512);
    // A tall page: one picture at its top, one far below, and its white block at the very bottom,
    // so solid rectangles drawn in the page's run sample below the rows of the top picture.
    const int w = 60, h = 300, pw = w + 4;
    const auto top = [](int x, int y) { return Color4B{uint8_t(200 + x % 50), uint8_t(y * 6), 40, 255}; };
    const auto low = [](int x, int y) { return Color4B{30, uint8_t(x * 4), uint8_t(100 + y * 3), 255}; };
    sdl_test::writePng(dir / "tall.png", pw, h, [&](int x, int y) {
        // The white block is in rows 296 to 299, far below the 40 rows of the top picture. A
        // renderer that holds only the top rows has to supply white for the solid rectangle in
        // another way.
        if (x >= w) return y >= h - 4 ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 0, 0};
        if (y < 40) return top(x, y);
        if (y >= 200 && y < 240) return low(x, y - 200);
        return Color4B{0, 0, 0, 0};
    });
    {
        std::ofstream l(dir / "tall.txt");
        l << "page\ttall.png\t" << pw << "\t" << h << "\t" << w << "\t" << h - 4 << "\n"
          << "image\ttall_top.png\t0\t0\t" << w << "\t40\n"
          << "image\ttall_low.png\t0\t200\t" << w << "\t40\n"
          << "end\t2\n";
    }
    ASSERT_TRUE(engine::images().loadPages((dir / "tall.txt").string()));
    const Image* topImage = engine::images().get("tall_top.png");
    const Image* lowImage = engine::images().get("tall_low.png");
    DrawCommand solid;   // drawn from the page's white block, in the page's run
    solid.source = {0, 0, 768, 1024};
    // The rectangle is 768 * 0.2 = 153.6 units wide and starts at x = 300. The top picture ends at
    // 100 + 60 * 3 = 280, so neither hides a mistake in the other.
    solid.transform = AffineTransform::translation(300, 500) * AffineTransform{0.2f, 0, 0, 0.2f, 0, 0};
    solid.color = {0, 200, 255, 255};
    static char owners[3];
    DrawList first, second;
    first.add(command(topImage, AffineTransform::translation(100, 600) * AffineTransform{3, 0, 0, 3, 0, 0}, {255, 255, 255, 255}, &owners[0]));
    solid.owner = &owners[1];
    first.add(solid);
    second = first;
    second.add(command(lowImage, AffineTransform::translation(400, 200) * AffineTransform{3, 0, 0, 3, 0, 0}, {255, 255, 255, 255}, &owners[2]));
    // 64 * 300 * 4 = 76800 bytes. The 40 rows of the top picture take 10240, well below the half
    // allowed in the first step.
    const std::size_t wholePage = std::size_t(pw) * h * 4;
    Gles2Renderer r = make(false);
    struct Step {
        const char* what;
        const DrawList* list;
        bool whole;
    };
    // The order matters, as one renderer goes through all three steps. The second needs rows from
    // 200 on and makes the page whole; the third draws the first list again and expects the page
    // to stay whole rather than shrink.
    for (const Step& s : {Step{"the top alone", &first, false}, Step{"and then the picture below", &second, true},
                          Step{"the top alone again", &first, true}}) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(r.render(*s.list, window.target()));
        if (s.whole) {
            EXPECT_EQ(r.residentPageBytes(), wholePage);
        } else {
            EXPECT_LT(r.residentPageBytes(), wholePage / 2) << "only the rows drawn (and a white band)";
        }
        const Picture gl = readBack(r), sw = software(*s.list, 384, 512);
        int x = -1, y = -1;
        EXPECT_EQ(flatApart(gl, sw, 2, 8, &x, &y), 0) << "the first at " << x << "," << y;
        const std::vector<std::string> apart = blocksApart(gl, sw, 8, 40);
        EXPECT_TRUE(apart.empty()) << apart.size() << " blocks differ, the first at " << apart.front();
    }
}
