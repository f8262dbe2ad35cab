// The game drawn by the GL ES 2 renderer under Xvfb and llvmpipe: every scene of the demo as the
// software frame draws it, region by region; the frame kept and redrawn only where it changed
// equal to a full redraw all the way through; 1,000 stickers in a few draw calls, straight and
// turned; one of them dragged among the others (the category button pulsing meanwhile) redrawn
// through the layers under and over it.
#include <cmath>
#include <map>

#include "app/runner/GameSession.h"
#include "app/runner/ReplayRunner.h"
#include "app/runner/ReplayScript.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"
#include "GlTestKit.h"
#include "playareas/PlayArea_4.h"

using namespace engine;
using namespace gltest;

namespace {

SessionOptions options() {
    SessionOptions so;
    so.assetsDir = VELTROMA_TEST_ASSETS;
    so.quiet = true;
    so.durableStore = false;
    return so;
}

Gles2Renderer::Options partialOptions(bool partial) {
    Gles2Renderer::Options o;
    o.partialRedraw = partial;
    return o;
}

class GameFramesTest : public GlTest {
protected:
    // Step 4 with n stickers (ten items of the first category, mixed), two frames later.
    PlayArea_4* decorate(GameSession& s, int n) {
        s.launch(&PlayArea_4::createScene);
        s.wait(3);
        auto* l = dynamic_cast<PlayArea_4*>(s.layer());
        if (!l) return nullptr;
        for (int k = 0; k < n; ++k) l->addStiker(k % 10 + 1);
        s.frames(2);
        return l;
    }
};

}  // namespace

TEST_F(GameFramesTest, EveryDemoSceneIsDrawnAsTheSoftwareFrameDrawsIt) {
    openWindow(384, 512);
    GameSession s(options());
    Gles2Renderer kept(window.api(), sdlPageDecoder(), partialOptions(true));
    Gles2Renderer whole(window.api(), sdlPageDecoder(), partialOptions(false));
    std::map<std::string, int> compared;
    int frame = 0, drawn = 0;
    std::string failures;
    s.setFrameObserver([&] {
        const DrawList& list = engine::stage().drawList();
        drawn += kept.render(list, window.target());
        if (++frame % 45 != 0 || s.inFade() || s.sceneName().empty()) return;
        const std::string scene = s.sceneName();
        SCOPED_TRACE(scene + ", frame " + std::to_string(frame));
        const Picture gl = readBack(kept);
        // Redrawn only where it changed, since the launch: the same as drawing it whole now.
        ASSERT_TRUE(whole.render(list, window.target()));
        const Difference d = compare(gl, readBack(whole), 2);
        EXPECT_LE(d.most, 2) << "the kept frame differs from a full redraw at " << d.x << "," << d.y;
        // And what the software frame (the screenshots) shows, region by region.
        const Picture sw = software(list, window.width(), window.height());
        // Flat areas agree to 10 levels; 16 x 16 blocks to 24 in their mean (sprites' edges are blitted
        // to whole pixels by the software frame, filtered in place by GL: a dense pile of stickers
        // differs by up to 20 there, a sprite missing or 2 pixels off by 40 and more).
        int fx = -1, fy = -1;
        const long long flat = flatApart(gl, sw, 2, 10, &fx, &fy);
        const std::vector<std::string> apart = blocksApart(gl, sw, 16, 24);
        if (flat || !apart.empty()) {
            failures += scene + " frame " + std::to_string(frame) + ": " + std::to_string(flat) +
                        " flat pixels apart (the first at " + std::to_string(fx) + "," + std::to_string(fy) + "), " +
                        std::to_string(apart.size()) + " blocks apart" +
                        (apart.empty() ? std::string() : ", the first at " + apart.front()) + "\n";
            save(gl, "/tmp/veltroma-gl-" + scene + ".png");
            save(sw, "/tmp/veltroma-sw-" + scene + ".png");
        }
        ++compared[scene];
    });
    s.launch();
    ReplayScript script;
    ReplayParseError pe;
    ASSERT_TRUE(parseReplayScript(demoScript(), script, pe)) << pe.text();
    ASSERT_EQ(runReplay(s, script, std::cerr), 0);
    s.setFrameObserver(nullptr);
    EXPECT_EQ(failures, "");
    for (const char* scene : {"SplashScreen", "Main_Screen", "Level_Screen", "PlayArea_1", "PlayArea_2", "PlayArea_3",
                              "PlayArea_4"})
        EXPECT_GT(compared[scene], 0) << scene << " was never compared";
    // Most frames of the game change little or nothing: far fewer are presented than stepped.
    EXPECT_LT(drawn, frame * 9 / 10);
}

