// ParticleSystem.h - a particle emitter read from an XML property list of emitter settings.
//
// Gravity mode only. Particles live in the system's parent space (they stay where they were emitted
// when the system moves); their offsets from the emission point, their speeds and sizes are in the
// system's own units, so its scale applies (a negative x scale mirrors the emission). The bounding
// box is a point at the system's position (no content size). A new system is active; it runs
// (emits and ages its particles) while it is in the running tree.
// Every random draw comes from engine::rng(), so a replay is exact; a system can be given a generator
// of its own instead (useOwnRandom), so that its particles leave the game's other draws as they were.
// A bad or missing file logs a warning and gives an empty system that draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"

namespace engine {

struct Image;

// The settings of an emitter, as read from a definition file: an XML property list
//   <plist version="1.0"><dict> <key>maxParticles</key><real>50</real> ... </dict></plist>
// with these keys (numbers as <real> or <integer>; a missing key keeps the default below):
//   maxParticles (required, > 0 to emit), duration (-1 endless), emissionRate (default
//   maxParticles / particleLifespan), particleLifespan, particleLifespanVariance,
//   startParticleSize, startParticleSizeVariance, finishParticleSize (-1: same as the start size),
//   finishParticleSizeVariance, startColorRed/Green/Blue/Alpha, startColorVarianceRed/...,
//   finishColorRed/..., finishColorVarianceRed/... (colour channels 0..1), speed, speedVariance,
//   angle, angleVariance, gravityx, gravityy, radialAcceleration, radialAccelVariance,
//   tangentialAcceleration, tangentialAccelVariance, sourcePositionVariancex,
//   sourcePositionVariancey, rotationStart, rotationStartVariance, rotationEnd, rotationEndVariance
//   (each particle's turn in degrees, clockwise, at the start and the end of its life),
//   blendFuncSource, blendFuncDestination (1 = additive), textureFileName (<string>, an image name
//   looked up like any other image).
struct ParticleConfig {
    int maxParticles = 0;
    float duration = -1;            // seconds; -1 endless
    float emissionRate = 0;         // particles per second
    float life = 1, lifeVar = 0;
    float startSize = 8, startSizeVar = 0, endSize = 8, endSizeVar = 0;
    float startColor[4] = {1, 1, 1, 1}, startColorVar[4] = {0, 0, 0, 0};
    float endColor[4] = {1, 1, 1, 0}, endColorVar[4] = {0, 0, 0, 0};
    float speed = 0, speedVar = 0;
    float angle = 90, angleVar = 0;   // degrees, counter-clockwise from +x, like the file format
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    Vec2 positionVar;
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;   // degrees, clockwise
    int blendSource = 770, blendDest = 771;
    std::string texture;            // particle image file

    // Parses the property-list text. False (out untouched) when it is not a usable definition:
    // not XML, no top-level dict, no maxParticles, or a number that is unreadable or not finite.
    static bool parse(const std::string& xml, ParticleConfig& out);
    static constexpr std::size_t kMaxFileSize = 1 << 20;   // larger files are refused
    static constexpr int kMaxParticlesCap = 10000;         // maxParticles is clamped to this
    // Particles turn (any of the four rotation values is not 0).
    bool spins() const { return startSpin != 0 || startSpinVar != 0 || endSpin != 0 || endSpinVar != 0; }
};

class ParticleSystem : public Node {
public:
    static ParticleSystem* create(const std::string& plistFile);
    bool initWithFile(const std::string& plistFile);
    bool initWithConfig(const ParticleConfig& config);

    // Emits again from the beginning (a burst starts over).
    void resetSystem();
    // No new particles; the living ones finish their lives.
    void stopSystem();
    bool isActive() const { return active_; }
    void setTotalParticles(int n);
    int getTotalParticles() const { return config_.maxParticles; }
    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    // Replaces the particle image.
    void setTexture(const std::string& file);
    const ParticleConfig& config() const { return config_; }
    // From now on the particles draw from a generator of this system's own, seeded with `seed`, not
    // from engine::rng(): still the same on every run, and every other random draw of the game stays
    // as it would be without this system.
    void useOwnRandom(uint64_t seed);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(DrawList& list, const AffineTransform& world, const DrawContext& ctx) override;
    void describe(nlohmann::json& out) const override;

private:
    struct Particle {
        Vec2 origin;          // the system's position (parent space) when it was emitted
        Vec2 pos, dir;        // offset from origin and velocity, in the system's own units
        float radialAccel, tangentialAccel;
        float color[4], deltaColor[4];
        float size, deltaSize;
        float rotation, deltaRotation;   // degrees, clockwise
        float life;
    };
    void emit();
    ParticleConfig config_;
    const Image* image_ = nullptr;
    std::vector<Particle> particles_;
    std::unique_ptr<Random> ownRandom_;
    bool active_ = true;
    float elapsed_ = 0, emitCounter_ = 0;
    std::string file_;
};

}  // namespace engine
