#include "support/DrawnFrame.h"

#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/Stage.h"

namespace {

// Dark enough to be the clear colour or the fade's full black, not a drawn picture.
bool isBlack(engine::Color4B c) { return std::max({c.r, c.g, c.b}) <= 6; }

}  // namespace

DrawnFrame::DrawnFrame() : frame_(std::make_unique<engine::SoftwareFrame>(768, 1024)) {}

DrawnFrame::~DrawnFrame() = default;

bool DrawnFrame::ok() const { return frame_->ok(); }

void DrawnFrame::render() { frame_->render(engine::stage().drawList()); }

engine::Color4B DrawnFrame::at(int x, int y) const { return frame_->pixel(x, y); }

int DrawnFrame::pictureBottom() const {
    // Sparkles may stray into the band: a row belongs to the picture when most columns show it.
    constexpr int kColumns = 8;
    for (int y = frame_->height() - 1; y >= 0; --y) {
        int shown = 0;
        for (int i = 0; i < kColumns; ++i) shown += !isBlack(frame_->pixel(24 + i * 100, y));
        if (shown * 2 > kColumns) return y;
    }
    return -1;
}

std::vector<engine::Color4B> DrawnFrame::region(const engine::Rect& box) const {
    const int h = frame_->height();
    const int x0 = static_cast<int>(std::floor(box.minX())), x1 = static_cast<int>(std::ceil(box.maxX()));
    const int y0 = h - static_cast<int>(std::ceil(box.maxY())), y1 = h - static_cast<int>(std::floor(box.minY()));
    std::vector<engine::Color4B> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(frame_->pixel(x, y));
    return out;
}
