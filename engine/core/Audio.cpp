// Audio.cpp - the audio engine front (state, records, file resolution) and the null backend.
#include "engine/core/Audio.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Stage.h"

namespace engine {

namespace {

// Keeps the sound state of the program and passes each request on to a replaceable backend.
// AudioEngine resolves file names, limits volumes to 0 to 1 and remembers music, looping effects
// and a capped history of effects, then calls the backend. NullAudioBackend plays nothing; it
// tracks the same kind of state and writes each call as a line of text to a capped log. Effect ids
// come from the backend and tie later stop, pause and resume calls to an entry in looping_.
float clamp01(float v) {
    if (!(v >= 0.0f)) return 0.0f;   // NaN too
    return v > 1.0f ? 1.0f : v;
}

// Appends to a capped log: when full, the oldest tenth goes at once (so appending stays cheap).
template <class T>
void appendCapped(std::vector<T>& log, T item, std::size_t cap) {
    // The + 1 makes sure that at least one entry goes when the cap is below 10.
    if (log.size() >= cap) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(cap / 10 + 1));
    log.push_back(std::move(item));
}

std::string num(float v) {
    char buf[32];
    // %g keeps the log lines short: 1 and 0.5, where std::to_string would write 1.000000 and
    // 0.500000.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

}  // namespace

// ---- NullAudioBackend

void NullAudioBackend::record(std::string line) { appendCapped(calls_, std::move(line), kMaxCalls); }

void NullAudioBackend::playMusic(const std::string& path, bool loop) {
    musicPath_ = path;
    musicPlaying_ = true;
    musicPaused_ = false;
    record("playMusic " + path + (loop ? " loop=1" : " loop=0"));
}

void NullAudioBackend::stopMusic() {
    musicPlaying_ = false;
    musicPaused_ = false;
    record("stopMusic");
}

void NullAudioBackend::pauseMusic() {
    // Without music there is nothing to pause and the flag stays false, but the call is logged all
    // the same.
    if (musicPlaying_) musicPaused_ = true;
    record("pauseMusic");
}

void NullAudioBackend::resumeMusic() {
    musicPaused_ = false;
    record("resumeMusic");
}

void NullAudioBackend::setMusicVolume(float v) {
    musicVolume_ = v;
    record("setMusicVolume " + num(v));
}

unsigned NullAudioBackend::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    unsigned id = next_++;
    if (next_ == 0) next_ = 1;   // ids stay > 0 after a wrap
    // Only loops are remembered. A one-shot effect gets an id too, but isEffectPlaying is false
    // for it from the start.
    if (loop) looping_.push_back(id);
    record("playEffect " + path + (loop ? " loop=1" : " loop=0") + " pitch=" + num(pitch) + " pan=" + num(pan) +
           " gain=" + num(gain) + " id=" + std::to_string(id));
    return id;
}

void NullAudioBackend::stopEffect(unsigned id) {
    looping_.erase(std::remove(looping_.begin(), looping_.end(), id), looping_.end());
    // Removed from both lists, as an id left in paused_ would still be reported as paused after
    // the stop. Unknown ids change nothing but the log.
    paused_.erase(std::remove(paused_.begin(), paused_.end(), id), paused_.end());
    record("stopEffect " + std::to_string(id));
}

void NullAudioBackend::pauseEffect(unsigned id) {
    // Only a known loop is paused, and an id enters paused_ once at most.
    if (isEffectPlaying(id) && !isEffectPaused(id)) paused_.push_back(id);
    record("pauseEffect " + std::to_string(id));
}

void NullAudioBackend::resumeEffect(unsigned id) {
    paused_.erase(std::remove(paused_.begin(), paused_.end(), id), paused_.end());
    record("resumeEffect " + std::to_string(id));
}

bool NullAudioBackend::isEffectPaused(unsigned id) const {
    return std::find(paused_.begin(), paused_.end(), id) != paused_.end();
}

void NullAudioBackend::stopAllEffects() {
    looping_.clear();
    paused_.clear();
    record("stopAllEffects");
}

