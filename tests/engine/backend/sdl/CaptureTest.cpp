// Screen capture: the frame after the request is written as PNG, and the callback hears of it.
#include <fstream>

#include "SdlFixture.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/backend/sdl/SoftwareFrame.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "support/FullDisk.h"

using namespace engine;
using sdl_test::str;

namespace {

class CaptureTest : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        engine::platform().setFrameCapturer(makeSoftwareCapturer());
        engine::stage().setWritablePath(dir.string());
        quadrants("q.png", 64, 32);
        Scene* scene = Scene::create();
        Sprite* s = Sprite::create("q.png");
        s->setPosition(300, 700);
        s->setRotation(20);
        s->setScale(3);
        s->setColor({255, 200, 100});
        scene->addChild(s);
        engine::stage().scenes().runWithScene(scene);
    }
    void TearDown() override {
        engine::platform().setFrameCapturer(nullptr);
        SdlTest::TearDown();
    }

    // Number of pixels of the PNG at `path` that differ from the frame; -1 when it cannot be read.
    static long differences(const std::string& path, const SoftwareFrame& frame) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return -1;
        SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!png) return -1;
        long diff = 0;
        if (png->w != frame.width() || png->h != frame.height()) diff = -2;
        for (int y = 0; diff >= 0 && y < png->h; ++y)
            for (int x = 0; x < png->w; ++x) {
                uint32_t v = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(png->pixels) + y * png->pitch)[x];
                Color4B c;
                SDL_GetRGBA(v, png->format, &c.r, &c.g, &c.b, &c.a);
                if (!(c == frame.pixel(x, y))) ++diff;
            }
        SDL_FreeSurface(png);
        return diff;
    }
};

}  // namespace

TEST_F(CaptureTest, CaptureWritesTheNextFrameAsPngAndCallsBackWithTheFullPath) {
    int calls = 0;
    bool ok = false;
    std::string got;
    engine::stage().captureScreen(
        [&](bool succeeded, const std::string& path) {
            ++calls;
            ok = succeeded;
            got = path;
        },
        "Saved_Image.png");
    EXPECT_EQ(calls, 0) << "not before the next frame is drawn";
    engine::stage().step(1.0f / 60);
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, (dir / "Saved_Image.png").string());

    SoftwareFrame frame;
    frame.render(engine::stage().drawList());
    EXPECT_EQ(differences(got, frame), 0) << "the file holds the frame's pixels, all 768 x 1024 of them";
    // And the frame is not empty: the sprite is in it.
    EXPECT_FALSE(frame.pixel(300, 1024 - 700) == (Color4B{0, 0, 0, 255}));

    engine::stage().step(1.0f / 60);
    EXPECT_EQ(calls, 1) << "one capture, one call";
}

TEST_F(CaptureTest, UnwritablePathCallsBackWithFalse) {
    std::ofstream(dir / "plainfile") << "x";   // a file where a folder would have to be
    const std::string target = (dir / "plainfile" / "Saved_Image.png").string();
    int calls = 0;
    bool ok = true;
    std::string got;
    engine::stage().captureScreen(
        [&](bool succeeded, const std::string& path) {
            ++calls;
            ok = succeeded;
            got = path;
        },
        target);
    engine::stage().step(1.0f / 60);
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, target);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_GE(engine::logger().warningCount(), 1u);
}

TEST_F(CaptureTest, RenderToPngNeedsNoStageAndReportsFailure) {
    engine::stage().step(1.0f / 60);
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(renderToPng(engine::stage().drawList(), path));
    SoftwareFrame frame;
    frame.render(engine::stage().drawList());
    EXPECT_EQ(differences(path, frame), 0);
    EXPECT_FALSE(renderToPng(engine::stage().drawList(), (dir / "missing" / "shot.png").string()));
}

// A picture that cannot be written whole is a failed capture, never a saved one: a device that is
// full, and a file that the disk cannot hold (which is not left behind, empty or cut short).
TEST_F(CaptureTest, APictureTheDiskCannotHoldIsAFailedCapture) {
    engine::stage().step(1.0f / 60);
    const DrawList& list = engine::stage().drawList();
    EXPECT_FALSE(renderToPng(list, "/dev/full"));

    const std::string path = (dir / "Saved_Image.png").string();
    bool ok = true;
    {
        FullDisk disk(4096);
        if (!disk.ok()) GTEST_SKIP() << "the file-size limit cannot be set here";
        EXPECT_FALSE(renderToPng(list, path));
        engine::stage().captureScreen([&](bool succeeded, const std::string&) { ok = succeeded; }, "Saved_Image.png");
        engine::stage().step(1.0f / 60);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a cut-short picture is left behind";
    // With room on the disk again the same capture works.
    engine::stage().captureScreen([&](bool succeeded, const std::string&) { ok = succeeded; }, "Saved_Image.png");
    engine::stage().step(1.0f / 60);
    EXPECT_TRUE(ok);
    SoftwareFrame frame;
    frame.render(engine::stage().drawList());
    EXPECT_EQ(differences(path, frame), 0);
}
