// DamageTracker.cpp - frame to frame comparison of draw lists.
#include "engine/core/DamageTracker.h"

#include <algorithm>

namespace engine {

// Finds which pixels of a frame need redrawing by comparing its draw commands with those kept from
// the update before. update() boxes every command, then compares the two lists position by
// position or, when commands came, went or moved, matches them by owner and part. The old and new
// boxes of what differs are gathered as rectangles, merged until they are few and lie apart, and
// given up for a full redraw when they cover too much of the target. Each update leaves its
// commands, boxes and target as the base for the next.
bool sameDrawing(const DrawCommand& a, const DrawCommand& b) {
    const AffineTransform &s = a.transform, &t = b.transform;
    // Values are compared exactly, with no tolerance, so the smallest move is a change. The clip
    // rectangle counts only when clipping is on.
    return a.image == b.image && s.a == t.a && s.b == t.b && s.c == t.c && s.d == t.d && s.tx == t.tx &&
           s.ty == t.ty && a.source == b.source && a.color == b.color && a.additive == b.additive &&
           a.clipped == b.clipped && (!a.clipped || a.clip == b.clip);
}

long long DamageTracker::Damage::area() const {
    long long sum = 0;
    for (const PixelRect& r : rects) sum += r.area();
    return sum;
}

namespace {

// Rectangles closer than this are merged: one scissored pass costs more than a few spare pixels.
constexpr int kMergeGap = 8;

bool near(const PixelRect& a, const PixelRect& b) {
    // With a gap of 8, a box spanning x 0 to 10 grows to -8 to 18, so one starting at 15 in the
    // same rows is near and one starting at 30 is not.
    const PixelRect grown{a.x - kMergeGap, a.y - kMergeGap, a.w + 2 * kMergeGap, a.h + 2 * kMergeGap};
    return grown.intersects(b);
}

}  // namespace

namespace {

// Keeps the list free of near pairs. Each merge makes r larger, so the scan starts again: a
// rectangle passed over before may be near now. The order of the list is not kept.
void addMerged(std::vector<PixelRect>& rects, const PixelRect& box) {
    if (box.empty()) return;
    PixelRect r = box;
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (!near(rects[i], r)) continue;
            r = r.united(rects[i]);
            rects[i] = rects.back();
            rects.pop_back();
            merged = true;
            break;
        }
    }
    rects.push_back(r);
}

}  // namespace

void DamageTracker::mergeRects(std::vector<PixelRect>& rects, int most) {
    std::vector<PixelRect> in;
    in.swap(rects);
    for (const PixelRect& r : in) addMerged(rects, r);
    while (rects.size() > static_cast<std::size_t>(std::max(1, most))) {
        // Merge the pair that grows least.
        std::size_t bi = 0, bj = 1;
        long long best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // Pixels the union adds beyond the two boxes. The boxes never overlap here, so
                // this is not negative and -1 can mean "none yet". Two 10x10 boxes 20 apart in a
                // row give 400 - 200 = 200.
                const long long grow = rects[i].united(rects[j]).area() - rects[i].area() - rects[j].area();
                if (best < 0 || grow < best) {
                    best = grow;
                    bi = i;
                    bj = j;
                }
            }
        const PixelRect u = rects[bi].united(rects[bj]);
        // bj is greater than bi, so erasing it first leaves bi pointing at the right element.
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bi));
        addMerged(rects, u);   // may meet others now
    }
}

void DamageTracker::add(const PixelRect& box) { addMerged(damage_.rects, box); }

void DamageTracker::finishRects() {
    mergeRects(damage_.rects, kMaxRects);
    const long long whole = static_cast<long long>(target_.width) * target_.height;
    if (damage_.area() > kFullShare * static_cast<double>(whole)) {
        damage_.full = true;
        damage_.rects.clear();
    }
}

