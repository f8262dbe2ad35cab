// Damage from one frame's draw list to the next: what changed is found, nothing else is, and a
// redraw of the damage alone would give the full picture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/DamageTracker.h"
#include "engine/core/ImageCache.h"
#include "engine/core/TexturePage.h"

using namespace engine;

namespace {

// Pairs of draw lists go through a DamageTracker, and the Damage that update() returns is checked:
// its full flag, its rectangles and the index of a sole change. The tracker compares each list
// with the one before it, so every test first feeds a list to set the base, and the order of
// updates matters. The expected areas come from commandBox(). The last test replaces hand-picked
// boxes with random edits and a comparison of every pixel on a small output.
TexturePage gPage{"p.png", 256, 256, 1, 0, 0};
Image gImg{"i.png", "p.png", 20, 10, 2, &gPage, 4, 4};
// Owners are only compared, never followed: any distinct addresses will do.
char gOwners[64];

// Draws the whole 20 x 10 image with its lower left corner at (x, y). On kTarget at(1, 100, 100)
// spans rows 914 to 924, and with the pad of one pixel its box is {99, 913, 22, 12}.
DrawCommand at(int owner, float x, float y, uint32_t part = 0) {
    DrawCommand c;
    c.image = &gImg;
    c.transform = AffineTransform::translation(x, y);
    c.source = Rect(0, 0, 20, 10);
    c.owner = &gOwners[owner];
    c.part = part;
    return c;
}

DrawList listOf(const std::vector<DrawCommand>& cmds) {
    DrawList l;
    for (const DrawCommand& c : cmds) l.add(c);
    return l;
}

// Several rectangles may cover r between them, so none has to hold it alone. An empty r has no
// pixels and counts as covered.
bool covers(const std::vector<PixelRect>& rects, const PixelRect& r) {
    // Every pixel of r lies in one of the rectangles.
    for (int y = r.y; y < r.bottom(); ++y)
        for (int x = r.x; x < r.right(); ++x) {
            bool in = false;
            for (const PixelRect& d : rects) in = in || (x >= d.x && x < d.right() && y >= d.y && y < d.bottom());
            if (!in) return false;
        }
    return true;
}

// Same size as the design, so one design unit is one pixel and only the y axis is turned over.
const BatchTarget kTarget{768, 1024, {768, 1024}};

}  // namespace

