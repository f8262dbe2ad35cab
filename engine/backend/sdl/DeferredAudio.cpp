// DeferredAudio.cpp - keeps what was asked until the audio device is open, then goes through.
#include "DeferredAudio.h"

#include <algorithm>

namespace engine {

// Does nothing for a null `real` or once a backend is in place. Otherwise it replays the kept
// state into the new backend and fixes the id split that realId() and playEffect() rely on.
void DeferredAudioBackend::open(std::unique_ptr<AudioBackend> real) {
    if (real_ || !real) return;
    real_ = std::move(real);
    // Volumes go first, so the music and loops started below begin at the levels asked for.
    real_->setMusicVolume(musicVolume_);
    real_->setEffectsVolume(effectsVolume_);
    if (musicOn_) {
        real_->playMusic(musicPath_, musicLoop_);
        if (musicPaused_) real_->pauseMusic();
    }
    for (const Loop& l : loops_) {
        const unsigned id = real_->playEffect(l.path, true, l.pitch, l.pan, l.gain);
        // playEffect() has no paused argument, so a paused loop is started and then paused. An id
        // of 0 means it did not start; the 0 is still stored and realId() returns it as "none".
        if (id && l.paused) real_->pauseEffect(id);
        before_[l.id] = id;
    }
    // With ids 1 to 3 given out, next_ is 4 and given_ becomes 3. A later effect the real backend
    // calls 5 is then handed out as 8, and realId(8) gives 5 back.
    given_ = next_ - 1;
    loops_.clear();
    musicPath_.clear();
}

unsigned DeferredAudioBackend::realId(unsigned id) const {
    if (!real_ || id == 0) return 0;
    if (id > given_) return id - given_;
    // One-shots asked for before open() used up an id but were not kept, so they are not found
    // here and give 0.
    auto it = before_.find(id);
    return it == before_.end() ? 0 : it->second;
}

// The pointer goes into loops_, so it holds only until that vector changes.
DeferredAudioBackend::Loop* DeferredAudioBackend::findLoop(unsigned id) {
    auto it = std::find_if(loops_.begin(), loops_.end(), [id](const Loop& l) { return l.id == id; });
    return it == loops_.end() ? nullptr : &*it;
}

// ---- music

void DeferredAudioBackend::playMusic(const std::string& path, bool loop) {
    if (real_) return real_->playMusic(path, loop);
    musicPath_ = path;
    musicLoop_ = loop;
    musicOn_ = true;
    musicPaused_ = false;
}

void DeferredAudioBackend::stopMusic() {
    if (real_) return real_->stopMusic();
    musicOn_ = musicPaused_ = false;
    musicPath_.clear();
}

void DeferredAudioBackend::pauseMusic() {
    if (real_) return real_->pauseMusic();
    if (musicOn_) musicPaused_ = true;
}

void DeferredAudioBackend::resumeMusic() {
    if (real_) return real_->resumeMusic();
    musicPaused_ = false;
}

void DeferredAudioBackend::setMusicVolume(float v) {
    if (real_) return real_->setMusicVolume(v);
    musicVolume_ = v;
}

// ---- effects

unsigned DeferredAudioBackend::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    if (real_) {
        const unsigned id = real_->playEffect(path, loop, pitch, pan, gain);
        return id ? id + given_ : 0;
    }
    // One-shots take an id too, so callers get a non-zero one, but only loops are remembered for
    // open().
    const unsigned id = next_++;
    if (loop) loops_.push_back({id, path, pitch, pan, gain, false});
    return id;
}

void DeferredAudioBackend::stopEffect(unsigned id) {
    if (real_) {
        if (const unsigned r = realId(id)) real_->stopEffect(r);
        return;
    }
    loops_.erase(std::remove_if(loops_.begin(), loops_.end(), [id](const Loop& l) { return l.id == id; }), loops_.end());
}

void DeferredAudioBackend::pauseEffect(unsigned id) {
    if (real_) {
        if (const unsigned r = realId(id)) real_->pauseEffect(r);
        return;
    }
    if (Loop* l = findLoop(id)) l->paused = true;
}

void DeferredAudioBackend::resumeEffect(unsigned id) {
    if (real_) {
        if (const unsigned r = realId(id)) real_->resumeEffect(r);
        return;
    }
    if (Loop* l = findLoop(id)) l->paused = false;
}

void DeferredAudioBackend::stopAllEffects() {
    if (real_) return real_->stopAllEffects();
    // next_ is not reset, so an old id cannot come to name a newer effect.
    loops_.clear();
}

void DeferredAudioBackend::setEffectsVolume(float v) {
    if (real_) return real_->setEffectsVolume(v);
    effectsVolume_ = v;
}

bool DeferredAudioBackend::isEffectPlaying(unsigned id) const {
    if (real_) {
        const unsigned r = realId(id);
        return r && real_->isEffectPlaying(r);
    }
    // Before open(), a paused loop still counts as playing, while a one-shot does not.
    return std::any_of(loops_.begin(), loops_.end(), [id](const Loop& l) { return l.id == id; });
}

}  // namespace engine
