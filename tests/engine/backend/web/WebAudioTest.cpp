// The browser's sound: nothing heard before the page is unlocked and nothing lost by it, the
// music's and effects' volumes, pausing, effects that end, files still decoding or broken.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/web/WebAudio.h"

namespace {

using engine::AudioSink;
using engine::WebAudioBackend;

// Web Audio as a test sees it: files decode when the test says, the page unlocks when it says, and
// every start, stop and gain is written down.
class FakeSink : public AudioSink {
public:
    struct Playing {
        int sound;
        bool loop;
        double offset;
        float gain, rate, pan;
    };
    int load(const std::string& path) override {
        paths.push_back(path);
        return static_cast<int>(paths.size()) - 1;
    }
    double duration(int sound) const override {
        auto it = lengths.find(paths[static_cast<std::size_t>(sound)]);
        return it == lengths.end() ? kDecoding : it->second;
    }
    bool running() const override { return unlocked; }
    void start(int voice, int sound, bool loop, double offset, float gain, float rate, float pan) override {
        playing[voice] = {sound, loop, offset, gain, rate, pan};
        log.push_back("start " + std::to_string(voice) + " " + paths[static_cast<std::size_t>(sound)]);
    }
    void stop(int voice) override {
        playing.erase(voice);
        log.push_back("stop " + std::to_string(voice));
    }
    void setGain(int voice, float gain) override { playing.at(voice).gain = gain; }

    std::vector<std::string> paths;
    std::map<std::string, double> lengths;   // decoded files, seconds (kFailed: broken)
    bool unlocked = false;
    std::map<int, Playing> playing;
    std::vector<std::string> log;
};

class WebAudioTest : public ::testing::Test {
protected:
    WebAudioTest() {
        auto s = std::make_unique<FakeSink>();
        sink = s.get();
        audio = std::make_unique<WebAudioBackend>(std::move(s), [this] { return now; });
        sink->lengths = {{"music.mp3", 30.0}, {"tap.mp3", 0.2}, {"spray.mp3", 2.0}};
    }
    void wait(double seconds) {
        now += seconds;
        audio->update();
    }
    const FakeSink::Playing& playing(int voice) { return sink->playing.at(voice); }

