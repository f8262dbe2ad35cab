"""Particle definitions, written as XML property lists (one <dict> of <key> and <real>/<integer>/<string>).

Angles are in degrees (0 = right, 90 = up), speeds in design units per second, sizes in design units,
colours 0..1; blendFuncSource / blendFuncDestination are GL enums (770 source alpha, 771 one minus
source alpha, 1 one); a duration of -1 emits for ever.
"""

GL_ONE = 1
GL_SRC_ALPHA = 770
GL_ONE_MINUS_SRC_ALPHA = 771


def _colour(prefix, r, g, b, a):
    return [(prefix + "Red", r), (prefix + "Green", g), (prefix + "Blue", b), (prefix + "Alpha", a)]


# A joyful burst of coloured twinkles that fly out, drift down a little and fade. It ends by itself:
# 0.3 s at 200 a second makes 60 particles. The clipper's clippings reuse it with their own image and
# a count of 20, so it must also look right with white crescents: they fly out and fall.
SPARKLE = [
    ("maxParticles", 60),
    ("duration", 0.3),
    ("emissionRate", 200.0),
    ("particleLifespan", 0.9),
    ("particleLifespanVariance", 0.3),
    ("angle", 90.0),
    ("angleVariance", 180.0),
    ("speed", 260.0),
    ("speedVariance", 90.0),
    ("gravityx", 0.0),
    ("gravityy", -320.0),
    ("radialAcceleration", -60.0),
    ("radialAccelVariance", 20.0),
    ("tangentialAcceleration", 0.0),
    ("tangentialAccelVariance", 40.0),
    ("sourcePositionVariancex", 12.0),
    ("sourcePositionVariancey", 12.0),
    ("startParticleSize", 30.0),
    ("startParticleSizeVariance", 12.0),
    ("finishParticleSize", 10.0),
    ("finishParticleSizeVariance", 4.0),
] + _colour("startColor", 1.0, 0.72, 0.86, 1.0) + _colour("startColorVariance", 0.0, 0.28, 0.14, 0.0) + _colour(
    "finishColor", 1.0, 0.92, 0.55, 0.0) + _colour("finishColorVariance", 0.0, 0.08, 0.3, 0.0) + [
    ("blendFuncSource", GL_SRC_ALPHA),
    ("blendFuncDestination", GL_ONE_MINUS_SRC_ALPHA),
    ("textureFileName", "particle_star.png"),
]

# A fine mist from the spray's nozzle, emitted for as long as the spray runs. The play area mirrors the
# emitter along x, so an angle of 150 degrees (up and to the left) comes out of the nozzle up and to the right.
SPRAY = [
    ("maxParticles", 90),
    ("duration", -1.0),
    ("emissionRate", 130.0),
    ("particleLifespan", 0.55),
    ("particleLifespanVariance", 0.2),
    ("angle", 150.0),
    ("angleVariance", 18.0),
    ("speed", 170.0),
    ("speedVariance", 50.0),
    ("gravityx", 0.0),
    ("gravityy", -40.0),
    ("radialAcceleration", -80.0),
    ("radialAccelVariance", 20.0),
    ("tangentialAcceleration", 0.0),
    ("tangentialAccelVariance", 0.0),
    ("sourcePositionVariancex", 3.0),
    ("sourcePositionVariancey", 3.0),
    ("startParticleSize", 14.0),
    ("startParticleSizeVariance", 5.0),
    ("finishParticleSize", 46.0),
    ("finishParticleSizeVariance", 12.0),
] + _colour("startColor", 0.9, 0.97, 1.0, 0.75) + _colour("startColorVariance", 0.1, 0.03, 0.0, 0.1) + _colour(
    "finishColor", 0.85, 0.93, 1.0, 0.0) + _colour("finishColorVariance", 0.0, 0.0, 0.0, 0.0) + [
    ("blendFuncSource", GL_SRC_ALPHA),
    ("blendFuncDestination", GL_ONE_MINUS_SRC_ALPHA),
    ("textureFileName", "particle_mist.png"),
]


# The finale's burst from the finished nail: paper strips thrown up and out, tumbling as they fall. All
# of them are out in 0.12 s; the last ones fall through the fade. The strips are white: the decoration
# step throws several bursts at once, each tinted with one colour of the house.
CONFETTI = [
    ("maxParticles", 32),
    ("duration", 0.12),
    ("emissionRate", 270.0),
    ("particleLifespan", 1.7),
    ("particleLifespanVariance", 0.4),
    ("angle", 90.0),
    ("angleVariance", 75.0),
    ("speed", 560.0),
    ("speedVariance", 200.0),
    ("gravityx", 0.0),
    ("gravityy", -700.0),
    ("radialAcceleration", -40.0),
    ("radialAccelVariance", 30.0),
    ("tangentialAcceleration", 0.0),
    ("tangentialAccelVariance", 60.0),
    ("sourcePositionVariancex", 30.0),
    ("sourcePositionVariancey", 40.0),
    ("startParticleSize", 34.0),
    ("startParticleSizeVariance", 6.0),
    ("finishParticleSize", 30.0),
    ("finishParticleSizeVariance", 6.0),
    ("rotationStart", 0.0),
    ("rotationStartVariance", 180.0),
    ("rotationEnd", 0.0),
    ("rotationEndVariance", 720.0),
] + _colour("startColor", 1.0, 1.0, 1.0, 1.0) + _colour("startColorVariance", 0.0, 0.0, 0.0, 0.0) + _colour(
    "finishColor", 1.0, 1.0, 1.0, 0.7) + _colour("finishColorVariance", 0.0, 0.0, 0.0, 0.0) + [
    ("blendFuncSource", GL_SRC_ALPHA),
    ("blendFuncDestination", GL_ONE_MINUS_SRC_ALPHA),
    ("textureFileName", "particle_confetti.png"),
]


def _value(v):
    if isinstance(v, bool):
        raise TypeError("no booleans in particle definitions")
    if isinstance(v, int):
        return "<integer>%d</integer>" % v
    if isinstance(v, float):
        return "<real>%s</real>" % repr(v)
    return "<string>%s</string>" % v


def plist(pairs):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', "<dict>"]
    for k, v in pairs:
        lines.append("\t<key>%s</key>" % k)
        lines.append("\t" + _value(v))
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def definitions():
    return {"New_Event_Complete.plist": plist(SPARKLE), "spray.plist": plist(SPRAY), "confetti.plist": plist(CONFETTI)}
