// engine_step - one headless stage step with 10,000 sprites, each running a repeat-forever
// sequence of two moves. Goal: under 1 ms a step on one core (Release build).
#include <benchmark/benchmark.h>

#include "engine/backend/headless/HeadlessDriver.h"
#include "engine/core/Actions.h"
#include "engine/core/Context.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"

using namespace engine;

namespace {

void buildScene(int sprites) {
    Stage& stage = engine::stage();
    engine::images().addVirtual("bench_sprite.png", 32, 32);
    Scene* scene = Scene::create();
    for (int i = 0; i < sprites; ++i) {
        Sprite* s = Sprite::create("bench_sprite.png");
        s->setPosition(static_cast<float>(i % 96) * 8.0f, static_cast<float>(i / 96) * 10.0f);
        s->runAction(RepeatForever::create(
            Sequence::create({MoveBy::create(0.5f, {10, 0}), MoveBy::create(0.5f, {-10, 0})})));
        scene->addChild(s);
    }
    stage.scenes().runWithScene(scene);
}

void BM_EngineStep(benchmark::State& state) {
    const int sprites = static_cast<int>(state.range(0));
    Context context({.designSize = {768, 1024}, .title = "engine_step"});
    HeadlessDriver driver;
    buildScene(sprites);
    driver.stepFrames(2);   // settle: the pool is drained, sorted children cached
    for (auto _ : state) {
        engine::stage().step(HeadlessDriver::kStep);
        benchmark::DoNotOptimize(engine::stage().drawList().size());
    }
    state.counters["draws"] = static_cast<double>(engine::stage().drawList().size());
    state.counters["sprites"] = sprites;
}

}  // namespace

BENCHMARK(BM_EngineStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
