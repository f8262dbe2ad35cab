// The audio engine front: what it records, what it hands to the backend, and a new engine context's
// audio at the state of process start.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Audio.h"
#include "engine/core/Context.h"
#include "engine/core/Stage.h"

namespace {

using engine::AudioEngine;
using engine::NullAudioBackend;
using engine::Stage;

// Sets just the design size and leaves the rest of the definition at its defaults.
engine::ContextDef contextDef() {
    engine::ContextDef def;
    def.designSize = {768, 1024};
    return def;
}

// Each test has a context of its own, so ids, records and volumes start afresh. The helpers ask
// for the current engine on each call, which lets them go on working after a test has replaced the
// context or the backend.
class AudioTest : public ::testing::Test {
protected:
    std::unique_ptr<engine::Context> context = std::make_unique<engine::Context>(contextDef());
    static AudioEngine& audio() { return engine::audio(); }
    // Casting to a reference throws std::bad_cast if the backend is of another type, so a wrong
    // backend fails the test instead of giving a null pointer.
    static NullAudioBackend& null() { return dynamic_cast<NullAudioBackend&>(audio().backend()); }
};

TEST_F(AudioTest, EffectsAreRecordedWithTheFrameTheyStartedAt) {
    // Two steps before the first effect and one between the two, which gives the frames 2 and 3
    // expected below.
    engine::stage().step(1.0f / 60);
    engine::stage().step(1.0f / 60);
    unsigned a = audio().playEffect("tap button.mp3");
    engine::stage().step(1.0f / 60);
    unsigned b = audio().playEffect("spray.mp3", true);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, a);
    const auto& rec = audio().effectsStarted();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].file, "tap button.mp3");
    EXPECT_FALSE(rec[0].loop);
    EXPECT_EQ(rec[0].frame, 2u);
    EXPECT_EQ(rec[0].id, a);
    EXPECT_EQ(rec[1].file, "spray.mp3");
    EXPECT_TRUE(rec[1].loop);
    EXPECT_EQ(rec[1].frame, 3u);
}

TEST_F(AudioTest, FileNamesAreJoinedToTheSearchPathAsPlainNames) {
    // The path and the name are joined by a slash and the space in the file name stays as it is,
    // without escaping.
    audio().setSearchPath("/game/assets");
    audio().playEffect("tap button.mp3", false, 1.0f, 0.0f, 1.0f);
    audio().playBackgroundMusic("bg_sound.mp3", true);
    ASSERT_EQ(null().calls().size(), 2u);
    // The id is 1 because this is the first effect of a new context.
    EXPECT_EQ(null().calls()[0], "playEffect /game/assets/tap button.mp3 loop=0 pitch=1 pan=0 gain=1 id=1");
    EXPECT_EQ(null().calls()[1], "playMusic /game/assets/bg_sound.mp3 loop=1");
    // The records keep the name the game used.
    EXPECT_EQ(audio().effectsStarted()[0].file, "tap button.mp3");
    EXPECT_EQ(audio().musicFile(), "bg_sound.mp3");
    // An absolute path is not put behind the search path.
    EXPECT_EQ(audio().resolve("/abs/x.mp3"), "/abs/x.mp3");
}

TEST_F(AudioTest, LoopingEffectsAreListedUntilStopped) {
    unsigned spray = audio().playEffect("spray.mp3", true);
    unsigned soap = audio().playEffect("soap rub.mp3", true);
    // A one-shot is recorded as started but is not listed among the loops, hence two loops here
    // and three records at the end.
    audio().playEffect("tap button.mp3");
    ASSERT_EQ(audio().loopingEffects().size(), 2u);
    EXPECT_TRUE(audio().backend().isEffectPlaying(spray));

    audio().stopEffect(spray);
    // `auto` makes a copy, so this list is not changed by the later `stopAllEffects()`.
    auto looping = audio().loopingEffects();
    ASSERT_EQ(looping.size(), 1u);
    EXPECT_EQ(looping[0].id, soap);
    EXPECT_FALSE(audio().backend().isEffectPlaying(spray));

    audio().stopAllEffects();
    EXPECT_TRUE(audio().loopingEffects().empty());
    EXPECT_FALSE(audio().backend().isEffectPlaying(soap));
    EXPECT_EQ(audio().effectsStarted().size(), 3u);   // the history stays
}