TEST(DamageTracker, FindsWhatChangedAndOnlyThat) {
    const std::vector<DrawCommand> base = {at(1, 100, 100), at(2, 300, 300), at(3, 500, 500)};
    struct Case {
        const char* what;
        std::vector<DrawCommand> next;
        // Boxes that must be damaged (old and new places); none means nothing changed.
        std::vector<PixelRect> damaged;
        // Index of the one command that changed in place; -1 when nothing changed, when several
        // did, or when a command was added or removed.
        int sole;
    } cases[] = {
        {"the same frame again", base, {}, -1},
        {"one command moved", {at(1, 100, 100), at(2, 310, 300), at(3, 500, 500)},
         {commandBox(at(2, 300, 300), kTarget), commandBox(at(2, 310, 300), kTarget)}, 1},
        {"one command faded", [&] { auto v = base; v[0].color.a = 100; return v; }(),
         {commandBox(base[0], kTarget)}, 0},
        {"one command appeared", {at(1, 100, 100), at(2, 300, 300), at(4, 50, 900), at(3, 500, 500)},
         {commandBox(at(4, 50, 900), kTarget)}, -1},
        {"one command went", {at(1, 100, 100), at(3, 500, 500)}, {commandBox(base[1], kTarget)}, -1},
        {"two changed", {at(1, 105, 100), at(2, 300, 300), at(3, 500, 505)},
         {commandBox(base[0], kTarget), commandBox(base[2], kTarget)}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DamageTracker t;
        EXPECT_TRUE(t.update(listOf(base), kTarget).full) << "a first frame is drawn whole";
        const DamageTracker::Damage& d = t.update(listOf(k.next), kTarget);
        EXPECT_FALSE(d.full);
        EXPECT_EQ(d.soleChange, k.sole);
        if (k.damaged.empty()) {
            EXPECT_TRUE(d.nothing());
        }
        for (const PixelRect& r : k.damaged) EXPECT_TRUE(covers(d.rects, r));
        // Nothing far from the changes: the untouched commands' boxes stay out of the damage.
        for (std::size_t i = 0; i < base.size(); ++i) {
            // Damage may rightly reach a command whose box meets an expected one, so such commands
            // are passed over. In the case of the moved command that leaves 0 and 2 to check; for
            // the one that appeared, all three. A tracker that answered with one large rectangle
            // would fail here.
            bool touched = false;
            for (const PixelRect& r : k.damaged) touched = touched || r.intersects(commandBox(base[i], kTarget));
            if (touched) continue;
            for (const PixelRect& r : d.rects) EXPECT_FALSE(r.intersects(commandBox(base[i], kTarget))) << i;
        }
    }
}

TEST(DamageTracker, AnotherTargetOrAnInvalidationRedrawsEverything) {
    const DrawList l = listOf({at(1, 100, 100)});
    DamageTracker t;
    t.update(l, kTarget);
    EXPECT_TRUE(t.update(l, kTarget).nothing());
    EXPECT_TRUE(t.update(l, BatchTarget{600, 800, {768, 1024}}).full);
    // The redraw at the new size has become the base, so the same list and target now give
    // nothing.
    EXPECT_TRUE(t.update(l, BatchTarget{600, 800, {768, 1024}}).nothing());
    // List and target stay the same around this call, so the full redraw that follows can come
    // from nothing else.
    t.invalidate();
    EXPECT_TRUE(t.update(l, BatchTarget{600, 800, {768, 1024}}).full);
}

TEST(DamageTracker, BigChangesAreFullAndScatteredOnesFewRectangles) {
    // A full-screen command that changes (a fade's black) is a full redraw.
    DrawCommand black;
    black.source = Rect(0, 0, 768, 1024);
    black.color = {0, 0, 0, 10};
    // The same owner in both frames makes this one command that changed, not one that went and
    // another that came.
    black.owner = &gOwners[9];
    DamageTracker t;
    t.update(listOf({at(1, 10, 10), black}), kTarget);
    black.color.a = 20;
    EXPECT_TRUE(t.update(listOf({at(1, 10, 10), black}), kTarget).full);

    // Thirty small changes all over the screen: at most kMaxRects rectangles, holding every one.
    std::vector<DrawCommand> before, after;
    for (int i = 0; i < 30; ++i) {
        // Six columns 120 apart and five rows 200 apart, so the boxes of different commands do not
        // meet. Command 7 goes from (120, 200) to (123, 200), and its old and new boxes overlap.
        before.push_back(at(10 + i, float(i % 6) * 120, float(i / 6) * 200));
        after.push_back(at(10 + i, float(i % 6) * 120 + 3, float(i / 6) * 200));
    }
    DamageTracker u;
    u.update(listOf(before), kTarget);
    const DamageTracker::Damage& d = u.update(listOf(after), kTarget);
    // Old and new box together are at most 25 x 12 pixels, so thirty moves touch at most 9000 of
    // 786432 pixels, too little to call for a full redraw.
    ASSERT_FALSE(d.full);
    EXPECT_LE(d.rects.size(), std::size_t(DamageTracker::kMaxRects));
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(covers(d.rects, commandBox(before[i], kTarget))) << i;
        EXPECT_TRUE(covers(d.rects, commandBox(after[i], kTarget))) << i;
    }
}

TEST(DamageTracker, CommandsWithoutOwnersAreComparedInPlaceOrRedrawnWhole) {
    DrawCommand a = at(1, 100, 100), b = at(1, 300, 100);
    a.owner = b.owner = nullptr;
    DamageTracker t;
    t.update(listOf({a, b}), kTarget);
    b.transform.tx = 310;
    const DamageTracker::Damage& same = t.update(listOf({a, b}), kTarget);
    EXPECT_FALSE(same.full);
    EXPECT_EQ(same.soleChange, 1);
    // The remaining command is unchanged, yet the answer is full. With owners, the same kind of
    // removal above gives just the box of the command that went.
    EXPECT_TRUE(t.update(listOf({a}), kTarget).full) << "without owners a shorter list cannot be matched";
}