    double now = 1000;
    FakeSink* sink = nullptr;
    std::unique_ptr<WebAudioBackend> audio;
};

TEST_F(WebAudioTest, WhatWasAskedBeforeTheFirstTouchIsHeardWhereItWouldBeByThen) {
    audio->setMusicVolume(0.1f);
    audio->playMusic("music.mp3", true);
    const unsigned tap = audio->playEffect("tap.mp3", false, 1, 0, 1);
    wait(1.5);
    const unsigned spray = audio->playEffect("spray.mp3", true, 1, 0, 0.5f);
    wait(33);   // the title screen, untouched for half a minute: nothing is heard yet
    EXPECT_TRUE(sink->playing.empty());
    EXPECT_TRUE(audio->isEffectPlaying(spray));
    EXPECT_FALSE(audio->isEffectPlaying(tap));

    sink->unlocked = true;   // the first touch
    wait(0);
    ASSERT_EQ(sink->playing.size(), 2u) << "the music and the looping spray; the tap is long over";
    EXPECT_NEAR(playing(0).offset, std::fmod(34.5, 30.0), 1e-9);   // the music where it has got to
    EXPECT_TRUE(playing(0).loop);
    EXPECT_FLOAT_EQ(playing(0).gain, 0.1f);                         // at the music volume set before
    EXPECT_NEAR(playing(int(spray)).offset, std::fmod(33.0, 2.0), 1e-9);
    EXPECT_FLOAT_EQ(playing(int(spray)).gain, 0.5f);
    EXPECT_EQ(sink->playing.count(int(tap)), 0u);
}

TEST_F(WebAudioTest, AShortEffectStillSoundingAtTheUnlockIsHeardForTheRestOfIt) {
    const unsigned tap = audio->playEffect("tap.mp3", false, 1, 0, 1);
    wait(0.05);
    sink->unlocked = true;
    wait(0.05);
    ASSERT_EQ(sink->playing.count(int(tap)), 1u);
    EXPECT_NEAR(playing(int(tap)).offset, 0.1, 1e-9);
    wait(0.2);   // over: the voice is forgotten
    EXPECT_FALSE(audio->isEffectPlaying(tap));
    EXPECT_EQ(audio->voices(), 0u);
}

TEST_F(WebAudioTest, AFileStillDecodingStartsWhenItIsReadyAndABrokenOneNever) {
    sink->unlocked = true;
    sink->lengths.erase("spray.mp3");
    const unsigned spray = audio->playEffect("spray.mp3", true, 1, 0, 1);
    const unsigned broken = audio->playEffect("broken.mp3", true, 1, 0, 1);
    sink->lengths["broken.mp3"] = AudioSink::kFailed;
    wait(0.5);
    EXPECT_TRUE(sink->playing.empty());
    EXPECT_TRUE(audio->isEffectPlaying(spray));   // as far as the game knows, it plays
    EXPECT_FALSE(audio->isEffectPlaying(broken));
    sink->lengths["spray.mp3"] = 2.0;
    wait(0.25);
    ASSERT_EQ(sink->playing.count(int(spray)), 1u);
    EXPECT_NEAR(playing(int(spray)).offset, 0.75, 1e-9);
    EXPECT_EQ(std::count(sink->paths.begin(), sink->paths.end(), "spray.mp3"), 1) << "each file is decoded once";
}

TEST_F(WebAudioTest, TheVolumesScaleWhatIsPlayingAndWhatComesLater) {
    sink->unlocked = true;
    audio->playMusic("music.mp3", true);
    const unsigned loop = audio->playEffect("spray.mp3", true, 1, 0, 0.5f);
    audio->setMusicVolume(0.1f);
    audio->setEffectsVolume(0.0f);   // sound switched off: effects still start, silently
    const unsigned tap = audio->playEffect("tap.mp3", false, 1, 0, 1);
    EXPECT_FLOAT_EQ(playing(0).gain, 0.1f);
    EXPECT_FLOAT_EQ(playing(int(loop)).gain, 0.0f);
    ASSERT_EQ(sink->playing.count(int(tap)), 1u);
    EXPECT_FLOAT_EQ(playing(int(tap)).gain, 0.0f);
    audio->setEffectsVolume(1.0f);
    EXPECT_FLOAT_EQ(playing(int(loop)).gain, 0.5f);
    EXPECT_FLOAT_EQ(playing(0).gain, 0.1f);
}

TEST_F(WebAudioTest, PausingHoldsAVoiceWhereItIsAndResumingGoesOnFromThere) {
    sink->unlocked = true;
    audio->playMusic("music.mp3", true);
    const unsigned loop = audio->playEffect("spray.mp3", true, 1, 0, 1);
    wait(10);
    audio->pauseMusic();
    audio->pauseEffect(loop);
    EXPECT_TRUE(sink->playing.empty());
    wait(100);   // in the background for a while
    audio->resumeMusic();
    audio->resumeEffect(loop);
    EXPECT_NEAR(playing(0).offset, 10.0, 1e-9);
    EXPECT_NEAR(playing(int(loop)).offset, 0.0, 1e-9);   // ten seconds of a two-second loop
    wait(5);
    audio->pauseMusic();
    audio->resumeMusic();
    EXPECT_NEAR(playing(0).offset, 15.0, 1e-9);
    // Music paused before the page is unlocked waits where it was held.
    sink->unlocked = false;
    audio->playMusic("music.mp3", true);
    wait(4);
    audio->pauseMusic();
    wait(60);
    audio->resumeMusic();
    sink->unlocked = true;
    wait(1);
    EXPECT_NEAR(playing(0).offset, 5.0, 1e-9);
}

TEST_F(WebAudioTest, StoppingAndPitch) {
    sink->unlocked = true;
    audio->playMusic("music.mp3", true);
    const unsigned a = audio->playEffect("spray.mp3", true, 1, 0, 1);
    const unsigned b = audio->playEffect("spray.mp3", false, 2.0f, -0.5f, 1);
    EXPECT_FLOAT_EQ(playing(int(b)).rate, 2.0f);
    EXPECT_FLOAT_EQ(playing(int(b)).pan, -0.5f);
    wait(1.01);   // two seconds of it at double speed
    EXPECT_FALSE(audio->isEffectPlaying(b));
    audio->stopAllEffects();
    EXPECT_FALSE(audio->isEffectPlaying(a));
    EXPECT_EQ(sink->playing.size(), 1u) << "the music goes on";
    audio->playMusic("music.mp3", false);   // another piece replaces it
    EXPECT_EQ(sink->playing.size(), 1u);
    wait(29);
    EXPECT_EQ(sink->playing.count(0), 1u);
    wait(2);   // a piece that does not loop is over at its end
    EXPECT_EQ(audio->voices(), 0u);
    audio->stopMusic();
    audio->stopEffect(12345);   // an unknown id: nothing
    audio->pauseEffect(0);
}

}  // namespace