TEST_F(AudioTest, LoopingEffectsPauseAndResumeTogetherAndOneShotsAreLeftAlone) {
    const unsigned once = audio().playEffect("tap button.mp3");
    const unsigned spray = audio().playEffect("spray.mp3", true);
    const unsigned rub = audio().playEffect("soap rub.mp3", true);
    // Stopped before the pause, so the pause has to pass it over.
    audio().stopEffect(rub);
    audio().pauseLoopingEffects();
    EXPECT_TRUE(audio().loopingEffectsPaused());
    EXPECT_TRUE(null().isEffectPaused(spray));
    EXPECT_FALSE(null().isEffectPaused(rub)) << "stopped before: nothing to hold";
    const std::vector<std::string>& calls = null().calls();
    // The backend's call log is searched, because the one-shot must not even be sent a pause.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pauseEffect " + std::to_string(once)), 0);
    // A loop started while they are held starts held.
    const unsigned late = audio().playEffect("spray.mp3", true);
    EXPECT_TRUE(null().isEffectPaused(late));
    audio().resumeLoopingEffects();
    EXPECT_FALSE(audio().loopingEffectsPaused());
    EXPECT_FALSE(null().isEffectPaused(spray));
    EXPECT_FALSE(null().isEffectPaused(late));
    EXPECT_TRUE(null().isEffectPlaying(spray));
    // `spray` and `late` are left: `rub` was stopped and `once` does not loop.
    EXPECT_EQ(audio().loopingEffects().size(), 2u);
}

TEST_F(AudioTest, MusicStateFollowsPlayPauseResumeAndStop) {
    audio().pauseBackgroundMusic();
    EXPECT_FALSE(audio().musicPaused());   // nothing playing: nothing paused

    audio().playBackgroundMusic("bg_sound.mp3", true);
    EXPECT_TRUE(audio().musicPlaying());
    EXPECT_TRUE(audio().musicLoop());
    audio().pauseBackgroundMusic();
    EXPECT_TRUE(audio().musicPaused());
    // The front and the backend each keep a music state of their own, and the two must agree.
    EXPECT_TRUE(null().musicPaused());
    audio().resumeBackgroundMusic();
    EXPECT_FALSE(audio().musicPaused());
    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().musicPlaying());
    EXPECT_FALSE(null().musicPlaying());
}

TEST_F(AudioTest, VolumesAreClampedAndEffectsStillStartAtVolumeZero) {
    audio().setBackgroundMusicVolume(0.1f);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(null().musicVolume(), 0.1f);
    // Volumes are held within 0 to 1: -3 becomes 0 here, and 7 becomes 1 below.
    audio().setEffectsVolume(-3);
    EXPECT_EQ(audio().getEffectsVolume(), 0.0f);
    audio().setBackgroundMusicVolume(7);
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 1.0f);

    // Volume zero mutes but does not suppress: the effect still gets an id other than 0 and a
    // record, so code that keeps the id works the same with the sound off.
    EXPECT_NE(audio().playEffect("tap button.mp3"), 0u);
    EXPECT_EQ(audio().effectsStarted().size(), 1u);
}

TEST_F(AudioTest, ANewBackendGetsTheVolumesInForce) {
    audio().setBackgroundMusicVolume(0.0f);
    // The music volume was set on the old backend, so the engine has to pass it on to the new one.
    // The effects volume was not touched and arrives as its default, 1.
    audio().setBackend(std::make_unique<NullAudioBackend>());
    EXPECT_EQ(null().musicVolume(), 0.0f);
    EXPECT_EQ(null().effectsVolume(), 1.0f);
    audio().setBackend(nullptr);   // back to a null backend, never to none
    EXPECT_EQ(null().musicVolume(), 0.0f);
}

TEST_F(AudioTest, ANewContextStartsAtTheStateOfProcessStart) {
    // Each setting changed here is checked after the restart, so that anything carried over from
    // the old context would show.
    audio().setSearchPath("/x");
    audio().setBackgroundMusicVolume(0.1f);
    audio().setEffectsVolume(0.0f);
    audio().playBackgroundMusic("bg_sound.mp3", true);
    audio().playEffect("spray.mp3", true);
    // The old context is destroyed before the new one is built. Assigning straight away would
    // construct the second while the first was still alive.
    context.reset();
    context = std::make_unique<engine::Context>(contextDef());
    EXPECT_EQ(audio().getBackgroundMusicVolume(), 1.0f);
    EXPECT_EQ(audio().getEffectsVolume(), 1.0f);
    EXPECT_FALSE(audio().musicPlaying());
    EXPECT_EQ(audio().musicFile(), "");
    EXPECT_TRUE(audio().effectsStarted().empty());
    EXPECT_TRUE(audio().loopingEffects().empty());
    EXPECT_TRUE(null().calls().empty());
    // With the search path gone, the name comes back unchanged.
    EXPECT_EQ(audio().resolve("a.mp3"), "a.mp3");
}

TEST_F(AudioTest, TheRecordsAreCappedAndKeepTheNewest) {
    // Together with the last one this starts kMaxRecords + 6 effects, so at least six of the
    // oldest records have to go. The size is checked as an upper limit, which leaves the engine
    // free to drop several at a time.
    for (std::size_t i = 0; i < AudioEngine::kMaxRecords + 5; ++i) audio().playEffect("tap button.mp3");
    audio().playEffect("last.mp3");
    const auto& rec = audio().effectsStarted();
    EXPECT_LE(rec.size(), AudioEngine::kMaxRecords);
    EXPECT_EQ(rec.back().file, "last.mp3");
}

}  // namespace
