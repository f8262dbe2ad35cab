// SdlFixture.h - a fresh stage and image cache over a temporary folder, and PNG files made with
// SDL_image from a colour function.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Geometry.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"

namespace sdl_test {

// Writes a w x h PNG whose pixel (x, y) (origin top left) is colour(x, y).
inline void writePng(const std::filesystem::path& path, int w, int h,
                     const std::function<engine::Color4B(int, int)>& colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            engine::Color4B c = colour(x, y);
            auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
            reinterpret_cast<uint32_t*>(row)[x] = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
        }
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
}

inline bool near(engine::Color4B a, engine::Color4B b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string str(engine::Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

class SdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<engine::Context>(engine::ContextDef{.designSize = {768, 1024}, .title = "sdl test"});
        engine::logger().setQuiet(true);
        dir = std::filesystem::temp_directory_path() /
              ("veltroma-sdl-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        engine::images().setSearchPaths({dir.string()});
    }
    void TearDown() override {
        context.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // An image in the cache, written first: quadrants red (top left), green (top right),
    // blue (bottom left) and white (bottom right), fully opaque.
    const engine::Image* quadrants(const std::string& name, int w, int h) {
        writePng(dir / name, w, h, [&](int x, int y) {
            bool right = x >= w / 2, bottom = y >= h / 2;
            if (!bottom) return right ? engine::Color4B{0, 255, 0, 255} : engine::Color4B{255, 0, 0, 255};
            return right ? engine::Color4B{255, 255, 255, 255} : engine::Color4B{0, 0, 255, 255};
        });
        return engine::images().get(name);
    }
    const engine::Image* solid(const std::string& name, int w, int h, engine::Color4B c) {
        writePng(dir / name, w, h, [&](int, int) { return c; });
        return engine::images().get(name);
    }

    std::unique_ptr<engine::Context> context;
    std::filesystem::path dir;
};

}  // namespace sdl_test
