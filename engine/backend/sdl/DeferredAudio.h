// DeferredAudio.h - an audio backend whose device is opened later.
//
// Opening the audio device probes the sound server and then every sound card, which takes longer
// than opening the window; the first frame need not wait for it. Until open() this backend keeps
// what was asked: the music (file, looping or not, paused or not), both volumes and the looping
// effects (with their pause). One-shot effects asked before are dropped: they are short and their
// moment has passed by the time a device is there. open() hands all of that to the real backend
// (SDL_mixer, or silence when no device opened) and from then on every call goes through to it.
// Effect ids stay valid across open(): an id given out before names the effect the real backend
// started for it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Audio.h"

namespace engine {

class DeferredAudioBackend : public AudioBackend {
public:
    bool opened() const { return real_ != nullptr; }
    // Hands what was asked so far to `real` and forwards everything to it from now on. Once only.
    void open(std::unique_ptr<AudioBackend> real);
    // The backend handed to open() (nullptr before).
    AudioBackend* real() const { return real_.get(); }
    // The id the real backend gave the effect `id` names (0 when it has none).
    unsigned realId(unsigned id) const;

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

private:
    struct Loop {
        unsigned id;
        std::string path;
        float pitch, pan, gain;
        bool paused;
    };
    Loop* findLoop(unsigned id);

    std::unique_ptr<AudioBackend> real_;
    // Before open().
    std::string musicPath_;
    bool musicLoop_ = false, musicOn_ = false, musicPaused_ = false;
    float musicVolume_ = 1.0f, effectsVolume_ = 1.0f;
    std::vector<Loop> loops_;
    unsigned next_ = 1;
    // After open(): ids up to `given_` were given out before it and are looked up in `before_`;
    // later ones are the real backend's id plus `given_`.
    unsigned given_ = 0;
    std::unordered_map<unsigned, unsigned> before_;
};

}  // namespace engine
