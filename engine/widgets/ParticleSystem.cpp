// ParticleSystem.cpp - the gravity-mode emitter: emission, particle motion, drawing.
//
// Contents: creation and loading | emission control | update (emit, age, move) | draw | describe.
#include "engine/widgets/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <new>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/DrawList.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

bool readFile(const std::string& path, std::size_t cap, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.clear();
    char buf[8192];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        out.append(buf, static_cast<std::size_t>(in.gcount()));
        if (out.size() > cap) return false;
    }
    return true;
}

uint8_t channel(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// A bad definition is warned about once, not again by every scene that makes a system of it. A file
// is known by its path, or, when it cannot be found, by its name in the folders searched.
bool firstWarningFor(const std::string& file, const std::string& path) {
    std::string key = "particle definition " + path;
    if (key.empty()) {
        key = "particle definition " + file;
        for (const std::string& dir : engine::images().searchPaths()) key += "\n" + dir;
    }
    return engine::logger().firstTime(key);
}

}  // namespace

// ---- creation and loading

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return makeAutoreleasedWith<ParticleSystem>(&ParticleSystem::initWithFile, plistFile);
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    file_ = plistFile;
    std::string path = !plistFile.empty() && plistFile[0] == '/' ? plistFile
                                                                : engine::images().resolve(plistFile);
    std::string text;
    ParticleConfig config;
    if (path.empty() || !readFile(path, ParticleConfig::kMaxFileSize, text)) {
        if (firstWarningFor(plistFile, path))
            ENGINE_WARN("particles: cannot read \"%s\"; the system stays empty", plistFile.c_str());
        config.maxParticles = 0;
    } else if (!ParticleConfig::parse(text, config)) {
        if (firstWarningFor(plistFile, path))
            ENGINE_WARN("particles: \"%s\" is not a usable emitter definition; the system stays empty",
                        plistFile.c_str());
        config = ParticleConfig();
        config.maxParticles = 0;
    }
    // A bad file still gives a working (empty) system: the game goes on without the effect.
    return initWithConfig(config);
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config) {
    if (!Node::init()) return false;
    config_ = config;
    config_.maxParticles = std::clamp(config_.maxParticles, 0, ParticleConfig::kMaxParticlesCap);
    image_ = config_.texture.empty() ? nullptr : engine::images().get(config_.texture);
    particles_.clear();
    particles_.reserve(static_cast<std::size_t>(std::min(config_.maxParticles, 1024)));
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    return true;
}

// ---- emission control

void ParticleSystem::resetSystem() {
    // From the beginning: the particles of an earlier burst are gone.
    particles_.clear();
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
}

void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = config_.duration;
    emitCounter_ = 0;
}

void ParticleSystem::setTotalParticles(int n) {
    config_.maxParticles = std::clamp(n, 0, ParticleConfig::kMaxParticlesCap);
    if (particles_.size() > static_cast<std::size_t>(config_.maxParticles)) {
        particles_.resize(static_cast<std::size_t>(config_.maxParticles));
    }
}

void ParticleSystem::setTexture(const std::string& file) {
    config_.texture = file;
    image_ = file.empty() ? nullptr : engine::images().get(file);
}

