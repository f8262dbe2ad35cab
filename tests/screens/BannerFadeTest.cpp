// The host's banner band while scenes change, on the drawn picture: the bottom edge of what is on
// screen, frame by frame, through the fade from the title screen to level selection.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/Stage.h"
#include "screens/Main_Screen.h"
#include "support/DrawnFrame.h"
#include "ScreensTestSupport.h"

using namespace screens_test;

namespace {

// The last pixel row of a scene squeezed to 0.914 under its top edge.
const int kSqueezedBottom = static_cast<int>(std::lround(1024 * 0.914)) - 1;

struct Edge {
    uint64_t frame;
    double time;
    int bottom;
};

// The picture's bottom edge in every frame for `seconds`, leaving out the frames in which the
// fade's black hides almost everything.
std::vector<Edge> bottomEdges(GameHarness& h, DrawnFrame& frame, double seconds) {
    std::vector<Edge> out;
    const int n = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < n; ++i) {
        h.frames(1);
        engine::TransitionFade* fade = engine::stage().scenes().activeFade();
        if (fade && fade->blackness() > 200) continue;
        frame.render();
        out.push_back({engine::stage().frame(), engine::stage().time(), frame.pictureBottom()});
    }
    return out;
}

// The title screen with its controls in and the play button tapped; the fade starts 0.8 s later.
void playFromTheTitleScreen(GameHarness& h) {
    h.launch();
    h.wait(5);
    ASSERT_EQ(h.sceneName(), "Main_Screen");
    h.tap(591, 294);
}

}  // namespace

TEST(BannerThroughFades, TheIncomingSceneIsDrawnSqueezedFromItsFirstFrame) {
    GameHarness h;
    DrawnFrame frame;
    ASSERT_TRUE(frame.ok());
    h.launch();
    h.wait(4);
    h.bannerOn();
    h.wait(1.1);   // the title screen has finished its squeeze
    h.tap(591, 294);
    const std::vector<Edge> edges = bottomEdges(h, frame, 2.5);
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    ASSERT_FALSE(h.inFade());
    ASSERT_GT(edges.size(), 120u);
    for (const Edge& e : edges) EXPECT_NEAR(e.bottom, kSqueezedBottom, 1) << "at " << e.time << " s";
}

// The banner comes (or comes and goes) while the fade runs: the band opens and closes smoothly,
// across the fade's middle and its end, and ends at the last ratio the host gave.
struct BannerDuringFade {
    const char* what;
    double onAt;    // seconds after the play tap (the fade runs from 0.8 s to 1.8 s)
    double offAt;   // 0: the banner stays
    int lastRow;
};

class BannerThroughAFade : public ::testing::TestWithParam<BannerDuringFade> {};

TEST_P(BannerThroughAFade, TheBandMovesSmoothlyToTheLastRatio) {
    const BannerDuringFade& c = GetParam();
    GameHarness h;
    DrawnFrame frame;
    ASSERT_TRUE(frame.ok());
    playFromTheTitleScreen(h);
    h.wait(c.onAt - 1.0 / 60);
    ASSERT_TRUE(h.inFade());
    h.bannerOn();
    const uint64_t from = engine::stage().frame();
    std::vector<Edge> edges;
    if (c.offAt > 0) {
        edges = bottomEdges(h, frame, c.offAt - c.onAt - 1.0 / 60);
        h.bannerOff();
    }
    const std::vector<Edge> rest = bottomEdges(h, frame, 1.6);
    edges.insert(edges.end(), rest.begin(), rest.end());
    ASSERT_FALSE(h.inFade());
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    ASSERT_GT(edges.size(), 80u);
    // A 1 s squeeze of 88 rows moves about 1.5 rows a frame (frames the fade's black hides are
    // left out, so a step may span several).
    auto frames = [](uint64_t a, uint64_t b) { return static_cast<int>(b - a); };
    EXPECT_LE(1023 - edges.front().bottom, 3 * frames(from, edges.front().frame));
    for (std::size_t i = 1; i < edges.size(); ++i) {
        EXPECT_LE(std::abs(edges[i].bottom - edges[i - 1].bottom), 3 * frames(edges[i - 1].frame, edges[i].frame))
            << "jumps at " << edges[i].time << " s";
        if (c.offAt == 0) {
            EXPECT_LE(edges[i].bottom, edges[i - 1].bottom) << "grows back at " << edges[i].time << " s";
        }
    }
    EXPECT_NEAR(edges.back().bottom, c.lastRow, 1);
}

INSTANTIATE_TEST_SUITE_P(Banner, BannerThroughAFade,
                         ::testing::Values(BannerDuringFade{"ComesBeforeTheMiddle", 1.1, 0, kSqueezedBottom},
                                           BannerDuringFade{"ComesNearTheEnd", 1.55, 0, kSqueezedBottom},
                                           BannerDuringFade{"ComesAndGoes", 1.2, 1.6, 1023}),
                         [](const auto& info) { return std::string(info.param.what); });

// Below a squeezed scene the band is the host's: nothing of the scene is drawn there, not even the
// sparkles of a chosen hand card that fall past the scene's bottom edge before the fade.
TEST(BannerBand, NothingOfTheSceneFallsIntoTheBand) {
    GameHarness h;
    DrawnFrame frame;
    ASSERT_TRUE(frame.ok());
    h.launch();
    h.wait(4);
    h.bannerOn();
    h.wait(1.1);
    h.tap(591, 294);
    h.wait(2.5);   // level selection, its cards in
    ASSERT_EQ(h.sceneName(), "Level_Screen");
    h.tap(220, 330);   // the lower left hand: its sparkles burst at the card and fall
    int strayFrames = 0;
    double firstStray = -1;
    for (int i = 0; i < 150; ++i) {
        h.frames(1);
        frame.render();
        bool stray = false;
        for (int y = kSqueezedBottom + 2; y < 1024 && !stray; ++y)
            for (int x = 0; x < 768 && !stray; ++x) {
                const engine::Color4B c = frame.at(x, y);
                stray = c.r > 8 || c.g > 8 || c.b > 8;
            }
        if (stray && strayFrames++ == 0) firstStray = engine::stage().time();
    }
    ASSERT_EQ(h.sceneName(), "PlayArea_1");
    EXPECT_EQ(strayFrames, 0) << "the scene drew into the band from " << firstStray << " s on";
}
