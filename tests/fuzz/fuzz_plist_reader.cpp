// libFuzzer target: the particle definition reader (ParticleConfig::parse) on arbitrary bytes.
// Besides not crashing, an accepted definition must be one the emitter can run safely.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/widgets/ParticleSystem.h"

namespace {

// Traps instead of using assert, so the check also stops the process in builds that define NDEBUG.
void require(bool ok) {
    if (!ok) __builtin_trap();
}

bool finite(float v) { return std::isfinite(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built with an explicit length, so zero bytes inside the input reach the parser too.
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::ParticleConfig config;
    // A marker set before the call; on refusal this one field stands for the whole output.
    config.texture = "untouched";
    if (!engine::ParticleConfig::parse(text, config)) {
        require(config.texture == "untouched");   // a refused file leaves the output alone
        return 0;
    }
    require(config.maxParticles >= 0 && config.maxParticles <= engine::ParticleConfig::kMaxParticlesCap);
    // -1 is the only negative duration let through: -0.5 traps, 0 passes.
    require(config.duration == -1 || config.duration >= 0);
    // NaN fails these comparisons, but infinity passes them and is caught by the finite loop
    // below.
    require(config.life >= 0 && config.emissionRate >= 0);
    // Copied by hand, so a float field added to the config is checked only once it is listed here.
    const float values[] = {config.duration, config.emissionRate, config.life, config.lifeVar, config.startSize,
                            config.startSizeVar, config.endSize, config.endSizeVar, config.speed, config.speedVar,
                            config.angle, config.angleVar, config.gravity.x, config.gravity.y, config.radialAccel,
                            config.radialAccelVar, config.tangentialAccel, config.tangentialAccelVar,
                            config.positionVar.x, config.positionVar.y};
    for (float v : values) require(finite(v));
    for (int i = 0; i < 4; ++i) {
        require(finite(config.startColor[i]) && finite(config.startColorVar[i]));
        require(finite(config.endColor[i]) && finite(config.endColorVar[i]));
    }
    return 0;
}
