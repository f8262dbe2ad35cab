// SDL_mixer backend on SDL's dummy audio driver: ids, channels, volumes, music state, silence
// without a device.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <SDL_mixer.h>

#include "SdlFixture.h"
#include "engine/backend/sdl/DeferredAudio.h"
#include "engine/backend/sdl/Desktop.h"
#include "engine/backend/sdl/SdlAudio.h"

using namespace engine;

namespace {

// A mono 16-bit WAV of `seconds` of a quiet square wave.
void writeWav(const std::filesystem::path& path, double seconds) {
    // The RIFF size counts everything after its own first 8 bytes: 36 header bytes plus the data.
    // For 0.05 s, 22050 * 0.05 is cut to 1102 samples, so the data is 2204 bytes and the RIFF size
    // 2240.
    const int rate = 22050;
    const uint32_t samples = static_cast<uint32_t>(rate * seconds);
    std::ofstream f(path, std::ios::binary);
    // Both helpers write the value's bytes as they lie in memory, so the file is a valid WAV on
    // little-endian machines, the byte order the format uses.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    // The format chunk has 16 bytes: PCM, one channel, sample rate, bytes per second (rate * 2),
    // bytes per frame (2), bits per sample (16). These must agree with the samples written below.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(samples * 2);
    // The sign flips every 50 samples, so a full wave takes 100 samples, about 220 Hz. The cast
    // keeps the two's complement bits of -2000, which a reader takes back as a signed sample.
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 50) % 2 ? 2000 : -2000));
}

// Polls every 5 ms and returns as soon as the condition holds, so a generous limit costs time only
// when the test is about to fail.
template <class F>
bool waitFor(F condition, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, for a condition that came true during the final sleep.
    return condition();
}

// Gives the tests one sound short enough to end while they wait and one long enough to be still
// playing when they check it.
class AudioTest : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        // SDL reads this variable when it opens audio, so it has to be set before a test builds
        // its backend.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        writeWav(dir / "short.wav", 0.05);
        writeWav(dir / "long.wav", 2.0);
        shortFx = (dir / "short.wav").string();
        longFx = (dir / "long.wav").string();
    }
    void TearDown() override {
        // The environment belongs to the whole process: without this, the dummy driver, or the bad
        // name some tests set, would carry over into later tests.
        unsetenv("SDL_AUDIODRIVER");
        SdlTest::TearDown();
    }
    std::string shortFx, longFx;
};

}  // namespace

TEST_F(AudioTest, NoAudioDeviceMeansSilenceWithAWarning) {
    // Overrides the dummy driver from SetUp with a name SDL cannot find, so opening the device
    // fails.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::unique_ptr<AudioBackend> audio = makeSdlAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(dynamic_cast<SdlAudioBackend*>(audio.get()), nullptr) << "a silent backend instead";
    EXPECT_EQ(engine::logger().warningCount(), 1u);
    EXPECT_NE(engine::logger().lastWarning().find("without sound"), std::string::npos) << engine::logger().lastWarning();
    // These calls have no expectations of their own: the silent backend only has to accept them,
    // with whatever id its playEffect returns.
    audio->playMusic(longFx, true);
    audio->setMusicVolume(0.1f);
    audio->stopEffect(audio->playEffect(shortFx, false, 1, 0, 1));
    audio->stopAllEffects();
}

TEST_F(AudioTest, EffectIdsNameOneStartAndGoStaleWhenItEnds) {
    SdlAudioBackend audio;
    ASSERT_TRUE(audio.ok());
    unsigned once = audio.playEffect(shortFx, false, 1, 0, 1);
    ASSERT_GT(once, 0u);
    // Remembered while the effect is live, to show below that the same channel is used again under
    // another id.
    const int channel = audio.channelOf(once);
    ASSERT_GE(channel, 0);
    ASSERT_TRUE(waitFor([&] { return !audio.isEffectPlaying(once); }, 30.0)) << "a one-shot effect ends by itself";

    // The next effect gets the freed channel, and a new id: the old id must not reach it.
    unsigned loop = audio.playEffect(longFx, true, 1, 0, 1);
    ASSERT_GT(loop, 0u);
    EXPECT_NE(loop, once);
    EXPECT_EQ(audio.channelOf(loop), channel);
    // The stale id's old channel now plays the loop, so a backend that went from id to channel
    // without checking who holds it would stop the wrong sound.
    audio.stopEffect(once);
    EXPECT_TRUE(audio.isEffectPlaying(loop)) << "a stale id stopped another sound";
    EXPECT_FALSE(audio.isEffectPlaying(once));

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(audio.isEffectPlaying(loop)) << "a looping effect plays until stopped";
    audio.stopEffect(loop);
    EXPECT_FALSE(audio.isEffectPlaying(loop));
    // playEffect returns 0 when nothing started, so callers may pass 0 on and it must never match
    // an effect.
    EXPECT_FALSE(audio.isEffectPlaying(0));
}

