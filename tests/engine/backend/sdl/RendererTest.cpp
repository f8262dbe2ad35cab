// Pixel tests: draw lists rendered by SDL's software renderer land where their transforms say.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "SdlFixture.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/DrawList.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

using namespace engine;
using sdl_test::near;
using sdl_test::str;

namespace {

constexpr float kPi = 3.14159265358979f;

// Clockwise rotation by `deg` about the local point `pivot`, then placed with the pivot at `at`.
AffineTransform rotatedAt(float deg, Vec2 pivot, Vec2 at) {
    float r = deg * kPi / 180, c = std::cos(r), s = std::sin(r);
    AffineTransform rot{c, -s, s, c, 0, 0};
    return AffineTransform::translation(at.x, at.y) * rot * AffineTransform::translation(-pivot.x, -pivot.y);
}

// A scene squeezed vertically about its top edge (design y = 1024).
AffineTransform squeezed(float sy) { return {1, 0, 0, sy, 0, 1024 * (1 - sy)}; }

const Color4B kQuadrant[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

struct CoverageCase {
    const char* name;
    int frameW, frameH;
    AffineTransform transform;
    Rect source;          // in the 64 x 32 image, origin bottom left
    Color4B color;
    bool clipped;
    Rect clip;
    // Pixels this close to an edge or a quadrant line are not judged. SDL's software renderer
    // samples one texel off when it modulates colour or alpha, so such cases allow a texel more.
    float margin = 1.5f;
};

class RendererTest : public sdl_test::SdlTest {};

// Which quadrant of the image (0 red top left, 1 green top right, 2 blue bottom left, 3 white
// bottom right) a frame point shows, or -1 when the sprite does not cover it.
int classify(const CoverageCase& k, const AffineTransform& inverse, float px, float py, float imgW, float imgH) {
    Vec2 d{px * 768.0f / k.frameW, 1024.0f - py * 1024.0f / k.frameH};
    if (k.clipped && !k.clip.containsPoint(d)) return -1;
    Vec2 l = inverse.apply(d);
    if (l.x < 0 || l.y < 0 || l.x > k.source.size.width || l.y > k.source.size.height) return -1;
    float ix = k.source.origin.x + l.x, iy = k.source.origin.y + l.y;
    bool right = ix >= imgW / 2, top = iy >= imgH / 2;
    return top ? (right ? 1 : 0) : (right ? 3 : 2);
}

}  // namespace

// Every pixel well inside the sprite shows the right quadrant, tinted and faded; every pixel well
// outside it (or outside its clip) stays black. Pixels right at an edge are not judged.
TEST_F(RendererTest, SpritesCoverExactlyTheParallelogramTheirTransformGives) {
    const Image* img = quadrants("q.png", 64, 32);
    ASSERT_TRUE(img->valid());
    const CoverageCase cases[] = {
        {"translated", 768, 1024, AffineTransform::translation(200, 300), {0, 0, 64, 32}, {255, 255, 255, 255}, false, {}},
        {"scaled 3 x 0.5 and mirrored", 768, 1024,
         AffineTransform::translation(500, 700) * AffineTransform{-3, 0, 0, 0.5f, 0, 0}, {0, 0, 64, 32},
         {255, 255, 255, 255}, false, {}},
        {"tinted, rotated 30 degrees and clipped", 768, 1024, rotatedAt(30, {32, 16}, {384, 512}) * AffineTransform{4, 0, 0, 4, 0, 0},
         {0, 0, 64, 32}, {255, 128, 64, 255}, true, {300, 430, 150, 120}, 1.5f + 4},
        {"rotated inside a scene squeezed to 0.5", 768, 1024,
         squeezed(0.5f) * rotatedAt(30, {32, 16}, {384, 512}) * AffineTransform{4, 0, 0, 4, 0, 0}, {0, 0, 64, 32},
         {255, 255, 255, 255}, false, {}},
        {"half opacity over black", 768, 1024, AffineTransform::translation(100, 100) * AffineTransform{3, 0, 0, 3, 0, 0},
         {0, 0, 64, 32}, {255, 255, 255, 128}, false, {}, 1.5f + 3},
        {"top right quarter of the image", 768, 1024, AffineTransform::translation(600, 200) * AffineTransform{2, 0, 0, 2, 0, 0},
         {32, 16, 32, 16}, {255, 255, 255, 255}, false, {}},
        {"rotated, on a 900 x 600 frame (exact fit)", 900, 600,
         rotatedAt(-45, {32, 16}, {384, 512}) * AffineTransform{5, 0, 0, 5, 0, 0}, {0, 0, 64, 32}, {255, 255, 255, 255},
         false, {}},
    };
    // Both ways of drawing: geometry for everything, and blits for what stays axis aligned.
    for (bool copies : {false, true}) {
    for (const CoverageCase& k : cases) {
        SCOPED_TRACE(std::string(k.name) + (copies ? ", blits where possible" : ", geometry only"));
        DrawList list;
        DrawCommand c;
        c.image = img;
        c.transform = k.transform;
        c.source = k.source;
        c.color = k.color;
        c.clipped = k.clipped;
        c.clip = k.clip;
        list.add(c);
        SoftwareFrame frame(k.frameW, k.frameH);
        ASSERT_TRUE(frame.ok());
        frame.renderer()->setPreferCopies(copies);
        frame.render(list);
        const bool axisAligned = k.transform.b == 0 && k.transform.c == 0;
        EXPECT_EQ(frame.renderer()->lastStats().copies, copies && axisAligned ? 1 : 0);
        EXPECT_EQ(frame.renderer()->lastStats().geometryCalls, copies && axisAligned ? 0 : 1);
        int inside = 0, outside = 0, wrong = 0;
        std::string firstWrong;
        const AffineTransform inverse = k.transform.inverse();
        // Far from the sprite's box every pixel is plainly outside: no need to look around it.
        const Rect box = k.transform.applyToRect({0, 0, k.source.size.width, k.source.size.height});
        const float bx0 = box.minX() * k.frameW / 768 - 3 * k.margin, bx1 = box.maxX() * k.frameW / 768 + 3 * k.margin;
        const float by0 = (1024 - box.maxY()) * k.frameH / 1024 - 3 * k.margin;
        const float by1 = (1024 - box.minY()) * k.frameH / 1024 + 3 * k.margin;
        // Every other pixel in both directions is plenty to see a misplaced sprite.
        for (int y = 0; y < k.frameH; y += 2)
            for (int x = 0; x < k.frameW; x += 2) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const bool far = cx < bx0 || cx > bx1 || cy < by0 || cy > by1;
                int cls = far ? -1 : classify(k, inverse, cx, cy, 64, 32);
                bool edge = false;
                for (float dx : {-k.margin, 0.0f, k.margin}) {
                    for (float dy : {-k.margin, 0.0f, k.margin})
                        if (!far && classify(k, inverse, cx + dx, cy + dy, 64, 32) != cls) edge = true;
                }
                if (edge) continue;
                Color4B want{0, 0, 0, 255};
                if (cls >= 0) {
                    const Color4B q = kQuadrant[cls];
                    auto mod = [&](uint8_t v, uint8_t t) { return uint8_t(v * t / 255 * k.color.a / 255); };
                    want = {mod(q.r, k.color.r), mod(q.g, k.color.g), mod(q.b, k.color.b), 255};
                    ++inside;
                } else {
                    ++outside;
                }
                Color4B got = frame.pixel(x, y);
                if (!near(got, want)) {
                    if (wrong++ == 0)
                        firstWrong = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + str(got) +
                                     ", want " + str(want);
                }
            }
        EXPECT_EQ(wrong, 0) << firstWrong;
        EXPECT_GT(inside, 100) << "the sprite must cover a real area";
        EXPECT_GT(outside, 1000);
    }
    }
}

