// The picked sticker shows that it is picked: a soft glow all round its box, on screen, while it is
// the picked one, and nothing of it inside the box (the sticker shows as it is). The glow goes where
// the sticker is dragged and grows with it; picking another sticker moves it there; a deleted
// sticker takes it along.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/DrawList.h"
#include "engine/core/Stage.h"
#include "playareas/PickedGlow.h"
#include "playareas/PlayArea_4.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Color4B;
using engine::Sprite;
using engine::Vec2;

namespace {

// The scene as drawn now.
engine::SoftwareFrame* drawNow(engine::SoftwareFrame& frame) {
    engine::DrawList list;
    engine::stage().buildDrawList(engine::stage().scenes().getRunningScene(), list);
    frame.render(list);
    return &frame;
}

// Pixels on the edges of squares round a design point, from half-side h0 to h1, 3 units apart.
std::vector<Color4B> ring(const engine::SoftwareFrame& f, Vec2 c, float h0, float h1) {
    std::vector<Color4B> out;
    auto take = [&](float x, float y) {
        const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
        if (px >= 0 && px < 768 && py >= 0 && py < 1024) out.push_back(f.pixel(px, 1023 - py));
    };
    for (float h = h0; h <= h1; h += 3) {
        for (float t = -h; t < h; t += 4) {
            take(c.x + t, c.y - h);
            take(c.x + h, c.y + t);
            take(c.x - t, c.y + h);
            take(c.x - h, c.y - t);
        }
    }
    return out;
}

// The share of pixels that are clearly lighter in `after` than in `before`.
double lighter(const std::vector<Color4B>& before, const std::vector<Color4B>& after) {
    int n = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const int b = before[i].r + before[i].g + before[i].b, a = after[i].r + after[i].g + after[i].b;
        n += a > b + 45;
    }
    return before.empty() ? 0 : static_cast<double>(n) / static_cast<double>(before.size());
}