// The last argument of playEffect is the gain, and 128 is full channel volume. Gain 0.5 gives 64,
// and with effects volume 0.5 it gives 0.5 * 0.5 * 128 = 32. The fourth argument differs between
// the two effects and leaves this number alone.
TEST_F(AudioTest, GainTimesEffectsVolumeIsTheChannelVolume) {
    SdlAudioBackend audio;
    ASSERT_TRUE(audio.ok());
    unsigned half = audio.playEffect(longFx, true, 1, -0.5f, 0.5f);
    unsigned full = audio.playEffect(longFx, true, 1, 1.0f, 1.0f);
    EXPECT_EQ(SdlAudioBackend::channelVolume(audio.channelOf(half)), 64);
    EXPECT_EQ(SdlAudioBackend::channelVolume(audio.channelOf(full)), 128);
    // A new effects volume must reach channels that are already playing, not just later starts.
    audio.setEffectsVolume(0.5f);
    EXPECT_EQ(SdlAudioBackend::channelVolume(audio.channelOf(half)), 32);
    EXPECT_EQ(SdlAudioBackend::channelVolume(audio.channelOf(full)), 64);
    audio.setEffectsVolume(0.0f);
    unsigned muted = audio.playEffect(longFx, false, 1, 0, 1);
    ASSERT_GT(muted, 0u) << "effects still start with the sound off";
    EXPECT_TRUE(audio.isEffectPlaying(muted));
    EXPECT_EQ(SdlAudioBackend::channelVolume(audio.channelOf(muted)), 0);
    // Going from 0 back to 128 works only if the gain is kept apart from the product, since a
    // stored 0 could not be scaled up again.
    audio.setEffectsVolume(1.0f);
    EXPECT_EQ(SdlAudioBackend::channelVolume(audio.channelOf(muted)), 128);
}

TEST_F(AudioTest, MoreEffectsThanChannelsGetMoreChannelsAndStopAllStopsThem) {
    SdlAudioBackend audio;
    ASSERT_TRUE(audio.ok());
    std::vector<unsigned> ids;
    // All of these loop, so none ends and frees a channel: the last 8 fit only if the backend adds
    // channels. Each id is checked afterwards to show that no earlier effect was cut off to make
    // room.
    for (int i = 0; i < SdlAudioBackend::kInitialChannels + 8; ++i) ids.push_back(audio.playEffect(longFx, true, 1, 0, 1));
    EXPECT_GT(audio.channelCount(), SdlAudioBackend::kInitialChannels);
    for (unsigned id : ids) EXPECT_TRUE(audio.isEffectPlaying(id)) << id;
    audio.stopAllEffects();
    for (unsigned id : ids) EXPECT_FALSE(audio.isEffectPlaying(id)) << id;
}

TEST_F(AudioTest, APausedEffectHoldsItsChannelUntilResumedOrStopped) {
    SdlAudioBackend audio;
    ASSERT_TRUE(audio.ok());
    const unsigned loop = audio.playEffect(longFx, true, 1, 0, 1);
    const int channel = audio.channelOf(loop);
    ASSERT_GE(channel, 0);
    audio.pauseEffect(loop);
    EXPECT_TRUE(audio.isEffectPaused(loop));
    // A paused effect counts as playing, so callers need isEffectPaused to tell the two states
    // apart.
    EXPECT_TRUE(audio.isEffectPlaying(loop)) << "held, not ended";
    // Every other channel busy or not: a new effect never takes the paused one's channel.
    for (int i = 0; i < SdlAudioBackend::kInitialChannels; ++i)
        EXPECT_NE(audio.channelOf(audio.playEffect(shortFx, false, 1, 0, 1)), channel);
    audio.resumeEffect(loop);
    EXPECT_FALSE(audio.isEffectPaused(loop));
    EXPECT_EQ(audio.channelOf(loop), channel);
    // Stopping from the paused state must clear both flags, or the id would look held forever.
    audio.pauseEffect(loop);
    audio.stopEffect(loop);
    EXPECT_FALSE(audio.isEffectPlaying(loop));
    EXPECT_FALSE(audio.isEffectPaused(loop));
    audio.pauseEffect(loop);    // stale ids do nothing
    audio.resumeEffect(12345);
}

