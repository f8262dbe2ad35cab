// SdlAudio.cpp - effects and music through SDL_mixer.
#include "SdlAudio.h"

#include "MixerLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/backend/sdl/Desktop.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Plays effects and music through a table of SDL_mixer functions, and does nothing when no audio
// device could be opened. An effect's file is loaded once into a cache, then started on a free
// channel; owner_ and gain_ run parallel to the mixer's channels and record which id started there
// and how loud. Later calls turn an id back into a channel with channelOf(), which rejects ids
// that are finished or replaced. Music has a separate slot, emptied before the next piece is
// loaded. Volumes from 0 to 1 become mixer steps here, so 0.5 gives 64 and values above 1 give
// 128.
int toMixVolume(float v) {
    if (!(v > 0)) return 0;   // also NaN
    return static_cast<int>(std::lround(std::min(v, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

SdlAudioBackend::SdlAudioBackend() : SdlAudioBackend(nullptr) {}

SdlAudioBackend::SdlAudioBackend(const MixerLibrary* mix) : mix_(mix) {
    if (!mix_) {
        std::string why;
        mix_ = MixerLibrary::shared(&why);
        if (!mix_) {
            ENGINE_WARN("no sound: %s cannot be used (%s): the game runs without sound", MixerLibrary::kFile, why.c_str());
            return;
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ENGINE_WARN("no audio (%s): the game runs without sound", SDL_GetError());
        return;
    }
    // Remembered apart from open_, so the destructor gives back the audio subsystem only if this
    // object started it.
    subsystem_ = true;
    mix_->Init(MIX_INIT_MP3);
    if (mix_->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        ENGINE_WARN("no audio device (%s): the game runs without sound", SDL_GetError());
        // Undoes the steps so far in reverse order and clears the flag, so the destructor does not
        // undo them again.
        mix_->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return;
    }
    open_ = true;
    int n = mix_->AllocateChannels(kInitialChannels);
    // Sized by what the mixer reports, not by what was asked for, to keep the index equal to the
    // channel number.
    owner_.assign(n, 0);
    gain_.assign(n, 1.0f);
}

SdlAudioBackend::~SdlAudioBackend() {
    if (open_) {
        // Channels and music are halted before their sounds are freed, and those are freed before
        // the device is closed.
        mix_->HaltChannel(-1);
        mix_->HaltMusic();
        if (music_) mix_->FreeMusic(music_);
        for (auto& [path, c] : chunks_)
            if (c) mix_->FreeChunk(c);
        mix_->CloseAudio();
        mix_->Quit();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---- music

void SdlAudioBackend::playMusic(const std::string& path, bool loop) {
    if (!open_) return;
    // Frees the previous piece first, even if the new one then fails to load; in that case there
    // is silence.
    stopMusic();
    music_ = mix_->LoadMUS(path.c_str());
    if (!music_) {
        ENGINE_WARN("cannot play music %s: %s", path.c_str(), SDL_GetError());
        return;
    }
    musicPath_ = path;
    mix_->VolumeMusic(toMixVolume(musicVolume_));
    // For music the number is how many times to play, so 1 is once; PlayChannel below counts
    // repeats, where 0 is once.
    if (mix_->PlayMusic(music_, loop ? -1 : 1) != 0) ENGINE_WARN("cannot play music %s: %s", path.c_str(), SDL_GetError());
}

void SdlAudioBackend::stopMusic() {
    if (!open_) return;
    mix_->HaltMusic();
    if (music_) mix_->FreeMusic(music_);
    music_ = nullptr;
    musicPath_.clear();
}

void SdlAudioBackend::pauseMusic() {
    if (open_) mix_->PauseMusic();
}

void SdlAudioBackend::resumeMusic() {
    if (open_) mix_->ResumeMusic();
}

void SdlAudioBackend::setMusicVolume(float v) {
    // Kept even without a device or music; playMusic() applies it again at each start.
    musicVolume_ = v;
    if (open_) mix_->VolumeMusic(toMixVolume(v));
}

int SdlAudioBackend::musicVolume() {
    const MixerLibrary* mix = MixerLibrary::shared();
    // A volume of -1 asks the mixer for the present value without changing it.
    return mix ? mix->VolumeMusic(-1) : 0;
}

// ---- effects

Mix_Chunk* SdlAudioBackend::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = mix_->LoadWAV(path.c_str());
    if (!c) ENGINE_WARN("cannot play effect %s: %s", path.c_str(), SDL_GetError());
    // A failed load is stored as null too, so a missing file is tried and warned about once, not
    // at every play.
    chunks_.emplace(path, c);
    return c;
}

void SdlAudioBackend::applyVolume(int channel) {
    // The product is limited after multiplying: gain 2 with effects volume 0.25 gives 0.5, thus
    // 64.
    mix_->Volume(channel, toMixVolume(gain_[channel] * effectsVolume_));
}

unsigned SdlAudioBackend::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    if (!open_) return 0;
    Mix_Chunk* c = chunk(path);
    if (!c) return 0;
    if (pitch != 1.0f && !warnedPitch_) {
        warnedPitch_ = true;
        ENGINE_WARN("effect pitch %g is not supported; playing at 1.0", pitch);
    }
    // A free channel: one that is not playing. When all are busy, allocate more (up to a limit).
    int channel = -1;
    for (int i = 0; i < static_cast<int>(owner_.size()); ++i)
        if (!mix_->Playing(i)) {
            channel = i;
            break;
        }
    if (channel < 0 && static_cast<int>(owner_.size()) < kMaxChannels) {
        int before = static_cast<int>(owner_.size());
        // Doubles from 32 to 64, 128 and at last 256. The first new channel has the old count as
        // its number.
        int n = mix_->AllocateChannels(std::min(kMaxChannels, before * 2));
        owner_.resize(n, 0);
        gain_.resize(n, 1.0f);
        // If the mixer gave no more channels, channel stays -1 and the effect is dropped below.
        if (n > before) channel = before;
    }
    if (channel < 0) {
        ENGINE_WARN("no free channel for effect %s", path.c_str());
        return 0;
    }
    // A negative gain becomes silence; NaN or infinity becomes 1. Volume and panning are set
    // before the start, so the first samples already have them.
    gain_[channel] = std::isfinite(gain) ? std::max(0.0f, gain) : 1.0f;
    applyVolume(channel);
    float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // Full volume on the side panned to, less on the other; (255, 255) removes the effect.
    auto left = static_cast<Uint8>(std::lround(255 * (p > 0 ? 1 - p : 1)));
    auto right = static_cast<Uint8>(std::lround(255 * (p < 0 ? 1 + p : 1)));
    mix_->SetPanning(channel, left, right);
    if (mix_->PlayChannel(channel, c, loop ? -1 : 0) < 0) {
        ENGINE_WARN("cannot play effect %s: %s", path.c_str(), SDL_GetError());
        // The channel's former id is cleared as well, so it cannot name anything here.
        owner_[channel] = 0;
        return 0;
    }
    unsigned id = next_++;
    // 0 means "no effect", so the counter skips it when it wraps.
    if (next_ == 0) next_ = 1;
    owner_[channel] = id;
    return id;
}

int SdlAudioBackend::channelOf(unsigned id) const {
    if (id == 0 || !open_) return -1;
    // An id stays in owner_ after its sound ends by itself, so the mixer is also asked whether the
    // channel still plays.
    for (int i = 0; i < static_cast<int>(owner_.size()); ++i)
        if (owner_[i] == id) return mix_->Playing(i) ? i : -1;
    return -1;
}

void SdlAudioBackend::stopEffect(unsigned id) {
    int channel = channelOf(id);
    if (channel < 0) return;
    mix_->HaltChannel(channel);
    owner_[channel] = 0;
}

void SdlAudioBackend::pauseEffect(unsigned id) {
    // A paused channel still counts as playing, so no later effect takes it over.
    const int channel = channelOf(id);
    if (channel >= 0) mix_->Pause(channel);
}

void SdlAudioBackend::resumeEffect(unsigned id) {
    const int channel = channelOf(id);
    if (channel >= 0) mix_->Resume(channel);
}

bool SdlAudioBackend::isEffectPaused(unsigned id) const {
    const int channel = channelOf(id);
    return channel >= 0 && mix_->Paused(channel) != 0;
}

void SdlAudioBackend::stopAllEffects() {
    if (!open_) return;
    mix_->HaltChannel(-1);
    std::fill(owner_.begin(), owner_.end(), 0u);
}

void SdlAudioBackend::setEffectsVolume(float v) {
    effectsVolume_ = v;
    if (!open_) return;
    // Goes over idle channels too, which is harmless since playEffect() sets the volume anew at
    // each start.
    for (int i = 0; i < static_cast<int>(owner_.size()); ++i) applyVolume(i);
}

bool SdlAudioBackend::isEffectPlaying(unsigned id) const { return channelOf(id) >= 0; }

int SdlAudioBackend::channelVolume(int channel) {
    const MixerLibrary* mix = MixerLibrary::shared();
    return mix ? mix->Volume(channel, -1) : 0;
}

std::unique_ptr<AudioBackend> makeSdlAudio() {
    auto sdl = std::make_unique<SdlAudioBackend>();
    // The failed backend is destroyed on return, and the caller gets a silent one, never null.
    if (sdl->ok()) return sdl;
    return std::make_unique<NullAudioBackend>();
}

}  // namespace engine
