// Where the 3:4 picture goes in windows of every shape: the largest that fits, centred, whole
// pixels; the whole window when stretched; nothing for an empty window.
#include <gtest/gtest.h>

#include "engine/core/Letterbox.h"

using engine::letterbox;
using engine::PixelRect;

TEST(LetterboxTest, TheLargestRectangleOfTheShapeCentredInTheWindow) {
    const engine::Size shape{768, 1024};
    const struct {
        int w, h;
        PixelRect want;
    } cases[] = {
        {768, 1024, {0, 0, 768, 1024}},         // the design size itself
        {576, 768, {0, 0, 576, 768}},           // the same shape, smaller
        {900, 600, {225, 0, 450, 600}},         // wider: bands left and right
        {1920, 1080, {555, 0, 810, 1080}},      // a 16:9 screen
        {600, 1000, {0, 100, 600, 800}},        // taller: bands above and below
        {1081, 1024, {156, 0, 768, 1024}},      // the odd pixel goes to the right band
        {749, 999, {0, 0, 749, 999}},           // 999 * 3 / 4 = 749.25: no band of a fraction
        {3, 1, {1, 0, 1, 1}},                   // never less than a pixel
    };
    for (auto& c : cases) {
        EXPECT_EQ(letterbox(c.w, c.h, shape), c.want) << c.w << " x " << c.h;
        EXPECT_EQ(letterbox(c.w, c.h, shape, true), (PixelRect{0, 0, c.w, c.h})) << "stretched " << c.w << " x " << c.h;
    }
    EXPECT_TRUE(letterbox(0, 600, shape).empty());
    EXPECT_TRUE(letterbox(800, 600, {0, 0}).empty());
}

TEST(LetterboxTest, PointsOffThePictureAreKeptOnItsEdge) {
    const PixelRect box{225, 0, 450, 600};
    EXPECT_TRUE(box.contains(225, 0));
    EXPECT_FALSE(box.contains(224.5f, 10));
    EXPECT_FALSE(box.contains(675, 10));
    EXPECT_EQ(engine::clampIntoBox(box, 300, 50), (engine::Vec2{75, 50}));
    EXPECT_EQ(engine::clampIntoBox(box, -40, 900), (engine::Vec2{0, 600}));
    EXPECT_EQ(engine::clampIntoBox(box, 1000, -5), (engine::Vec2{450, 0}));
}
