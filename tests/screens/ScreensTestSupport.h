// ScreensTestSupport.h - what the front-end screen tests share: a bare play field that carries a
// settings panel the way the salon steps do, a screen capturer that records what it was given, and
// small helpers for timers and fades.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/SceneSkeleton.h"
#include "engine/core/Audio.h"
#include "engine/core/DrawList.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Layer.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/Stage.h"
#include "playareas/SettingPanel.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

namespace screens_test {

// A play field with the settings panel where the salon steps put it: (−320, 450), z 100, above a
// full-screen background. It counts the touches that reach its own all-at-once listener.
class PanelField : public engine::Layer {
public:
    static engine::Scene* createScene() { return createSceneWith<PanelField>(); }
    bool init() override {
        if (!engine::Layer::init()) return false;
        addTouchListener(this);
        engine::Sprite* bg = engine::Sprite::create("PlayArea_bg.png");
        bg->setName("background");
        bg->setPosition(designPos(384, 512));
        addChild(bg);
        setting_panel = SettingPanel::create();
        setting_panel->setName("setting_panel");
        setting_panel->setPosition(designPos(-320, 450));
        addChild(setting_panel, 100);
        return true;
    }
    void onTouchesBegan(const std::vector<engine::Touch*>&, engine::Event*) override { ++began; }
    void onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) override { ++ended; }

    SettingPanel* setting_panel = nullptr;
    int began = 0;
    int ended = 0;
};

// What a screen capture was handed: the images drawn and the running scene's vertical scale at
// that moment. The capture succeeds or fails as told.
struct CaptureLog {
    bool succeed = true;
    int captures = 0;
    std::vector<std::string> images;   // file names of the image commands, in drawing order
    float sceneScaleY = -1;
    std::string path;
};

class RecordingCapturer : public engine::FrameCapturer {
public:
    explicit RecordingCapturer(std::shared_ptr<CaptureLog> log) : log_(std::move(log)) {}
    bool capture(const engine::DrawList& list, const std::string& path) override {
        ++log_->captures;
        log_->path = path;
        log_->images.clear();
        for (const auto& c : list.commands()) {
            if (c.image) log_->images.push_back(c.image->file);
        }
        engine::Scene* s = engine::stage().scenes().getRunningScene();
        log_->sceneScaleY = s ? s->getScaleY() : -1;
        return log_->succeed;
    }

private:
    std::shared_ptr<CaptureLog> log_;
};

// Installs a recording capturer for this test and returns its log.
inline std::shared_ptr<CaptureLog> recordCaptures(bool succeed = true) {
    auto log = std::make_shared<CaptureLog>();
    log->succeed = succeed;
    engine::platform().setFrameCapturer(std::make_unique<RecordingCapturer>(log));
    return log;
}

// Builds a fresh T as the running scene, at once (no fade), and runs one frame: for states that
// must hold when a scene is built (the music switch off, a banner), set after the harness started.
template <class T>
T* rebuild(GameHarness& h) {
    engine::stage().scenes().replaceScene(T::createScene());
    h.frames(1);
    return h.layerAs<T>();
}

// The duration of the fade that runs now, or -1 when none does.
inline float fadeDuration() {
    engine::TransitionFade* f = engine::stage().scenes().activeFade();
    return f ? f->duration() : -1.0f;
}

// Lets the fade that runs (or is about to) finish.
inline void settle(GameHarness& h) { ASSERT_TRUE(scenario::waitForSettled(h)); }

// Times the background music has been asked to play: once per title screen built.
inline int musicStarts(const GameHarness& h) {
    auto* null = dynamic_cast<engine::NullAudioBackend*>(&h.audio().backend());
    if (!null) return -1;
    int n = 0;
    for (const auto& c : null->calls()) n += c.rfind("playMusic", 0) == 0 && c.find("bg_sound.mp3") != std::string::npos;
    return n;
}

// What the stage did over a stretch of frames: the scenes it headed for, in order (a scene built
// again under the same name is not told apart), and the fades that began.
struct Moves {
    std::vector<std::string> scenes;
    int fadesBegun = 0;
};

inline Moves watchMoves(GameHarness& h, double seconds) {
    Moves m;
    const int n = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < n; ++i) {
        h.frames(1);
        // A fade is made at the end of a frame and first advanced in the next one.
        engine::TransitionFade* f = engine::stage().scenes().activeFade();
        if (f && f->elapsed() == 0.0f) ++m.fadesBegun;
        const std::string name = h.sceneName();
        if (m.scenes.empty() || m.scenes.back() != name) m.scenes.push_back(name);
    }
    return m;
}

// Host calls of the given method name so far.
inline std::size_t hostCalls(const GameHarness& h, const std::string& method) {
    return h.calls().count("host", method);
}

}  // namespace screens_test

namespace screens_test {

// The node's position (its parent's space) is (x, y), to a hundredth of a unit.
inline void expectAt(const engine::Node* n, float x, float y) {
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->getPosition().x, x, 0.01f) << n->getName();
    EXPECT_NEAR(n->getPosition().y, y, 0.01f) << n->getName();
}

}  // namespace screens_test