TEST_F(AudioTest, MissingFileStartsNothing) {
    SdlAudioBackend audio;
    ASSERT_TRUE(audio.ok());
    EXPECT_EQ(audio.playEffect((dir / "nope.mp3").string(), false, 1, 0, 1), 0u);
    // The second try must fail the same way but stay quiet, so a game that repeats a missing sound
    // does not fill the log.
    EXPECT_EQ(audio.playEffect((dir / "nope.mp3").string(), false, 1, 0, 1), 0u);
    EXPECT_EQ(engine::logger().warningCount(), 1u) << "one warning per file";
    audio.playMusic((dir / "nope.mp3").string(), true);
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(AudioTest, MusicLoopsPausesResumesAndKeepsItsVolume) {
    SdlAudioBackend audio;
    ASSERT_TRUE(audio.ok());
    audio.setMusicVolume(0.1f);
    audio.playMusic(shortFx, true);
    // 0.1 * 128 is 12.8, so the volume is rounded to 13, not cut to 12. It was set before the tune
    // started and must still apply to it.
    EXPECT_EQ(SdlAudioBackend::musicVolume(), 13);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(Mix_PlayingMusic()) << "a looping 0.05 s tune is still on after 0.2 s";
    audio.pauseMusic();
    EXPECT_TRUE(Mix_PausedMusic());
    audio.resumeMusic();
    EXPECT_FALSE(Mix_PausedMusic());
    audio.setMusicVolume(0.0f);
    EXPECT_EQ(SdlAudioBackend::musicVolume(), 0);
    EXPECT_TRUE(Mix_PlayingMusic()) << "volume 0 does not stop the music";
    audio.stopMusic();
    EXPECT_FALSE(Mix_PlayingMusic());

    audio.playMusic(shortFx, false);
    // The same file that outlasted 0.2 s when looping must now end by itself, which shows that the
    // loop flag is obeyed both ways.
    EXPECT_TRUE(waitFor([] { return !Mix_PlayingMusic(); }, 30.0)) << "music played once ends";
}

// The window opens the device after its first frame: what the game asked before reaches it.
TEST_F(AudioTest, WhatWasAskedBeforeTheDeviceOpenedIsHandedToIt) {
    DeferredAudioBackend audio;
    audio.setMusicVolume(0.25f);
    audio.setEffectsVolume(0.5f);
    // This file is never written, so music can play after open() only if the later request took
    // its place.
    audio.playMusic(dir.string() + "/first.wav", true);   // replaced by the next tune
    audio.playMusic(longFx, true);
    audio.pauseMusic();
    // Four fates for effects asked for early: a one-shot, a loop, a paused loop and a stopped
    // loop. Only the second and third should reach the device.
    const unsigned once = audio.playEffect(shortFx, false, 1, 0, 1);
    const unsigned loop = audio.playEffect(longFx, true, 1, 0, 0.5f);
    const unsigned held = audio.playEffect(longFx, true, 1, 0, 1);
    const unsigned gone = audio.playEffect(longFx, true, 1, 0, 1);
    audio.pauseEffect(held);
    audio.stopEffect(gone);
    EXPECT_TRUE(audio.isEffectPlaying(loop));
    EXPECT_TRUE(audio.isEffectPlaying(held));
    EXPECT_FALSE(audio.isEffectPlaying(gone));
    EXPECT_FALSE(audio.isEffectPlaying(once)) << "one-shot effects before the device are dropped";
    // Dropping the one-shot is normal behaviour and logs nothing.
    EXPECT_EQ(engine::logger().warningCount(), 0u);

    // Hands the new backend over for good. Pending music, volumes, loops and pauses are replayed
    // into it here, so the checks below need no further calls.
    audio.open(makeSdlAudio());
    // makeSdlAudio can also give a silent backend, and the cast makes the test stop here in that
    // case.
    auto* sdl = dynamic_cast<SdlAudioBackend*>(audio.real());
    ASSERT_NE(sdl, nullptr) << engine::logger().lastWarning();
    EXPECT_TRUE(Mix_PlayingMusic());
    EXPECT_TRUE(Mix_PausedMusic()) << "paused before the device opened, paused after";
    EXPECT_EQ(SdlAudioBackend::musicVolume(), 32);
    // With -1 SDL_mixer counts all channels, paused ones included, so the held loop is one of the
    // two.
    EXPECT_EQ(Mix_Playing(-1), 2) << "the two looping effects, nothing else";
    EXPECT_TRUE(audio.isEffectPlaying(loop));
    // The caller keeps its early id, and realId turns it into the one the SDL backend knows, which
    // channelOf needs. The volume is 0.5 * 0.5 * 128 = 32.
    EXPECT_EQ(SdlAudioBackend::channelVolume(sdl->channelOf(audio.realId(loop))), 32) << "gain times effects volume";
    EXPECT_TRUE(sdl->isEffectPaused(audio.realId(held)));
    EXPECT_FALSE(sdl->isEffectPaused(audio.realId(loop)));
    EXPECT_FALSE(audio.isEffectPlaying(gone));

    // From now on calls go through; ids from before and after never name each other's effect.
    audio.resumeMusic();
    EXPECT_FALSE(Mix_PausedMusic());
    audio.resumeEffect(held);
    EXPECT_FALSE(sdl->isEffectPaused(audio.realId(held)));
    const unsigned after = audio.playEffect(longFx, true, 1, 0, 1);
    ASSERT_GT(after, 0u);
    // Ids of dropped and stopped effects count too: a game may still hold them, and stopping one
    // must not hit a newer sound, as the next two calls check.
    for (unsigned before : {once, loop, held, gone}) EXPECT_NE(after, before);
    audio.stopEffect(gone);
    audio.stopEffect(once);
    EXPECT_TRUE(audio.isEffectPlaying(after));
    audio.stopEffect(loop);
    EXPECT_FALSE(audio.isEffectPlaying(loop));
    EXPECT_TRUE(audio.isEffectPlaying(held));
    EXPECT_TRUE(audio.isEffectPlaying(after));
    audio.setEffectsVolume(1.0f);
    // Gain 1 at the new volume 1 gives 128, where the old volume 0.5 would have given 64.
    EXPECT_EQ(SdlAudioBackend::channelVolume(sdl->channelOf(audio.realId(after))), 128);
    audio.stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);
    audio.stopMusic();
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(AudioTest, NoDeviceAfterTheFirstFrameMeansSilence) {
    DeferredAudioBackend audio;
    audio.playMusic(longFx, true);
    const unsigned loop = audio.playEffect(longFx, true, 1, 0, 1);
    // Set only after the requests are made, because the driver is chosen when makeSdlAudio runs.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    audio.open(makeSdlAudio());
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(audio.real()), nullptr);
    EXPECT_EQ(engine::logger().warningCount(), 1u);
    // Game code that asks about its loop gets the same answer with or without a device, until it
    // stops the loop.
    EXPECT_TRUE(audio.isEffectPlaying(loop)) << "the silent backend keeps the loop going";
    audio.stopEffect(loop);
    EXPECT_FALSE(audio.isEffectPlaying(loop));
    audio.stopMusic();
}

// The game's own sounds are MP3: both effects and music must decode them.
TEST_F(AudioTest, BuiltMp3SoundsPlay) {
    std::string mp3;
    // With an error code, a missing directory gives an empty iteration instead of an exception, so
    // the test goes on to the skip below.
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(VELTROMA_TEST_ASSETS, ec))
        if (e.path().extension() == ".mp3") {
            mp3 = e.path().string();
            break;
        }
    if (mp3.empty()) GTEST_SKIP() << "no built MP3 assets in " << VELTROMA_TEST_ASSETS;
    SdlAudioBackend audio;
    ASSERT_TRUE(audio.ok());
    // The same file is played as an effect and then as music, so a failure shows which of the two
    // cannot decode MP3.
    unsigned id = audio.playEffect(mp3, true, 1, 0, 1);
    EXPECT_GT(id, 0u) << engine::logger().lastWarning();
    audio.playMusic(mp3, true);
    EXPECT_TRUE(Mix_PlayingMusic()) << engine::logger().lastWarning();
}
