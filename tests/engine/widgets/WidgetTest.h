// WidgetTest.h - a small fixture for the widget tests: a fresh stage running one scene, images that
// exist only in the cache (so sizes are known without files), touches in design coordinates, and
// a scene-level all-at-once listener that records what reaches the scene.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Audio.h"
#include "engine/core/Context.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Events.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"

namespace widgets_test {

using namespace engine;

class StageTest : public ::testing::Test {
protected:
    // A fresh engine for every case: the design space of the game, seed 1234.
    static ContextDef contextDef() {
        ContextDef def;
        def.designSize = {768, 1024};
        def.seed = 1234;
        return def;
    }
    void SetUp() override {
        engine::logger().setQuiet(true);
        scene = Scene::create();
        engine::stage().scenes().runWithScene(scene);
        step();
    }
    void TearDown() override { context.reset(); }

    // Registers an image of that size under the name (no file behind it).
    static void image(const std::string& name, int w, int h) { engine::images().addVirtual(name, w, h); }

    static void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine::stage().step(1.0f / 60.0f);
    }
    static void seconds(double s) { step(static_cast<int>(s * 60.0 + 0.5)); }

    // One touch event with touch id 0 at a design point, delivered by the next frame.
    static void touch(TouchPhase phase, Vec2 p, int id = 0) {
        engine::stage().input().queueTouches(phase, {{id, engine::stage().convertToView(p)}});
        step();
    }
    static void tap(Vec2 p) {
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Ended, p);
    }

    // Records the touches that reach the scene's own (all-at-once) listener, as "began@x,y".
    void listenOnScene() {
        auto* l = EventListenerTouchAllAtOnce::create();
        auto rec = [this](const char* what) {
            return [this, what](const std::vector<Touch*>& ts, Event*) {
                for (Touch* t : ts) {
                    Vec2 p = t->getLocation();
                    sceneSaw.push_back(std::string(what) + "@" + std::to_string(static_cast<int>(p.x)) + "," +
                                       std::to_string(static_cast<int>(p.y)));
                }
            };
        };
        l->onTouchesBegan = rec("began");
        l->onTouchesMoved = rec("moved");
        l->onTouchesEnded = rec("ended");
        l->onTouchesCancelled = rec("cancelled");
        engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(l, scene);
    }

    std::unique_ptr<Context> context = std::make_unique<Context>(contextDef());
    Scene* scene = nullptr;
    std::vector<std::string> sceneSaw;
};

}  // namespace widgets_test
