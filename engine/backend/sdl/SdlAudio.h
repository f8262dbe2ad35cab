// SdlAudio.h - the SDL_mixer audio backend.
//
// SDL_mixer is loaded when the first backend is made (MixerLibrary.h), not when the program starts.
//
// Effects: one Mix_Chunk per file, loaded on first use and kept; each effect plays on a mixer
// channel of its own (32 to start with, more are allocated when all are busy). An effect's id
// names one start of one effect: a channel that is reused for a later effect gets a new id, so a
// stale id never stops or reports another sound. Gain is the channel's volume, times the effects
// volume; pan is SDL_mixer's panning effect on the channel. Pitch is not supported (1.0 only; any
// other value plays at 1.0 with one warning). A paused effect keeps its channel until it is resumed
// or stopped.
// Music: one Mix_Music at a time, looping or once, with its own volume, pause and resume.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

struct MixerLibrary;

class SdlAudioBackend : public AudioBackend {
public:
    // Opens the default audio device. The result is not usable (ok() false) when that fails; use
    // makeSdlAudio() (Desktop.h) to get silence instead.
    SdlAudioBackend();
    // With the given SDL_mixer functions (tests); null: the process's copy of the library, loaded now.
    explicit SdlAudioBackend(const MixerLibrary* mix);
    ~SdlAudioBackend() override;
    bool ok() const { return open_; }

    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float v) override;
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float v) override;
    bool isEffectPlaying(unsigned id) const override;

    // Inspection (tests): the mixer channel an effect id plays on (-1 when it is not playing),
    // the channels allocated, and the mixer volume (0..128) of a channel.
    int channelOf(unsigned id) const;
    // The effect is held by pauseEffect (false when it is not playing).
    bool isEffectPaused(unsigned id) const;
    int channelCount() const { return static_cast<int>(owner_.size()); }
    static int channelVolume(int channel);
    static int musicVolume();

    static constexpr int kInitialChannels = 32;
    static constexpr int kMaxChannels = 256;

private:
    Mix_Chunk* chunk(const std::string& path);
    void applyVolume(int channel);

    const MixerLibrary* mix_ = nullptr;
    bool open_ = false;
    bool subsystem_ = false;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;   // nullptr: could not be loaded
    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
    std::vector<unsigned> owner_;   // per channel: id of the effect started on it last (0: none)
    std::vector<float> gain_;       // per channel: that effect's gain
    unsigned next_ = 1;
    bool warnedPitch_ = false;
};

}  // namespace engine
