// EngineFixture.h - a fresh stage with a plain view, stepped at 1/60 s, and tiny PNG files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/backend/headless/HeadlessDriver.h"
#include "engine/core/Context.h"
#include "engine/core/Crc32.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Stage.h"

namespace engine_test {

// The first 33 bytes of a PNG: signature and a well-formed IHDR chunk. Enough for sizes.
inline std::vector<unsigned char> pngHeader(uint32_t w, uint32_t h) {
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    auto put = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
    };
    put(w);
    put(h);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    put(engine::crc32(b.data() + 12, 17));
    return b;
}

inline void writeFile(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The design space of the engine tests (the game's, though the engine knows no game).
inline engine::ContextDef testContextDef() {
    engine::ContextDef def;
    def.designSize = {768, 1024};
    def.title = "engine test";
    return def;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::logger().setQuiet(true);
        dir = std::filesystem::temp_directory_path() /
              ("veltroma-engine-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        engine::images().setSearchPaths({dir.string()});
        image("a.png", 100, 50);
        image("b.png", 20, 30);
        image("c.png", 7, 9);
        baseline = engine::Node::liveCount();
    }
    void TearDown() override {
        context.reset();
        EXPECT_EQ(engine::Node::liveCount(), baseline) << "nodes outlived the engine context";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A new engine context in place of the case's one (same images folder).
    void freshContext() {
        context.reset();
        context = std::make_unique<engine::Context>(testContextDef());
        engine::logger().setQuiet(true);
        engine::images().setSearchPaths({dir.string()});
    }
    void image(const std::string& name, uint32_t w, uint32_t h) { writeFile(dir / name, pngHeader(w, h)); }
    void step(int n = 1) { driver.stepFrames(n); }

    // A fresh engine for every case (made before the driver, which uses its stage).
    std::unique_ptr<engine::Context> context = std::make_unique<engine::Context>(testContextDef());
    engine::HeadlessDriver driver;
    std::filesystem::path dir;
    std::size_t baseline = 0;
};

}  // namespace engine_test
