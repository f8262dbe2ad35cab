// DrawnFrame.h - what the player sees: the frame the stage drew last, rendered by the software
// renderer (the same drawing code as the window), for tests that assert on pixels.
//
//   DrawnFrame f;          // one per test: its textures are kept between renders
//   h.wait(0.5);
//   f.render();            // the frame drawn by the last step
//   EXPECT_EQ(f.pictureBottom(), 935);
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {
class SoftwareFrame;
}

class DrawnFrame {
public:
    DrawnFrame();
    ~DrawnFrame();
    DrawnFrame(const DrawnFrame&) = delete;
    DrawnFrame& operator=(const DrawnFrame&) = delete;

    // False when no software renderer could be made.
    bool ok() const;
    // Renders the stage's last draw list: 768 x 1024 pixels, one per design unit.
    void render();
    // A pixel, origin top left.
    engine::Color4B at(int x, int y) const;
    // The lowest pixel row (origin top left) that is not black in most of a few columns spread over
    // the width: where the scene's picture ends above the free band of a banner. -1 when all black.
    int pictureBottom() const;
    // The pixels of a design-space box (origin bottom left), row by row.
    std::vector<engine::Color4B> region(const engine::Rect& designBox) const;

private:
    std::unique_ptr<engine::SoftwareFrame> frame_;
};