// The fade through black is a solid quad (no image) with the fade's opacity over the picture.
TEST_F(RendererTest, SolidQuadBlendsOverThePicture) {
    const Image* white = solid("w.png", 8, 8, {255, 255, 255, 255});
    DrawList list;
    DrawCommand pic;
    pic.image = white;
    pic.source = {0, 0, 8, 8};
    pic.transform = {96, 0, 0, 128, 0, 0};   // the whole design space
    list.add(pic);
    DrawCommand fade;
    fade.source = {0, 0, 768, 1024};
    fade.color = {0, 0, 0, 128};
    list.add(fade);
    SoftwareFrame frame;
    frame.render(list);
    for (auto [x, y] : {std::pair{10, 10}, {384, 512}, {760, 1015}}) {
        Color4B p = frame.pixel(x, y);
        EXPECT_TRUE(near(p, {127, 127, 127, 255}, 3)) << x << "," << y << " " << str(p);
    }
}

TEST_F(RendererTest, AdditiveQuadsAddUpAndNormalOnesCover) {
    const Image* red = solid("r.png", 8, 8, {255, 0, 0, 255});
    const Image* green = solid("g.png", 8, 8, {0, 255, 0, 255});
    auto quad = [](const Image* img, float x, float y, bool additive) {
        DrawCommand c;
        c.image = img;
        c.source = {0, 0, 8, 8};
        c.transform = AffineTransform::translation(x, y) * AffineTransform{10, 0, 0, 10, 0, 0};
        c.additive = additive;
        return c;
    };
    DrawList list;
    list.add(quad(red, 100, 100, true));
    list.add(quad(green, 140, 100, true));   // overlaps x 140..180
    list.add(quad(red, 400, 100, false));
    list.add(quad(green, 440, 100, false));
    SoftwareFrame frame;
    frame.render(list);
    const int y = 1024 - 140;
    EXPECT_TRUE(near(frame.pixel(160, y), {255, 255, 0, 255})) << str(frame.pixel(160, y));
    EXPECT_TRUE(near(frame.pixel(120, y), {255, 0, 0, 255}));
    EXPECT_TRUE(near(frame.pixel(460, y), {0, 255, 0, 255})) << "normal blending: the later quad covers";
}

