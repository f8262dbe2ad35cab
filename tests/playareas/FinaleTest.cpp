// The finale of a play-through, reached as a child reaches it (the whole game, through its fades):
// in the second between the decoration step's Next tap and the move to level selection, the
// finished nail is shown a moment larger, confetti fly and a cheer plays; the design is kept as
// that hand's latest nail. The move comes at the same frame as from a step without a finale, and the
// confetti leave the game's shared random draws alone.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/NailGallery.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "engine/widgets/ParticleSystem.h"
#include "playareas/PlayArea_3.h"
#include "playareas/PlayArea_4.h"
#include "screens/Level_Screen.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

using engine::Vec2;

namespace {

constexpr Vec2 kNext{707, 962};
const char* const kDemo = "tests/replays/demo.txt";

// The line of the demo's last Next tap (step 4's).
int lastNextTapLine() {
    std::ifstream in(std::string(VELTROMA_SOURCE_DIR) + "/" + kDemo);
    int line = 0, found = 0;
    for (std::string text; std::getline(in, text);) {
        ++line;
        if (text.rfind("tap 707 962", 0) == 0) found = line;
    }
    return found;
}

// Frames from a Next tap's touch to the first frame of the fade it leads to.
int framesToTheMove(GameHarness& h) {
    const uint64_t tapped = engine::stage().frame();
    for (int i = 0; i < 200 && !h.inFade(); ++i) h.frames(1);
    return static_cast<int>(engine::stage().frame() - tapped);
}

TEST(Finale, InTheSecondBeforeTheMoveTheNailShowsLargerWithConfettiAndACheer) {
    GameHarness h;
    h.launch();
    std::string error;
    const int line = lastNextTapLine();
    ASSERT_GT(line, 0);
    ASSERT_TRUE(scenario::playScript(h, kDemo, line - 1, error)) << error;
    auto* l = h.layerAs<PlayArea_4>();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->sticker_count, 1);
    ASSERT_TRUE(l->next_button->isVisible());
    const NailDesign onScreen = l->design();
    const float s = designScale();
    engine::Random untouched = engine::rng();   // where the shared draws stand

    h.down(kNext.x, kNext.y);
    EXPECT_EQ(h.effectsStarted("cheer.mp3"), 1);
    ASSERT_NE(l->finale_nail, nullptr);
    for (engine::ParticleSystem* c : l->confetti) {
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isActive());
    }
    // The nail shown is the design kept, over the nail it was made on.
    ASSERT_NE(nailGallery().latest(1), nullptr);
    EXPECT_EQ(*nailGallery().latest(1), onScreen);
    EXPECT_EQ(onScreen.color, globals().selected_color);
    EXPECT_EQ(onScreen.stickers[0].image, l->stickers()[0]->getFile());
    const engine::Rect nail = scenario::worldBox(l->nail);
    EXPECT_EQ(l->finale_nail->getPosition(), Vec2(nail.midX(), nail.midY()));

    h.up(kNext.x, kNext.y);
    h.wait(0.28);
    EXPECT_GT(l->finale_nail->getScale(), 1.2f * s) << "a moment larger";
    EXPECT_GT(l->confetti[0]->getParticleCount(), 20);
    h.wait(0.65);
    EXPECT_EQ(l->finale_nail->getScale(), s) << "and back before the move";
    EXPECT_FALSE(h.inFade());
    EXPECT_EQ(engine::rng().intInRange(0, 1 << 30), untouched.intInRange(0, 1 << 30))
        << "the confetti drew nothing from the shared generator";

    h.wait(0.2);   // the move
    ASSERT_TRUE(h.inFade());
    ASSERT_TRUE(scenario::waitForSettled(h, 3.0));
    auto* level = h.layerAs<Level_Screen>();
    ASSERT_NE(level, nullptr);
    EXPECT_NE(level->card_nails[1], nullptr) << "the hand's card shows its nail";
    EXPECT_EQ(level->card_nails[2], nullptr);
}

TEST(Finale, TheMoveComesAtTheSameFrameAsFromAStepWithoutAFinale) {
    int plain = 0, withFinale = 0;
    {
        GameHarness h;
        auto* l = h.start<PlayArea_3>();
        h.tap(l->dryer_button->getPosition());
        h.wait(1.0);
        h.down(kNext.x, kNext.y);
        plain = framesToTheMove(h);
    }
    {
        GameHarness h;
        globals().selected_texture = 1;
        auto* l = h.start<PlayArea_4>();
        h.wait(2.7);
        h.tap(scenario::centreOf(l->item_thumbs[0][9]));
        h.wait(1.0);
        h.down(kNext.x, kNext.y);
        ASSERT_NE(l->finale_nail, nullptr);
        withFinale = framesToTheMove(h);
    }
    EXPECT_GE(plain, 59) << "about a second";
    EXPECT_EQ(withFinale, plain);
}

}  // namespace