class StickerGlow : public ::testing::Test {
protected:
    void SetUp() override {
        globals().selected_color = 8;   // a deep blue nail, on which a light glow shows
        l = h.start<PlayArea_4>();
        ASSERT_NE(l, nullptr);
        ASSERT_GT(l->sticker_panel->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
        h.wait(2.7);
        ASSERT_TRUE(frame.ok());
    }
    Sprite* add(int j, Vec2 at) {
        h.tap(scenario::centreOf(l->item_thumbs[0][static_cast<std::size_t>(j)]));
        Sprite* s = l->stickers().back();
        s->setPosition(at);
        h.frames(1);
        return s;
    }
    void pick(Vec2 p) {
        h.down(p.x, p.y);
        h.up(p.x, p.y);
        h.wait(0.15);
    }
    // A sticker's box is 100 units square at its first size: the glow lies just outside it.
    std::vector<Color4B> around(Vec2 c, float h0 = 54, float h1 = 60) { return ring(*drawNow(frame), c, h0, h1); }
    // Inside the box, where the sticker shows as it is.
    std::vector<Color4B> within(Vec2 c) { return ring(*drawNow(frame), c, 4, 46); }

    GameHarness h;
    PlayArea_4* l = nullptr;
    engine::SoftwareFrame frame;
};

TEST_F(StickerGlow, OnlyThePickedStickerGlowsAndItsGlowFollowsIt) {
    // Both on the nail, with room for their glows between them.
    const Vec2 a{347, 470}, b{347, 760};
    Sprite* first = add(9, a);
    Sprite* second = add(6, b);
    const auto firstAlone = around(a), secondAlone = around(b), firstInside = within(a);

    pick(a);
    ASSERT_EQ(l->selected_sticker, first->getTag());
    EXPECT_GT(lighter(firstAlone, around(a)), 0.4) << "a glow around the picked sticker";
    EXPECT_EQ(within(a), firstInside) << "and none on the sticker itself";
    EXPECT_EQ(lighter(secondAlone, around(b)), 0) << "none around the other";

    // Dragged: the glow goes with it.
    h.down(a.x, a.y);
    h.move(352, 500);
    h.up(352, 500);
    const Vec2 moved = first->getPosition();
    ASSERT_NE(moved, a);
    const auto movedPicked = around(moved), farPicked = around(moved, 68, 74);

    // Another sticker picked: the glow moves to it.
    pick(b);
    ASSERT_EQ(l->selected_sticker, second->getTag());
    EXPECT_GT(lighter(secondAlone, around(b)), 0.4);
    const auto movedAlone = around(moved);
    EXPECT_GT(lighter(movedAlone, movedPicked), 0.4) << "the glow was around the dragged sticker";

    // Picked again and grown (held on the bigger button for 1.5 s: a quarter larger), the glow
    // reaches farther.
    pick(moved);
    ASSERT_EQ(l->selected_sticker, first->getTag());
    const Vec2 bigger = scenario::centreOf(l->sticker_buttons[PlayArea_4::kBiggerTag - 101]);
    h.down(bigger.x, bigger.y);
    h.wait(1.5);
    h.up(bigger.x, bigger.y);
    ASSERT_GT(first->getScale(), 1.2f);
    EXPECT_GT(lighter(farPicked, around(moved, 68, 74)), 0.4) << "the glow grew with the sticker";

    // Deleted: no glow is left anywhere.
    h.tap(scenario::centreOf(l->sticker_buttons[PlayArea_4::kDeleteTag - 101]));
    EXPECT_EQ(l->selected_sticker, 0);
    EXPECT_EQ(lighter(secondAlone, around(b)), 0) << "the one left is not picked";
    EXPECT_FALSE(l->picked_glow->isVisible());
}

// Points on short lines across each side of a square of half-side `half` turned `degrees` clockwise
// round `c`, from `d0` to `d1` units outside the side.
std::vector<Color4B> alongSides(const engine::SoftwareFrame& f, Vec2 c, float degrees, float half, float d0,
                                float d1) {
    const float r = degrees * 3.14159265f / 180;
    const Vec2 u{std::cos(r), -std::sin(r)}, v{std::sin(r), std::cos(r)};   // the square's own axes
    std::vector<Color4B> out;
    for (int side = 0; side < 4; ++side) {
        const Vec2 n = side == 0 ? u : side == 1 ? v : side == 2 ? Vec2{-u.x, -u.y} : Vec2{-v.x, -v.y};
        const Vec2 t{-n.y, n.x};
        for (float along = -0.6f * half; along <= 0.6f * half; along += 6)
            for (float d = d0; d <= d1; d += 2) {
                const float x = c.x + n.x * (half + d) + t.x * along, y = c.y + n.y * (half + d) + t.y * along;
                const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
                if (px >= 0 && px < 768 && py >= 0 && py < 1024) out.push_back(f.pixel(px, 1023 - py));
            }
    }
    return out;
}

// A turned sticker's glow turns with it: it hugs the sticker's own sides, not the upright box round
// the turned sticker (which at 45 degrees stands far off its sides).
TEST_F(StickerGlow, ATurnedStickersGlowTurnsWithIt) {
    const Vec2 a{347, 690}, b{347, 450};
    Sprite* turned = add(9, a);
    add(6, b);
    pick(a);
    ASSERT_EQ(l->selected_sticker, turned->getTag());
    const Vec2 right = scenario::centreOf(l->sticker_buttons[PlayArea_4::kTurnRightTag - 101]);
    h.down(right.x, right.y);
    h.wait(0.4);
    h.up(right.x, right.y);
    const float degrees = turned->getRotation();
    ASSERT_GT(degrees, 35);
    ASSERT_LT(degrees, 55);
    const auto sidesPicked = alongSides(*drawNow(frame), a, degrees, 50, 4, 10);
    // Outside the upright box's corners, beyond the turned sticker's sides by far.
    const auto cornersPicked = alongSides(*drawNow(frame), a, degrees, 50, 36, 46);

    pick(b);   // the glow goes to the other sticker: the turned one as it is alone
    ASSERT_NE(l->selected_sticker, turned->getTag());
    const auto sidesAlone = alongSides(*drawNow(frame), a, degrees, 50, 4, 10);
    const auto cornersAlone = alongSides(*drawNow(frame), a, degrees, 50, 36, 46);
    EXPECT_GT(lighter(sidesAlone, sidesPicked), 0.4) << "light just outside the turned sticker's sides";
    EXPECT_LT(lighter(cornersAlone, cornersPicked), 0.05) << "light far off the sticker, round its upright box";
}

}  // namespace