// Quads are drawn in their order: a run of one texture ends where another texture comes, and quads
// whose images share a page are one call.
TEST_F(RendererTest, RunsOfOnePageAreOneCallInDrawingOrder) {
    const Image* red = solid("r.png", 8, 8, {255, 0, 0, 255});
    const Image* green = solid("g.png", 8, 8, {0, 255, 0, 255});
    auto quad = [](const Image* img, float x, float y) {
        DrawCommand c;
        c.image = img;
        c.source = {0, 0, 8, 8};
        c.transform = AffineTransform::translation(x, y) * AffineTransform{5, 0, 0, 5, 0, 0};
        return c;
    };
    SoftwareFrame frame;
    frame.renderer()->setPreferCopies(false);
    {
        SCOPED_TRACE("red, green, red, ... from two files: a call each");
        DrawList list;
        for (int i = 0; i < 10; ++i) list.add(quad(i % 2 ? green : red, 20 + 60.0f * i, 500));
        frame.render(list);
        EXPECT_EQ(frame.renderer()->lastStats().geometryCalls, 10);
        EXPECT_EQ(frame.renderer()->lastStats().textureSwitches, 9);
        EXPECT_EQ(frame.renderer()->lastStats().drawn, 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(near(frame.pixel(40 + 60 * i, 1024 - 520), i % 2 ? Color4B{0, 255, 0, 255} : Color4B{255, 0, 0, 255}))
                << i;
    }
    {
        SCOPED_TRACE("the same two images on one page: one call, overlaps as drawn");
        // A 20 x 8 page: red at (2, 0), green at (12, 0) (edges repeated, as the asset build does).
        sdl_test::writePng(dir / "page.png", 22, 8, [](int x, int) {
            return x < 11 ? Color4B{255, 0, 0, 255} : Color4B{0, 255, 0, 255};
        });
        std::ofstream(dir / "pages.txt") << "page\tpage.png\t22\t8\t-\t-\nimage\tpr.png\t2\t0\t8\t8\n"
                                             "image\tpg.png\t12\t0\t8\t8\nend\t2\n";
        ASSERT_TRUE(engine::images().loadPages((dir / "pages.txt").string()));
        const Image* pr = engine::images().get("pr.png");
        const Image* pg = engine::images().get("pg.png");
        DrawList list;
        list.add(quad(pr, 100, 100));
        list.add(quad(pg, 120, 100));
        list.add(quad(pr, 140, 100));
        for (int i = 0; i < 10; ++i) list.add(quad(i % 2 ? pg : pr, 20 + 60.0f * i, 500));
        frame.render(list);
        EXPECT_EQ(frame.renderer()->lastStats().geometryCalls, 1);
        EXPECT_EQ(frame.renderer()->lastStats().drawn, 13);
        const int y = 1024 - 120;
        EXPECT_TRUE(near(frame.pixel(130, y), {0, 255, 0, 255})) << str(frame.pixel(130, y));
        EXPECT_TRUE(near(frame.pixel(150, y), {255, 0, 0, 255})) << str(frame.pixel(150, y));
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(near(frame.pixel(40 + 60 * i, 1024 - 520), i % 2 ? Color4B{0, 255, 0, 255} : Color4B{255, 0, 0, 255}))
                << i;
    }
    {
        SCOPED_TRACE("different clips are different calls");
        DrawList list;
        DrawCommand a = quad(red, 100, 300), b = quad(red, 200, 300);
        a.clipped = b.clipped = true;
        a.clip = {0, 0, 150, 1024};
        b.clip = {150, 0, 618, 1024};
        list.add(a);
        list.add(b);
        frame.render(list);
        EXPECT_EQ(frame.renderer()->lastStats().geometryCalls, 2);
        EXPECT_TRUE(near(frame.pixel(120, 1024 - 320), {255, 0, 0, 255}));
        EXPECT_TRUE(near(frame.pixel(220, 1024 - 320), {255, 0, 0, 255}));
    }
}

TEST_F(RendererTest, UnloadableImagesAreSkippedWithOneWarning) {
    // A file with a PNG header but no image data: the cache knows its size, the decoder refuses it.
    {
        std::FILE* f = std::fopen((dir / "broken.png").c_str(), "wb");
        const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0, 0, 8, 0, 0, 0, 8, 8, 6, 0, 0, 0, 0xc4, 0x0f, 0xbe, 0x8b};
        std::fwrite(head, 1, sizeof head, f);
        std::fclose(f);
    }
    const Image* broken = engine::images().get("broken.png");
    ASSERT_EQ(broken->width, 8);
    // A picture in another format under a PNG name: only the PNG decoder is ever asked.
    SDL_Surface* bmp = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(bmp, nullptr, SDL_MapRGBA(bmp->format, 0, 255, 0, 255));
    ASSERT_EQ(SDL_SaveBMP(bmp, (dir / "disguised.png").c_str()), 0);
    SDL_FreeSurface(bmp);
    TexturePage disguisedPage{(dir / "disguised.png").string(), 8, 8, 100000, -1, -1};
    Image disguised;
    disguised.file = "disguised.png";
    disguised.path = disguisedPage.path;
    disguised.width = disguised.height = 8;
    disguised.id = 100000;
    disguised.page = &disguisedPage;
    const Image* red = solid("r.png", 8, 8, {255, 0, 0, 255});
    DrawList list;
    for (const Image* img : std::initializer_list<const Image*>{broken, red, &disguised, broken}) {
        DrawCommand c;
        c.image = img;
        c.source = {0, 0, 8, 8};
        c.transform = AffineTransform::translation(100, 100) * AffineTransform{4, 0, 0, 4, 0, 0};
        list.add(c);
    }
    SoftwareFrame frame;
    const std::size_t warnings = engine::logger().warningCount();
    frame.render(list);
    frame.render(list);
    EXPECT_EQ(engine::logger().warningCount(), warnings + 2) << "one warning per image, not one per frame";
    EXPECT_EQ(frame.renderer()->lastStats().skipped, 3);
    EXPECT_TRUE(near(frame.pixel(110, 1024 - 110), {255, 0, 0, 255})) << "the BMP was not decoded over the red";
}

