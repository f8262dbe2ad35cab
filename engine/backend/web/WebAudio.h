// WebAudio.h - the sound of the browser backend: what plays where, kept here; the browser's Web
// Audio (an AudioSink) only decodes files and runs the sources it is told to.
//
// Browsers keep a page silent until the player first touches it. Nothing asked before then is lost:
// every sound is a voice that knows where in its file it would be by now, and a voice starts
// sounding once the browser lets sound out and its file is decoded, from that place. So the music
// started on the title screen before the first touch comes in at the second it has reached, a
// looping effect at the point of its loop, and a short effect already over is not played late.
// The same holds while a file is still being decoded.
//
// The music volume scales the music, the effects volume every effect (times its own gain); pitch is
// the playback rate. Pausing holds a voice where it is; resuming goes on from there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Audio.h"

namespace engine {

// The browser's side: Web Audio on the page (engine_web.js), or a recording one in tests.
class AudioSink {
public:
    static constexpr double kDecoding = -1;
    static constexpr double kFailed = -2;

    virtual ~AudioSink() = default;
    // Starts decoding a file (once per path); the number it goes by.
    virtual int load(const std::string& path) = 0;
    // Its length in seconds once decoded; kDecoding until then, kFailed when it cannot be.
    virtual double duration(int sound) const = 0;
    // Sound can be heard: the page's audio has been unlocked by a touch, a click or a key.
    virtual bool running() const = 0;
    // Plays `sound` as `voice` from `offset` seconds into it (looping from its end to its start).
    virtual void start(int voice, int sound, bool loop, double offset, float gain, float rate, float pan) = 0;
    virtual void stop(int voice) = 0;
    virtual void setGain(int voice, float gain) = 0;
};

class WebAudioBackend : public AudioBackend {
public:
    // `clock`: seconds, steadily rising (the page's clock).
    WebAudioBackend(std::unique_ptr<AudioSink> sink, std::function<double()> clock);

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

    // Starts the voices that can sound now and forgets the effects that have ended: every frame.
    void update();

    AudioSink& sink() { return *sink_; }
    // Voices kept (the music and the effects not known to have ended), and those sounding now.
    std::size_t voices() const { return voices_.size(); }
    std::size_t sounding() const;

private:
    enum class State { Waiting, Sounding, Held };
    struct Voice {
        int id = 0;            // the sink's voice: 0 the music, else the effect's id
        int sound = 0;
        bool loop = false;
        float gain = 1, rate = 1, pan = 0;
        State state = State::Waiting;
        double position = 0;   // seconds into the file at `since` (where it is held, when held)
        double since = 0;
    };
    static constexpr int kMusic = 0;

    Voice* find(int id);
    const Voice* find(int id) const;
    double positionOf(const Voice& v, double now) const;
    float gainOf(const Voice& v) const;
    // Starts a waiting voice when it can sound; false when it has ended (or cannot ever sound).
    bool tryStart(Voice& v, double now);
    void hold(Voice& v, double now);
    void drop(int id);

    std::unique_ptr<AudioSink> sink_;
    std::function<double()> clock_;
    std::unordered_map<std::string, int> sounds_;
    std::vector<Voice> voices_;
    unsigned next_ = 1;
    float musicVolume_ = 1, effectsVolume_ = 1;
};

}  // namespace engine
