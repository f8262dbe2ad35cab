// WebAudio.cpp - voices that know where they would be, started on the browser's sink once it can.
#include "WebAudio.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Each sound is a voice moving between Waiting, Sounding and Held, whose place in its file is
// computed from the clock and never asked of the sink. Play and resume calls put a voice in
// Waiting and hand it to tryStart, which starts it, leaves it waiting or reports it finished so
// the caller drops it. Voices still waiting depend on update being called regularly. Music shares
// the voice list with the effects under id 0.
WebAudioBackend::WebAudioBackend(std::unique_ptr<AudioSink> sink, std::function<double()> clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {}

WebAudioBackend::Voice* WebAudioBackend::find(int id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const WebAudioBackend::Voice* WebAudioBackend::find(int id) const {
    return const_cast<WebAudioBackend*>(this)->find(id);
}

// From position 2 at since 10, with rate 1.5, a clock of 13 gives 2 + 3 * 1.5 = 6.5 seconds. A
// clock reading earlier than since counts as no time passed.
double WebAudioBackend::positionOf(const Voice& v, double now) const {
    if (v.state == State::Held) return v.position;
    return v.position + std::max(0.0, now - v.since) * v.rate;
}

float WebAudioBackend::gainOf(const Voice& v) const {
    return v.id == kMusic ? musicVolume_ : effectsVolume_ * v.gain;
}

// True means keep the voice, not that it sounds: held, sounding and still-waiting voices all
// return true.
bool WebAudioBackend::tryStart(Voice& v, double now) {
    if (v.state != State::Waiting) return true;
    const double length = sink_->duration(v.sound);
    if (length == AudioSink::kFailed || length == 0) return false;   // nothing to hear, ever
    const double at = positionOf(v, now);
    // A negative length means still decoding, so the end can't be judged yet.
    if (length > 0 && !v.loop && at >= length) return false;   // over before it could be heard
    if (!sink_->running() || length == AudioSink::kDecoding) return true;
    // The position of a loop grows without wrapping: 25 seconds into a 10 second loop starts at 5.
    const double offset = v.loop ? std::fmod(at, length) : at;
    sink_->start(v.id, v.sound, v.loop, offset, gainOf(v), v.rate, v.pan);
    v.state = State::Sounding;
    return true;
}

void WebAudioBackend::hold(Voice& v, double now) {
    if (v.state == State::Held) return;
    // Must come before the state changes, since positionOf returns the stored position for a held
    // voice.
    v.position = positionOf(v, now);
    if (v.state == State::Sounding) sink_->stop(v.id);
    v.state = State::Held;
}

void WebAudioBackend::drop(int id) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
    if (it == voices_.end()) return;
    if (it->state == State::Sounding) sink_->stop(id);
    voices_.erase(it);
}

void WebAudioBackend::update() {
    const double now = clock_();
    for (std::size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        bool keep = tryStart(v, now);
        if (keep && v.state == State::Sounding && !v.loop) {
            const double length = sink_->duration(v.sound);
            keep = !(length > 0 && positionOf(v, now) >= length);   // the source has ended by itself
        }
        if (keep) {
            ++i;
        } else {
            if (v.state == State::Sounding) sink_->stop(v.id);
            // The next voice slides into slot i, so i stays put; v must not be used after this.
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

std::size_t WebAudioBackend::sounding() const {
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.state == State::Sounding; }));
}

void WebAudioBackend::playMusic(const std::string& path, bool loop) {
    // At most one voice may carry kMusic, because find and drop act on the first match only.
    drop(kMusic);
    Voice v;
    v.id = kMusic;
    auto it = sounds_.find(path);
    v.sound = it != sounds_.end() ? it->second : (sounds_[path] = sink_->load(path));
    v.loop = loop;
    v.since = clock_();
    voices_.push_back(v);
    if (!tryStart(voices_.back(), v.since)) drop(kMusic);
}

void WebAudioBackend::stopMusic() { drop(kMusic); }

void WebAudioBackend::pauseMusic() {
    if (Voice* v = find(kMusic)) hold(*v, clock_());
}

void WebAudioBackend::resumeMusic() {
    Voice* v = find(kMusic);
    if (!v || v->state != State::Held) return;
    v->state = State::Waiting;
    // Restarting the count here keeps the paused time out of the position.
    v->since = clock_();
    if (!tryStart(*v, v->since)) drop(kMusic);
}

void WebAudioBackend::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    // A waiting or held voice needs no call; tryStart reads the volume when it starts.
    if (Voice* v = find(kMusic); v && v->state == State::Sounding) sink_->setGain(kMusic, gainOf(*v));
}

unsigned WebAudioBackend::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    Voice v;
    v.id = static_cast<int>(next_++);
    auto it = sounds_.find(path);
    v.sound = it != sounds_.end() ? it->second : (sounds_[path] = sink_->load(path));
    v.loop = loop;
    v.gain = std::max(0.0f, gain);
    v.rate = pitch > 0 ? pitch : 1.0f;
    v.pan = std::clamp(pan, -1.0f, 1.0f);
    v.since = clock_();
    voices_.push_back(v);
    // The id is returned even if the voice is dropped at once; later calls with it then find
    // nothing.
    const unsigned id = static_cast<unsigned>(v.id);
    if (!tryStart(voices_.back(), v.since)) drop(v.id);
    return id;
}

void WebAudioBackend::stopEffect(unsigned id) {
    // Id 0 would otherwise stop the music.
    if (id != 0) drop(static_cast<int>(id));
}

void WebAudioBackend::pauseEffect(unsigned id) {
    if (Voice* v = id ? find(static_cast<int>(id)) : nullptr) hold(*v, clock_());
}

void WebAudioBackend::resumeEffect(unsigned id) {
    Voice* v = id ? find(static_cast<int>(id)) : nullptr;
    if (!v || v->state != State::Held) return;
    v->state = State::Waiting;
    v->since = clock_();
    if (!tryStart(*v, v->since)) drop(v->id);
}

void WebAudioBackend::stopAllEffects() {
    // Going backwards, an erase shifts only voices already visited.
    for (std::size_t i = voices_.size(); i-- > 0;)
        if (voices_[i].id != kMusic) drop(voices_[i].id);
}

void WebAudioBackend::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    for (const Voice& v : voices_)
        if (v.id != kMusic && v.state == State::Sounding) sink_->setGain(v.id, gainOf(v));
}

bool WebAudioBackend::isEffectPlaying(unsigned id) const {
    const Voice* v = id ? find(static_cast<int>(id)) : nullptr;
    if (!v) return false;
    const double length = sink_->duration(v->sound);
    if (length == AudioSink::kFailed) return false;
    // An effect still decoding counts as playing, as does a paused one short of its end.
    return v->loop || length < 0 || positionOf(*v, clock_()) < length;
}

}  // namespace engine