// A real picture too large to decode safely (5000 x 5000, 100 MB once decoded, from a small file)
// shows as a missing image: nothing is decoded and nothing is drawn.
TEST_F(RendererTest, AnImageBeyondTheSizeBoundIsNeverDecoded) {
    const int side = ImageCache::kMaxSide + 904;
    SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, side, side, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_NE(big, nullptr);
    SDL_Color green{0, 255, 0, 255};
    SDL_SetPaletteColors(big->format->palette, &green, 0, 1);
    SDL_FillRect(big, nullptr, 0);
    ASSERT_EQ(IMG_SavePNG(big, (dir / "bomb.png").c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(big);
    ASSERT_LT(std::filesystem::file_size(dir / "bomb.png"), 1u << 20) << "a small file";

    const std::size_t warnings = engine::logger().warningCount();
    Scene* scene = Scene::create();
    Sprite* bomb = Sprite::create("bomb.png");
    bomb->setPosition(384, 512);
    bomb->setScale(768.0f / side);
    scene->addChild(bomb);
    engine::stage().scenes().runWithScene(scene);
    engine::stage().step(1.0f / 60);
    const unsigned long long decoded = decodedImageBytes();
    SoftwareFrame frame;
    frame.render(engine::stage().drawList());
    EXPECT_EQ(decodedImageBytes(), decoded) << "the picture was decoded";
    EXPECT_TRUE(near(frame.pixel(384, 512), {0, 0, 0, 255})) << str(frame.pixel(384, 512));
    EXPECT_EQ(engine::logger().warningCount(), warnings + 1);
}

// A scene squeezed to 0.914 about its top (the banner band) leaves the bottom band black; the top
// edge stays where it was. Drawn through the real stage and sprites, on frames of two shapes.
TEST_F(RendererTest, SqueezedSceneLeavesTheBottomBandEmpty) {
    solid("full.png", 768, 1024, {255, 255, 255, 255});
    Scene* scene = Scene::create();
    Sprite* bg = Sprite::create("full.png");
    bg->setPosition(384, 512);
    scene->addChild(bg);
    engine::stage().scenes().runWithScene(scene);
    scene->setScaleY(0.914f);
    engine::stage().step(1.0f / 60);
    const float band = 1024 * (1 - 0.914f);   // design units at the bottom
    for (auto [w, h] : {std::pair{768, 1024}, {900, 600}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        SoftwareFrame frame(w, h);
        frame.render(engine::stage().drawList());
        const int bandTop = static_cast<int>(std::lround(h - band * h / 1024));
        for (int x : {0, w / 2, w - 1}) {
            EXPECT_TRUE(near(frame.pixel(x, 0), {255, 255, 255, 255})) << "top row, x " << x;
            EXPECT_TRUE(near(frame.pixel(x, bandTop - 2), {255, 255, 255, 255})) << "just above the band, x " << x;
            EXPECT_TRUE(near(frame.pixel(x, bandTop + 1), {0, 0, 0, 255})) << "the band, x " << x;
            EXPECT_TRUE(near(frame.pixel(x, h - 1), {0, 0, 0, 255})) << "bottom row, x " << x;
        }
    }
}
