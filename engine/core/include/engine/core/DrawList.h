// DrawList.h - what a frame draws, flattened: one textured quad per command, in drawing order.
// Backends draw it (SDL renderers) and tests read it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

struct Image;

// Clip in force while a subtree is drawn (design space, axis aligned).
struct DrawContext {
    bool clipped = false;
    Rect clip;
};

struct DrawCommand {
    // nullptr draws a solid rectangle of `color` (the fade's black, debug boxes).
    const Image* image = nullptr;
    // Maps the quad's own space (0..source width, 0..source height; origin bottom left) to
    // design space (768 x 1024, origin bottom left).
    AffineTransform transform;
    // Part of the image drawn, in image pixels with the origin at the image's bottom left.
    Rect source;
    // Tint times opacity (multiplied with the image's pixels).
    Color4B color;
    bool clipped = false;
    Rect clip;
    // Additive blending (particles may ask for it); otherwise normal alpha blending.
    bool additive = false;
    float globalZ = 0;
    // Who drew it: the node and the command's place among that node's commands (set by the tree
    // walk). Frames are compared command by command through this key to find what changed.
    const void* owner = nullptr;
    uint32_t part = 0;
};

class DrawList {
public:
    DrawList() = default;
    // Copies are of the commands (the sort's scratch stays behind).
    DrawList(const DrawList& o) : commands_(o.commands_), mixedGlobalZ_(o.mixedGlobalZ_) {}
    DrawList& operator=(const DrawList& o) {
        commands_ = o.commands_;
        mixedGlobalZ_ = o.mixedGlobalZ_;
        return *this;
    }
    void clear() { commands_.clear(); }
    void add(const DrawCommand& c) { commands_.push_back(c); }
    std::vector<DrawCommand>& commands() { return commands_; }
    const std::vector<DrawCommand>& commands() const { return commands_; }
    std::size_t size() const { return commands_.size(); }
    // Marks the commands from `first` on as drawn by `owner` (parts 0, 1, ...).
    void setOwner(std::size_t first, const void* owner) {
        for (std::size_t i = first; i < commands_.size(); ++i) {
            commands_[i].owner = owner;
            commands_[i].part = static_cast<uint32_t>(i - first);
        }
    }
    // Sorts the commands from `begin` on by global z, keeping the order of equal ones (the stage
    // calls it after each tree walk). Does nothing unless markGlobalZ() was called.
    void sortByGlobalZ(std::size_t begin = 0);
    // Noted by the tree walk when a drawn node has a global z other than 0; without one the
    // stage's sort has nothing to do.
    void markGlobalZ() { mixedGlobalZ_ = true; }
    bool hasGlobalZ() const { return mixedGlobalZ_; }
    void clearGlobalZMark() { mixedGlobalZ_ = false; }

private:
    std::vector<DrawCommand> commands_;
    std::vector<DrawCommand> scratch_;   // kept from frame to frame by the sort
    bool mixedGlobalZ_ = false;
};

}  // namespace engine