const DamageTracker::Damage& DamageTracker::update(const DrawList& list, const BatchTarget& target) {
    const std::vector<DrawCommand>& cur = list.commands();
    const std::size_t n = cur.size(), m = prev_.size();
    damage_.full = false;
    damage_.rects.clear();
    damage_.soleChange = -1;
    damage_.changed = 0;
    damage_.aligned = false;
    damage_.changes.clear();
    boxes_.resize(n);
    for (std::size_t i = 0; i < n; ++i) boxes_[i] = commandBox(cur[i], target);

    // Boxes made for another target cannot be compared with the new ones.
    const bool comparable = valid_ && target == target_;
    target_ = target;
    valid_ = true;
    if (!comparable) {
        damage_.full = true;
        damage_.changed = static_cast<int>(n);
    } else {
        bool aligned = n == m;
        for (std::size_t i = 0; aligned && i < n; ++i)
            aligned = cur[i].owner == prev_[i].owner && cur[i].part == prev_[i].part;
        int sole = -1;
        if (aligned) {
            // The common case: the same commands in the same order; compare them one by one.
            damage_.aligned = true;
            for (std::size_t i = 0; i < n; ++i) {
                if (sameDrawing(cur[i], prev_[i])) continue;
                ++damage_.changed;
                sole = static_cast<int>(i);
                // The old place needs redrawing too, because what lay beneath the command shows
                // again there.
                add(prevBoxes_[i]);
                add(boxes_[i]);
                if (damage_.changes.size() < static_cast<std::size_t>(kMaxChanges))
                    damage_.changes.push_back({sole, prevBoxes_[i], boxes_[i]});
            }
            // Past the limit the list would be incomplete, so it is dropped whole; changed still
            // holds the true count.
            if (damage_.changed > kMaxChanges) damage_.changes.clear();
            if (damage_.changed == 1) damage_.soleChange = sole;
        } else {
            // Commands came, went or moved: match them by who drew them.
            index_.clear();
            bool unique = true;
            for (std::size_t j = 0; j < m && unique; ++j)
                unique = index_.emplace(Key{prev_[j].owner, prev_[j].part}, static_cast<uint32_t>(j)).second;
            if (!unique) {
                damage_.full = true;   // commands without an owner: nothing to match them by
            } else {
                matched_.assign(m, 0);
                long long lastPrev = -1;
                int added = 0;
                bool reordered = false;
                for (std::size_t i = 0; i < n; ++i) {
                    auto it = index_.find(Key{cur[i].owner, cur[i].part});
                    // A second command with an already matched key has no partner left and counts
                    // as added.
                    if (it == index_.end() || matched_[it->second]) {
                        ++added;
                        add(boxes_[i]);
                        continue;
                    }
                    const uint32_t j = it->second;
                    matched_[j] = 1;
                    // Going from A B C to B A C, B matches index 1 and C index 2, both rising; A
                    // matches 0 after 1, so only A is out of order and is redrawn even if it looks
                    // the same.
                    const bool inOrder = static_cast<long long>(j) > lastPrev;
                    if (inOrder) lastPrev = j;
                    else reordered = true;
                    if (inOrder && sameDrawing(cur[i], prev_[j])) continue;
                    ++damage_.changed;
                    sole = static_cast<int>(i);
                    add(prevBoxes_[j]);
                    add(boxes_[i]);
                }
                int removed = 0;
                for (std::size_t j = 0; j < m; ++j)
                    if (!matched_[j]) {
                        ++removed;
                        add(prevBoxes_[j]);
                    }
                damage_.changed += added + removed;
                if (damage_.changed == 1 && added == 0 && removed == 0 && !reordered) damage_.soleChange = sole;
            }
        }
        if (!damage_.full) finishRects();
    }
    if (damage_.full) {
        damage_.rects.clear();
        damage_.soleChange = -1;
        damage_.aligned = false;
        damage_.changes.clear();
    }
    // Stored after a full redraw as well, so the next update has a base to compare with.
    prev_.assign(cur.begin(), cur.end());
    prevBoxes_ = boxes_;
    return damage_;
}

}  // namespace engine
