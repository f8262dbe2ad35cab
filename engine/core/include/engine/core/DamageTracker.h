// DamageTracker.h - what changed on screen from one frame to the next, found from the draw lists.
//
// Commands are matched from frame to frame by who drew them (DrawCommand::owner and part). A
// command that appeared, went, changed in any way (image, transform, source, colour, clip, blend)
// or was drawn in another order relative to the rest damages the pixels it covered before and the
// ones it covers now (commandBox). Outside the damage the same commands are drawn in the same order
// as before, so a renderer that redraws only the damaged rectangles (everything that meets them,
// cut to them) shows the same picture as a full redraw.
//
// Pure bookkeeping: no drawing, no GL. One tracker per output.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Batcher.h"
#include "engine/core/DrawList.h"

namespace engine {

class DamageTracker {
public:
    struct Damage {
        bool full = false;              // redraw everything
        std::vector<PixelRect> rects;   // otherwise these, disjoint (none: nothing changed)
        // When exactly one command changed (same owner, same place in the order) and nothing
        // else did: its index in the new list; else -1.
        int soleChange = -1;
        int changed = 0;                // commands that changed, appeared, went or moved in order
        // The same commands as last frame, in the same order: then `changes` lists every one that
        // changed (up to kMaxChanges; more and the list is empty), with its box before and now.
        bool aligned = false;
        struct Change {
            int index;
            PixelRect before, after;
        };
        std::vector<Change> changes;
        bool nothing() const { return !full && rects.empty(); }
        long long area() const;
    };

    // Compares `list` with the list of the previous call and remembers it for the next. The first
    // call, a call after invalidate() and a call with another target are full redraws.
    const Damage& update(const DrawList& list, const BatchTarget& target);
    // The next update is a full redraw (a restored context, a page drawn anew, a new output).
    void invalidate() { valid_ = false; }
    const Damage& last() const { return damage_; }
    // The boxes (commandBox) of the commands of the last list given to update, by index.
    const std::vector<PixelRect>& boxes() const { return boxes_; }

    static constexpr int kMaxChanges = 32;
    // Damage is kept in at most this many rectangles (close ones are merged).
    static constexpr int kMaxRects = 8;
    // When the damage covers more than this share of the output, the frame is redrawn whole.
    static constexpr double kFullShare = 0.55;

    // Merges rectangles that meet or nearly meet, and then the pairs that grow least, until at most
    // `most` are left.
    static void mergeRects(std::vector<PixelRect>& rects, int most = kMaxRects);

private:
    void add(const PixelRect& r);
    void finishRects();

    struct Key {
        const void* owner;
        uint32_t part;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            return std::hash<const void*>()(k.owner) ^ (std::size_t(k.part) * 0x9e3779b97f4a7c15ull);
        }
    };

    bool valid_ = false;
    BatchTarget target_;
    std::vector<DrawCommand> prev_;
    std::vector<PixelRect> prevBoxes_;
    std::vector<PixelRect> boxes_;
    std::vector<char> matched_;
    std::unordered_map<Key, uint32_t, KeyHash> index_;
    Damage damage_;
};

// True when the two commands draw the same pixels (the owner key is not compared).
bool sameDrawing(const DrawCommand& a, const DrawCommand& b);

}  // namespace engine
