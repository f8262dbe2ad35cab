// The painted nail as a player sees it: a software-rendered frame of the painting step after a
// texture and a colour were chosen and the wipe has ended. Where the nail image is opaque, every
// pixel is the nail tinted with the colour, under the texture and the highlight.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Stage.h"
#include "engine/widgets/ProgressTimer.h"
#include "engine/widgets/ScrollView.h"
#include "playareas/PlayArea_2.h"
#include "playareas/PlayArea_3.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Color4B;

namespace {

// An image's pixels as RGBA, row 0 at the top.
class Pixels {
public:
    explicit Pixels(const std::string& file) {
        const std::string path = engine::images().resolve(file);
        SDL_Surface* loaded = path.empty() ? nullptr : IMG_Load(path.c_str());
        if (!loaded) return;
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }
    ~Pixels() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    Color4B at(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
        const uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
        Color4B c;
        SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }

private:
    SDL_Surface* surface_ = nullptr;
};

struct Rgb {
    double r, g, b;
};

// `top` drawn over `under` with its alpha.
Rgb over(Color4B top, Rgb under) {
    const double a = top.a / 255.0;
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a)};
}

TEST(Step2Pixels, ThePaintedNailShowsTheColourTimesTheTexture) {
    GameHarness h;
    auto* l = h.start<PlayArea_2>();
    ASSERT_GT(l->side_bar->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
    h.wait(2.7);

    // Texture 3, then the colour of swatch 12, which the list shows after a short scroll.
    h.tap(scenario::centreOf(l->texture_buttons[1]));
    h.wait(0.8);
    h.tap(scenario::centreOf(l->page_next));
    h.wait(0.6);
    h.tap(scenario::centreOf(l->texture_buttons[2]));
    h.wait(0.8);
    ASSERT_EQ(l->curr_texture, 2);
    engine::ScrollView* list = l->color_lists[2];
    const engine::Rect view = scenario::worldBox(list);
    h.down(view.midX(), view.minY() + 20);
    for (int i = 1; i <= 10; ++i) h.move(view.midX(), view.minY() + 20 + 44.0f * static_cast<float>(i));
    h.wait(0.2);
    h.up(view.midX(), view.minY() + 460);
    h.tap(scenario::centreOf(l->swatches[2][11]));
    ASSERT_EQ(globals().selected_color, 12);
    h.wait(2.5);   // the wipe and the sparkle are over
    ASSERT_FALSE(l->wipeRunning());
    ASSERT_EQ(l->old_texture_bar->getSprite()->getFile(), "PL2_Texture_3.png");

    engine::SoftwareFrame frame;
    ASSERT_TRUE(frame.ok());
    frame.render(engine::stage().drawList());

    Pixels nail("PL2_Nail.png"), texture("PL2_Texture_3.png"), highlight("PL2_hilight_part.png");
    ASSERT_TRUE(nail.ok() && texture.ok() && highlight.ok());
    ASSERT_EQ(texture.width(), nail.width());
    ASSERT_EQ(highlight.width(), nail.width());
    // The nail's bottom centre sits at (347, 406); the highlight's at (349, 409).
    const int left = 347 - nail.width() / 2, top = 406 + nail.height();
    const int hlLeft = 349 - highlight.width() / 2, hlTop = 409 + highlight.height();
    const engine::Color3B tint = kNailColors[12];

    int checked = 0, plain = 0, worst = 0;
    for (int iy = 2; iy < nail.height() - 2; iy += 7) {
        for (int ix = 2; ix < nail.width() - 2; ix += 7) {
            const Color4B n = nail.at(ix, iy);
            if (n.a != 255) continue;
            const int px = left + ix, py = 1024 - top + iy;   // frame pixel, origin top left
            const int hx = px - hlLeft, hy = py - (1024 - hlTop);
            const Color4B hl = hx >= 0 && hy >= 0 && hx < highlight.width() && hy < highlight.height()
                                   ? highlight.at(hx, hy)
                                   : Color4B{0, 0, 0, 0};
            Rgb want{n.r * tint.r / 255.0, n.g * tint.g / 255.0, n.b * tint.b / 255.0};
            const Color4B t = texture.at(ix, iy);
            want = over(hl, over(t, want));
            if (t.a == 0 && hl.a == 0) ++plain;
            const Color4B got = frame.pixel(px, py);
            const int d = std::max({std::abs(got.r - static_cast<int>(want.r + 0.5)),
                                    std::abs(got.g - static_cast<int>(want.g + 0.5)),
                                    std::abs(got.b - static_cast<int>(want.b + 0.5))});
            worst = std::max(worst, d);
            EXPECT_LE(d, 4) << "at nail pixel (" << ix << ", " << iy << ")";
            ++checked;
        }
    }
    EXPECT_GT(checked, 200) << "the nail image is mostly opaque";
    EXPECT_GT(plain, 0) << "some pixels show the tinted nail alone";
    RecordProperty("worst_channel_difference", worst);
}

}  // namespace