// Random edits of random frames. On a small output, the commands drawn over each pixel (in order,
// with what they draw) are listed for both frames; wherever the two lists differ, the pixel must be
// damaged. That is what makes a redraw of the damage alone equal a full redraw.
TEST(DamageTracker, EveryPixelWhoseDrawingChangedIsDamaged) {
    // One pixel is 16 design units, which keeps the comparison to 3072 pixels per step and makes
    // many edits smaller than a pixel.
    const BatchTarget small{48, 64, {768, 1024}};
    std::mt19937 rng(7);
    auto randomCommand = [&](int owner) {
        DrawCommand c = at(owner, float(rng() % 800) - 40, float(rng() % 1100) - 40);
        // Scales run from 0.5 to 10.25, so widths are 10 to 205 design units, or about 0.6 to 12.8
        // pixels. Positions start at -40, so some commands lie partly or wholly off the output.
        const float s = 0.5f + float(rng() % 40) / 4;
        c.transform = c.transform * AffineTransform{s, 0, 0, s * (rng() % 2 ? 1 : 0.5f), 0, 0};
        // The clip is placed without regard to the command, so it may cut it away entirely;
        // commands that draw nothing belong in the lists too.
        if (rng() % 5 == 0) {
            c.clipped = true;
            c.clip = Rect(float(rng() % 600), float(rng() % 800), 200, 300);
        }
        return c;
    };
    int frames = 0, partial = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<DrawCommand> cur;
        int nextOwner = 0;
        for (int i = 0; i < 12; ++i) cur.push_back(randomCommand(nextOwner++));
        DamageTracker t;
        t.update(listOf(cur), small);
        for (int step = 0; step < 12; ++step) {
            std::vector<DrawCommand> next = cur;
            const int edits = 1 + int(rng() % 3);
            // A new command takes a fresh owner number, so it is not mistaken for an erased one. A
            // round needs at most 12 + 12 * 3 = 48 of them; with more steps or edits this bound
            // keeps the index inside the 64 of gOwners.
            for (int e = 0; e < edits && nextOwner < 60; ++e) {
                // An earlier edit may have emptied the list, and a remainder by zero is undefined.
                const std::size_t i = next.empty() ? 0 : rng() % next.size();
                switch (rng() % 6) {
                    case 0: if (!next.empty()) next[i].transform.tx += float(rng() % 60) - 30; break;
                    case 1: if (!next.empty()) next[i].color.a = uint8_t(rng() % 256); break;
                    case 2: next.insert(next.begin() + std::ptrdiff_t(next.empty() ? 0 : i), randomCommand(nextOwner++)); break;
                    case 3: if (!next.empty()) next.erase(next.begin() + std::ptrdiff_t(i)); break;
                    // A swap leaves every box where it was and changes the picture just where the
                    // two overlap, so it tests that order counts.
                    case 4: if (next.size() > 1) std::swap(next[i], next[rng() % next.size()]); break;
                    case 5: if (!next.empty()) next[i].source.size.width = float(1 + rng() % 20); break;
                }
            }
            const DamageTracker::Damage d = t.update(listOf(next), small);
            ++frames;
            if (!d.full) ++partial;
            if (d.full) {
                // A full redraw covers every pixel, so there is nothing to compare, but cur must
                // still move on: the tracker already holds next as its base.
                cur = next;
                continue;
            }
            // What each pixel shows: the commands whose box holds it, in order.
            auto boxesOf = [&](const std::vector<DrawCommand>& cmds) {
                std::vector<PixelRect> v;
                for (const DrawCommand& c : cmds) v.push_back(commandBox(c, small));
                return v;
            };
            const std::vector<PixelRect> curBoxes = boxesOf(cur), nextBoxes = boxesOf(next);
            auto drawnAt = [&](const std::vector<DrawCommand>& cmds, const std::vector<PixelRect>& boxes, int x, int y) {
                // The pointers lead into cmds, and boxes[i] belongs to cmds[i], so neither list
                // may change while the pixels are compared.
                std::vector<const DrawCommand*> v;
                for (std::size_t i = 0; i < cmds.size(); ++i) {
                    const PixelRect& b = boxes[i];
                    if (x >= b.x && x < b.right() && y >= b.y && y < b.bottom()) v.push_back(&cmds[i]);
                }
                return v;
            };
            for (int y = 0; y < small.height; ++y)
                for (int x = 0; x < small.width; ++x) {
                    const auto a = drawnAt(cur, curBoxes, x, y), b = drawnAt(next, nextBoxes, x, y);
                    // Equal sizes are needed before the loop may index b. Where A and B overlap,
                    // [A, B] against [B, A] has equal sizes but differs at k = 0, so the pixel
                    // must be damaged.
                    bool same = a.size() == b.size();
                    for (std::size_t k = 0; same && k < a.size(); ++k) same = sameDrawing(*a[k], *b[k]);
                    // Damage on an unchanged pixel is allowed; it costs drawing but does not make
                    // the picture wrong.
                    if (same) continue;
                    bool in = false;
                    for (const PixelRect& r : d.rects) in = in || (x >= r.x && x < r.right() && y >= r.y && y < r.bottom());
                    ASSERT_TRUE(in) << "round " << round << " step " << step << ": pixel (" << x << "," << y
                                    << ") changed but is not damaged";
                }
            cur = next;
        }
    }
    // There are 40 * 12 = 480 frames, so at least 161 must be partial; the full ones skip the
    // pixel check.
    EXPECT_GT(partial, frames / 3) << "most of these frames should be partial, or the test proves little";
}