TEST_F(GameFramesTest, AThousandStickersTakeAFewDrawCallsStraightOrTurned) {
    openWindow(384, 512);
    GameSession s(options());
    PlayArea_4* l = decorate(s, 1000);
    ASSERT_NE(l, nullptr);
    Gles2Renderer r(window.api(), sdlPageDecoder(), partialOptions(false));
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "every sticker turned and scaled" : "straight");
        if (turned) {
            int k = 0;
            for (Sprite* sticker : l->stickers()) {
                sticker->setRotation(float(k * 37 % 360));
                sticker->setScale(sticker->getScaleX() * (0.6f + float(k % 7) * 0.15f));
                ++k;
            }
            s.frames(1);
        }
        const DrawList& list = engine::stage().drawList();
        ASSERT_GE(list.size(), 1000u);
        ASSERT_TRUE(r.render(list, window.target()));
        EXPECT_LE(r.lastStats().drawCalls, 4) << "quads " << r.lastStats().quads << ", runs " << r.lastStats().runs;
        EXPECT_GE(r.lastStats().quads, 1000);
        const Picture gl = readBack(r), sw = software(list, window.width(), window.height());
        EXPECT_EQ(flatApart(gl, sw, 2, 10), 0);
        const std::vector<std::string> apart = blocksApart(gl, sw, 16, 24);
        EXPECT_TRUE(apart.empty()) << apart.size() << " blocks apart, the first at " << apart.front();
    }
}

TEST_F(GameFramesTest, AStickerDraggedAmongOthersIsRedrawnThroughTheLayers) {
    openWindow(384, 512);
    GameSession s(options());
    PlayArea_4* l = decorate(s, 300);
    ASSERT_NE(l, nullptr);
    s.wait(1);
    Gles2Renderer kept(window.api(), sdlPageDecoder(), partialOptions(true));
    Gles2Renderer whole(window.api(), sdlPageDecoder(), partialOptions(false));
    std::map<Gles2Renderer::Redraw, int> kinds;
    int worst = 0;
    s.setFrameObserver([&] {
        const DrawList& list = engine::stage().drawList();
        kept.render(list, window.target());
        ++kinds[kept.lastStats().redraw];
        whole.render(list, window.target());
        worst = std::max(worst, compare(readBack(kept), readBack(whole)).most);
    });
    // Drag the sticker on top (the last added) 3 units a frame; the stickers under the finger with
    // it come along (the stickers' listener does not swallow touches).
    Sprite* top = l->stickers().back();
    const Vec2 from = top->getPosition();
    s.touches(TouchPhase::Began, {from});
    for (int i = 1; i <= 60; ++i) s.touches(TouchPhase::Moved, {{from.x + 3.0f * i, from.y + 1.0f * i}});
    s.touches(TouchPhase::Ended, {{from.x + 180, from.y + 60}});
    s.frames(5);
    s.setFrameObserver(nullptr);
    EXPECT_NE(top->getPosition(), from) << "the sticker was not dragged";
    EXPECT_GE(kinds[Gles2Renderer::Redraw::Layers], 40);
    EXPECT_LE(worst, 2) << "the layers' composite differs from drawing it all";
}