void ParticleSystem::useOwnRandom(uint64_t seed) {
    ownRandom_ = std::make_unique<Random>();
    ownRandom_->seed(seed);
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// ---- update

void ParticleSystem::emit() {
    Random& rnd = ownRandom_ ? *ownRandom_ : engine::rng();
    const ParticleConfig& c = config_;
    Particle p{};
    p.origin = getPosition();
    p.pos = {c.positionVar.x * rnd.minusOneToOne(), c.positionVar.y * rnd.minusOneToOne()};
    p.life = std::max(0.0f, c.life + c.lifeVar * rnd.minusOneToOne());
    float life = p.life > 0 ? p.life : 1.0f;
    for (int i = 0; i < 4; ++i) {
        float start = std::clamp(c.startColor[i] + c.startColorVar[i] * rnd.minusOneToOne(), 0.0f, 1.0f);
        float end = std::clamp(c.endColor[i] + c.endColorVar[i] * rnd.minusOneToOne(), 0.0f, 1.0f);
        p.color[i] = start;
        p.deltaColor[i] = (end - start) / life;
    }
    float startSize = std::max(0.0f, c.startSize + c.startSizeVar * rnd.minusOneToOne());
    p.size = startSize;
    if (c.endSize == -1) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, c.endSize + c.endSizeVar * rnd.minusOneToOne());
        p.deltaSize = (endSize - startSize) / life;
    }
    float angle = (c.angle + c.angleVar * rnd.minusOneToOne()) * kPi / 180.0f;
    float speed = c.speed + c.speedVar * rnd.minusOneToOne();
    p.dir = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = c.radialAccel + c.radialAccelVar * rnd.minusOneToOne();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * rnd.minusOneToOne();
    // Only a definition that turns its particles draws for it: the others make the draws they always
    // made, so their replays stay exact.
    if (c.spins()) {
        p.rotation = c.startSpin + c.startSpinVar * rnd.minusOneToOne();
        const float end = c.endSpin + c.endSpinVar * rnd.minusOneToOne();
        p.deltaRotation = (end - p.rotation) / life;
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (!(dt > 0)) return;
    // Age and move the living particles; the dead ones go (order kept, so replays match).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.life -= dt;
        if (p.life <= 0) continue;
        Vec2 radial;
        float len = std::hypot(p.pos.x, p.pos.y);
        if (len > 0) radial = {p.pos.x / len, p.pos.y / len};
        Vec2 tangential{-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel};
        Vec2 accel = radial * p.radialAccel + tangential + config_.gravity;
        p.dir += accel * dt;
        p.pos += p.dir * dt;
        for (int k = 0; k < 4; ++k) p.color[k] = std::clamp(p.color[k] + p.deltaColor[k] * dt, 0.0f, 1.0f);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        if (kept != i) particles_[kept] = p;
        ++kept;
    }
    particles_.resize(kept);

    // Emit at the configured rate, up to the maximum alive. The count owed is rounded with a little
    // slack, so that 0.1 s at 500 a second in 1/60 s steps gives 50, not 49.
    if (active_ && config_.emissionRate > 0) {
        const std::size_t max = static_cast<std::size_t>(config_.maxParticles);
        if (particles_.size() < max) {
            emitCounter_ += dt;
            float room = static_cast<float>(max - particles_.size());
            float owed = std::floor(std::min(emitCounter_ * config_.emissionRate + 1e-3f, room));
            for (int k = 0; k < static_cast<int>(owed); ++k) emit();
            emitCounter_ -= owed / config_.emissionRate;
            if (particles_.size() >= max) emitCounter_ = 0;
        }
    }
    if (active_) {
        elapsed_ += dt;
        if (config_.duration >= 0 && elapsed_ >= config_.duration) stopSystem();
    }
}

// ---- draw

void ParticleSystem::draw(DrawList& list, const AffineTransform& world, const DrawContext& ctx) {
    if (particles_.empty() || !image_ || !image_->valid()) return;
    // The parent's space: particles stay where they were emitted when the system moves.
    const AffineTransform& toParent = getNodeToParentTransform();
    float det = toParent.a * toParent.d - toParent.b * toParent.c;
    if (det == 0) return;   // scale 0: nothing to see
    AffineTransform parentWorld = world * toParent.inverse();
    const float iw = static_cast<float>(image_->width), ih = static_cast<float>(image_->height);
    const Color3B tint = getColor();
    const float opacity = getOpacity() / 255.0f;
    for (const Particle& p : particles_) {
        if (p.size <= 0) continue;
        // Own-space offset mapped with the system's scale and rotation, from the emission point.
        Vec2 offset{toParent.a * p.pos.x + toParent.c * p.pos.y, toParent.b * p.pos.x + toParent.d * p.pos.y};
        Vec2 at = parentWorld.apply(p.origin + offset);
        float sx = p.size / iw, sy = p.size / ih;
        DrawCommand cmd;
        cmd.image = image_;
        // Quad (0..iw, 0..ih) -> a size x size square in the system's own units (turned clockwise by
        // the particle's rotation), centred at `at`.
        if (p.rotation == 0) {
            cmd.transform = AffineTransform{world.a * sx, world.b * sx, world.c * sy, world.d * sy, 0, 0};
        } else {
            const float r = p.rotation * kPi / 180.0f, cs = std::cos(r), sn = std::sin(r);
            const AffineTransform turned{cs * sx, -sn * sx, sn * sy, cs * sy, 0, 0};
            cmd.transform = AffineTransform{world.a, world.b, world.c, world.d, 0, 0} * turned;
        }
        Vec2 centre = cmd.transform.apply({iw / 2, ih / 2});
        cmd.transform.tx = at.x - centre.x;
        cmd.transform.ty = at.y - centre.y;
        cmd.source = Rect(0, 0, iw, ih);
        cmd.color = Color4B{channel(p.color[0] * tint.r / 255.0f), channel(p.color[1] * tint.g / 255.0f),
                            channel(p.color[2] * tint.b / 255.0f), channel(p.color[3] * opacity)};
        cmd.clipped = ctx.clipped;
        cmd.clip = ctx.clip;
        cmd.additive = config_.blendDest == 1;
        cmd.globalZ = getGlobalZOrder();
        list.add(cmd);
    }
}

// ---- describe

void ParticleSystem::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["emitting"] = active_;
    out["particles"] = getParticleCount();
    out["file"] = file_;
    if (!config_.texture.empty()) out["texture"] = config_.texture;
}

}  // namespace engine