void NullAudioBackend::setEffectsVolume(float v) {
    effectsVolume_ = v;
    record("setEffectsVolume " + num(v));
}

// A paused loop still counts as playing, since pausing leaves it in looping_.
bool NullAudioBackend::isEffectPlaying(unsigned id) const {
    return std::find(looping_.begin(), looping_.end(), id) != looping_.end();
}

// ---- AudioEngine

AudioEngine::AudioEngine() : backend_(std::make_unique<NullAudioBackend>()) {}

// Null selects the null backend, so backend_ always points to an object and the other methods call
// it without a check.
void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    // A backend starts at full volume; hand it the volumes in force.
    if (musicVolume_ != 1.0f) backend_->setMusicVolume(musicVolume_);
    // Volumes set before the change would otherwise be lost, as the setters pass a value on only
    // when they are called.
    if (effectsVolume_ != 1.0f) backend_->setEffectsVolume(effectsVolume_);
}

std::string AudioEngine::resolve(const std::string& file) const {
    // Absolute paths and empty names pass unchanged, as does everything while no directory is set.
    // Otherwise "snd" and "a.wav" give "snd/a.wav", and "snd/" gets no second slash.
    if (file.empty() || dir_.empty() || file[0] == '/') return file;
    if (dir_.back() == '/') return dir_ + file;
    return dir_ + "/" + file;
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    // The name is kept as the caller gave it; only the backend sees the resolved path.
    musicFile_ = file;
    musicLoop_ = loop;
    musicPlaying_ = true;
    musicPaused_ = false;
    backend_->playMusic(resolve(file), loop);
}

void AudioEngine::stopBackgroundMusic() {
    musicPlaying_ = false;
    musicPaused_ = false;
    backend_->stopMusic();
}

void AudioEngine::pauseBackgroundMusic() {
    if (musicPlaying_) musicPaused_ = true;
    backend_->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    musicPaused_ = false;
    backend_->resumeMusic();
}

void AudioEngine::setBackgroundMusicVolume(float v) {
    musicVolume_ = clamp01(v);
    backend_->setMusicVolume(musicVolume_);
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    unsigned id = backend_->playEffect(resolve(file), loop, pitch, pan, gain);
    EffectRecord rec{file, loop, engine::stage().frame(), id};
    // An id of 0 is not tracked, as it could not be told apart in later calls. Real ids have to be
    // above 0.
    if (loop && id != 0) {
        looping_.push_back(rec);
        // A loop that starts while loops are paused is paused at once and begins to sound with
        // resumeLoopingEffects.
        if (loopsPaused_) backend_->pauseEffect(id);
    }
    // Last, because the record is moved from here; looping_ took its copy above.
    appendCapped(effects_, std::move(rec), kMaxRecords);
    return id;
}

void AudioEngine::stopEffect(unsigned id) {
    backend_->stopEffect(id);
    // Only the list of running loops shrinks; the history in effects_ keeps the record.
    looping_.erase(std::remove_if(looping_.begin(), looping_.end(), [id](const EffectRecord& r) { return r.id == id; }),
                   looping_.end());
}

void AudioEngine::stopAllEffects() {
    backend_->stopAllEffects();
    looping_.clear();
}

void AudioEngine::pauseLoopingEffects() {
    // The flag outlives this call, so it also covers loops started later. One-shot effects are not
    // touched.
    loopsPaused_ = true;
    for (const EffectRecord& r : looping_) backend_->pauseEffect(r.id);
}

void AudioEngine::resumeLoopingEffects() {
    loopsPaused_ = false;
    for (const EffectRecord& r : looping_) backend_->resumeEffect(r.id);
}

void AudioEngine::setEffectsVolume(float v) {
    effectsVolume_ = clamp01(v);
    backend_->setEffectsVolume(effectsVolume_);
}

std::vector<AudioEngine::EffectRecord> AudioEngine::loopingEffects() const { return looping_; }

}  // namespace engine
