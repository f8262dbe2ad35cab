// The picked sticker shows that it is picked: a soft glow around it, on screen, while it is the
// picked one. The glow goes where the sticker is dragged and grows with it; picking another sticker
// moves it there; a deleted sticker takes it along.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/DrawList.h"
#include "engine/core/Stage.h"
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

// Pixels on a ring around a design point, between two radii, a few degrees apart.
std::vector<Color4B> ring(const engine::SoftwareFrame& f, Vec2 c, float r0, float r1) {
    std::vector<Color4B> out;
    for (float r = r0; r <= r1; r += 3) {
        for (int deg = 0; deg < 360; deg += 6) {
            const double a = deg * 3.14159265358979 / 180;
            const int x = static_cast<int>(std::lround(c.x + r * std::cos(a)));
            const int y = static_cast<int>(std::lround(c.y + r * std::sin(a)));
            if (x < 0 || x >= 768 || y < 0 || y >= 1024) continue;
            out.push_back(f.pixel(x, 1023 - y));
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
    // The glow reaches about 65 units from a sticker's centre at its first size.
    std::vector<Color4B> around(Vec2 c, float r0 = 54, float r1 = 62) { return ring(*drawNow(frame), c, r0, r1); }

    GameHarness h;
    PlayArea_4* l = nullptr;
    engine::SoftwareFrame frame;
};

TEST_F(StickerGlow, OnlyThePickedStickerGlowsAndItsGlowFollowsIt) {
    const Vec2 a{300, 520}, b{420, 780};
    Sprite* first = add(9, a);
    Sprite* second = add(6, b);
    const auto firstAlone = around(a), secondAlone = around(b);

    pick(a);
    ASSERT_EQ(l->selected_sticker, first->getTag());
    EXPECT_GT(lighter(firstAlone, around(a)), 0.4) << "a glow around the picked sticker";
    EXPECT_EQ(lighter(secondAlone, around(b)), 0) << "none around the other";

    // Dragged: the glow goes with it.
    h.down(a.x, a.y);
    h.move(330, 560);
    h.up(330, 560);
    const Vec2 moved = first->getPosition();
    ASSERT_NE(moved, a);
    const auto movedPicked = around(moved), farPicked = around(moved, 70, 78);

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
    EXPECT_GT(lighter(farPicked, around(moved, 70, 78)), 0.2) << "the glow grew with the sticker";

    // Deleted: no glow is left anywhere.
    h.tap(scenario::centreOf(l->sticker_buttons[PlayArea_4::kDeleteTag - 101]));
    EXPECT_EQ(l->selected_sticker, 0);
    EXPECT_EQ(lighter(secondAlone, around(b)), 0) << "the one left is not picked";
    for (Sprite* s : l->stickers()) EXPECT_FALSE(PlayArea_4::glowOf(s)->isVisible());
}

}  // namespace
