// Audio.h - background music and sound effects.
//
// AudioEngine is what the game calls; it keeps the state (music file, volumes, effects started) and
// forwards to an AudioBackend: SDL_mixer on the desktop, NullAudioBackend headless. Volumes scale
// playback only: music keeps playing at volume 0, effects are still started at volume 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Context.h"

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float v) = 0;                // 0..1
    // Returns an id > 0 for the playing effect (0 when it could not start).
    virtual unsigned playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    // Holds a playing effect where it is, and lets it go on from there (an unknown id: nothing).
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float v) = 0;              // 0..1
    // True while the effect is still sounding (a looping one until stopped).
    virtual bool isEffectPlaying(unsigned id) const = 0;
};

// Plays nothing; every effect "plays" until stopped (looping) or for no time at all (one-shot).
// It records every call it gets, in order, and the state those calls leave, for tests.
class NullAudioBackend : public AudioBackend {
public:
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
    // A looping effect that is held by pauseEffect.
    bool isEffectPaused(unsigned id) const;

    // One line per call, oldest first (capped at kMaxCalls), e.g.
    //   "playMusic <path> loop=1", "pauseMusic", "setMusicVolume 0.1",
    //   "playEffect <path> loop=0 pitch=1 pan=0 gain=1 id=3", "stopEffect 3", "pauseEffect 3",
    //   "resumeEffect 3", "stopAllEffects".
    const std::vector<std::string>& calls() const { return calls_; }
    const std::string& musicPath() const { return musicPath_; }   // as handed over (resolved)
    bool musicPlaying() const { return musicPlaying_; }
    bool musicPaused() const { return musicPaused_; }
    float musicVolume() const { return musicVolume_; }
    float effectsVolume() const { return effectsVolume_; }
    static constexpr std::size_t kMaxCalls = 4000;

private:
    void record(std::string line);
    unsigned next_ = 1;
    std::vector<unsigned> looping_;
    std::vector<unsigned> paused_;
    std::vector<std::string> calls_;
    std::string musicPath_;
    bool musicPlaying_ = false, musicPaused_ = false;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
};

class AudioEngine {
public:
    AudioEngine();
    // Installs the backend (the engine owns it). Null backend until one is set.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // Sound file names are resolved against this folder (the assets folder). A name is only ever a
    // file name: it is joined to the folder and handed to the backend, never to a shell.
    void setSearchPath(std::string dir) { dir_ = std::move(dir); }
    const std::string& searchPath() const { return dir_; }
    // The path handed to the backend for a file name.
    std::string resolve(const std::string& file) const;

    void playBackgroundMusic(const std::string& file, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void setBackgroundMusicVolume(float v);
    float getBackgroundMusicVolume() const { return musicVolume_; }

    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    // Looping effects hold where they are and go on from there, e.g. while the app is in the
    // background. A looping effect started while they are held starts held. One-shot effects are
    // short and left to end.
    void pauseLoopingEffects();
    void resumeLoopingEffects();
    bool loopingEffectsPaused() const { return loopsPaused_; }
    void setEffectsVolume(float v);
    float getEffectsVolume() const { return effectsVolume_; }

    // ---- state, for the state dump and tests
    struct EffectRecord {
        std::string file;
        bool loop;
        uint64_t frame;     // stage frame at which it was started
        unsigned id;
    };
    const std::string& musicFile() const { return musicFile_; }
    bool musicLoop() const { return musicLoop_; }
    bool musicPaused() const { return musicPaused_; }
    bool musicPlaying() const { return musicPlaying_; }
    // Every effect started so far, oldest first (capped at kMaxRecords).
    const std::vector<EffectRecord>& effectsStarted() const { return effects_; }
    // Looping effects started and not stopped.
    std::vector<EffectRecord> loopingEffects() const;
    void resetRecords() { effects_.clear(); }

    static constexpr std::size_t kMaxRecords = 2000;

private:
    std::unique_ptr<AudioBackend> backend_;
    std::string dir_;
    std::string musicFile_;
    bool musicLoop_ = false, musicPaused_ = false, musicPlaying_ = false;
    bool loopsPaused_ = false;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
    std::vector<EffectRecord> effects_;
    std::vector<EffectRecord> looping_;
};

}  // namespace engine