namespace {

// Pixels of the nail's box (design units, origin bottom left) that differ by more than `tolerance`
// in any channel between two frames.
int nailPixelsDiffering(const engine::SoftwareFrame& a, const engine::SoftwareFrame& b, engine::Rect box,
                        int tolerance = 4) {
    int n = 0;
    for (int y = static_cast<int>(box.minY()); y < static_cast<int>(box.maxY()); y += 2) {
        for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); x += 2) {
            const Color4B p = a.pixel(x, 1024 - 1 - y), q = b.pixel(x, 1024 - 1 - y);
            if (std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > tolerance) ++n;
        }
    }
    return n;
}

}  // namespace

// A texture picked after the last colour never reached the nail, so the drying step must not show
// it: the step-3 picture is the one drawn with the texture the wipe put on the nail.
TEST(Step3Pixels, TheDryingStepShowsTheTextureThatWasOnTheNail) {
    GameHarness h;
    auto* l = h.start<PlayArea_2>();
    ASSERT_GT(l->side_bar->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
    h.wait(2.7);
    h.tap(scenario::centreOf(l->swatches[0][19]));   // colour 20 with texture 1
    h.wait(2.5);
    ASSERT_FALSE(l->wipeRunning());
    h.tap(scenario::centreOf(l->texture_buttons[1]));   // texture 2, after the last colour
    h.wait(0.8);
    ASSERT_EQ(l->curr_texture, 1);
    ASSERT_EQ(l->old_texture_bar->getSprite()->getFile(), "PL2_Texture_1.png") << "the nail keeps its look";
    h.tap(l->next_button->getPosition());
    h.wait(1.0);
    ASSERT_TRUE(scenario::waitForSettled(h, 3.0));
    auto* dry = h.layerAs<PlayArea_3>();
    ASSERT_NE(dry, nullptr);
    h.frames(1);

    engine::SoftwareFrame shown;
    ASSERT_TRUE(shown.ok());
    shown.render(engine::stage().drawList());

    // The same scene drawn with each texture in turn, for reference.
    auto drawnWith = [&](const char* file, engine::SoftwareFrame& frame) {
        dry->nail_texture->setTexture(file);
        h.frames(1);
        frame.render(engine::stage().drawList());
    };
    engine::SoftwareFrame seen, picked;
    drawnWith("PL2_Texture_2.png", picked);
    drawnWith("PL2_Texture_1.png", seen);
    const engine::Rect box = scenario::worldBox(dry->nail);
    ASSERT_GT(nailPixelsDiffering(seen, picked, box), 100) << "the two textures look different on the nail";
    EXPECT_EQ(nailPixelsDiffering(shown, seen, box), 0) << "step 3 shows the texture the player saw";
    EXPECT_EQ(globals().selected_texture, 1);
    EXPECT_EQ(globals().selected_color, 20);
}
