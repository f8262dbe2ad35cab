// A hand's latest finished nail on its card at level selection, as a player sees it: read from the
// data folder at launch and drawn again from its design (the colour, the texture, the stickers in
// their places), small, in a frame in the card's corner; a hand without one shows its card as ever.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/NailGallery.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/Stage.h"
#include "engine/core/TreeDump.h"
#include "screens/Level_Screen.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

namespace fs = std::filesystem;
using engine::Color4B;
using engine::Rect;

namespace {

// Level selection, reached from the title screen, after a previous run left `designs` behind.
struct Shown {
    std::unique_ptr<GameHarness> h = std::make_unique<GameHarness>();
    engine::SoftwareFrame frame;
    Level_Screen* level = nullptr;
};

std::unique_ptr<Shown> levelScreenAfter(const std::vector<NailDesign>& designs) {
    auto s = std::make_unique<Shown>();
    if (!designs.empty())
        std::ofstream(fs::path(s->h->dataDir()) / NailGallery::kFileName) << NailGallery::serialize(designs);
    s->h->launch();
    s->h->wait(5);
    s->h->tap(591, 294);   // play
    s->h->wait(3);         // the fade and the cards' slide are over
    s->level = s->h->layerAs<Level_Screen>();
    if (s->frame.ok()) s->frame.render(engine::stage().drawList());
    return s;
}

Color4B at(const engine::SoftwareFrame& f, float x, float y) {
    return f.pixel(static_cast<int>(x), 1023 - static_cast<int>(y));
}

int distance(Color4B p, engine::Color3B c) {
    return std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b);
}

// Pixels of a box (design units) that differ clearly between two frames, as a share of the box.
double differing(const engine::SoftwareFrame& a, const engine::SoftwareFrame& b, Rect box) {
    int n = 0, all = 0;
    for (int y = static_cast<int>(box.minY()); y < static_cast<int>(box.maxY()); ++y)
        for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); ++x, ++all) {
            const Color4B p = a.pixel(x, 1023 - y), q = b.pixel(x, 1023 - y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return all ? static_cast<double>(n) / all : 0;
}

engine::Node* child(engine::Node* root, const std::string& name) { return engine::findByName(root, name); }

NailDesign design(int hand, int color, std::vector<PlacedSticker> stickers = {}) {
    NailDesign d;
    d.hand = hand;
    d.color = color;
    d.texture = 1;
    d.stickers = std::move(stickers);
    return d;
}

// A sticker near the nail's tip, away from its middle.
const PlacedSticker kTipSticker{"main_item_2_4.png", 347, 770, 20, 1.2f};

TEST(CardNail, TheCardShowsTheColourAndTheStickersOfTheSavedNail) {
    const auto none = levelScreenAfter({});
    ASSERT_TRUE(none->frame.ok());
    ASSERT_NE(none->level, nullptr);
    ASSERT_GT(none->level->thumbnails[2]->getContentSize().width, 0) << "assets missing: " << VELTROMA_TEST_ASSETS;
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(none->level->card_nails[n], nullptr);

    const int colors[2] = {8, 17};
    std::optional<Rect> frameBox;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(colors[k]);
        const auto shown = levelScreenAfter({design(2, colors[k], {kTipSticker})});
        Level_Screen* level = shown->level;
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->card_nails[2], nullptr);
        for (int n : {1, 3, 4}) EXPECT_EQ(level->card_nails[n], nullptr);
        const Rect box = scenario::worldBox(level->card_nails[2]);
        frameBox = box;
        EXPECT_TRUE(scenario::worldBox(level->thumbnails[2]).containsPoint({box.midX(), box.midY()})) << "on the card";
        EXPECT_LT(box.size.width, 120) << "small";

        // The frame and the nail are drawn where the plain card was.
        EXPECT_GT(differing(none->frame, shown->frame, box), 0.5);
        // The middle of the nail shows its colour, nearer to it than to the other one.
        engine::Node* nail = child(level->card_nails[2], "portrait_nail");
        ASSERT_NE(nail, nullptr);
        const Rect n = scenario::worldBox(nail);
        const Color4B middle = at(shown->frame, n.midX(), n.midY() - n.size.height * 0.15f);
        const engine::Color3B mine = kNailColors[colors[k]], other = kNailColors[colors[1 - k]];
        EXPECT_LT(distance(middle, mine), 90) << int(middle.r) << "," << int(middle.g) << "," << int(middle.b);
        EXPECT_LT(distance(middle, mine), distance(middle, other));
        // The other cards are drawn as without any nail.
        for (int c : {1, 3, 4})
            EXPECT_EQ(differing(none->frame, shown->frame, scenario::worldBox(level->thumbnails[c])), 0) << "card " << c;
    }

    // The sticker is on the card where the design put it: drawn without it, those pixels change.
    const auto bare = levelScreenAfter({design(2, colors[0])});
    const auto decorated = levelScreenAfter({design(2, colors[0], {kTipSticker})});
    engine::Node* sticker = child(decorated->level->card_nails[2], "portrait_sticker");
    ASSERT_NE(sticker, nullptr);
    const Rect s = scenario::worldBox(sticker);
    ASSERT_TRUE(frameBox->containsPoint({s.midX(), s.midY()}));
    EXPECT_LT(s.size.width, 40) << "at the card's scale";
    EXPECT_GT(differing(bare->frame, decorated->frame, s), 0.2);
    const engine::Node* nail = child(decorated->level->card_nails[2], "portrait_nail");
    EXPECT_GT(s.midY(), scenario::worldBox(nail).midY()) << "towards the tip, as on the nail";
}

}  // namespace
