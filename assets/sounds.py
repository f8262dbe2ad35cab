"""The game's sounds, synthesised with sox (soft sine, triangle and filtered-noise voices with envelopes)
and encoded to MP3 with lame.

Loops ("bg_sound", "spray", "soap rub", "dryer_hum") are cut so that their end runs straight into their
start: the music is rendered three times over, processed (echo, reverb, mastering), and the middle repeat
is kept, so the tail of each bar rings on into the next, across the seam too; the noise loops are
crossfaded, and their tones last a whole number of cycles.

Levels. The game plays the music at a tenth of full volume (-20 dB) and the effects at full volume, so
the music is mastered loud (thin bass, compressed, limited: LOUD_RMS_DB, peaks under CEILING_DB) and the
continuous effects (the spray, the rub, the brush fill, the dryer hum) sit at SOFT_RMS_DB: in the game
the music plays about 5 dB under them. Short effects (taps, snips, sparkles, jingles) are normalised to a
peak of PEAK_DB, which puts them at about the same loudness as the continuous ones.
"""
import hashlib
import inspect
import os
import shutil
import subprocess
import threading

RATE = 44100
PEAK_DB = -3.0         # short effects: their peak
SOFT_RMS_DB = -24.0    # continuous effects: their RMS level over the whole file
LOUD_RMS_DB = -9.5     # the music: its RMS level over the whole loop
CEILING_DB = -1.0      # no file made to an RMS level may peak above this
_made = [0]
_lock = threading.Lock()


def made_count():
    return _made[0]


def sox(*args):
    # -R: the noise voices and the dither of every conversion draw the same random numbers on each
    # run, so two builds give byte-identical files.
    subprocess.run(["sox", "-R", "-V1"] + [str(a) for a in args], check=True)


def _f(v):
    return "%.6f" % v


# ---- voices --------------------------------------------------------------------------------------------

NOTE_INDEX = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5, "F#": 6, "Gb": 6, "G": 7, "G#": 8,
              "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}


def freq(name):
    """'A4' -> 440.0"""
    n, octave = name[:-1], int(name[-1])
    semis = NOTE_INDEX[n] + 12 * (octave + 1) - 69
    return 440.0 * 2 ** (semis / 12.0)


def tone(path, dur, partials, kind="sine", attack=0.006, shape="l", release=None, vol=0.5):
    """One note of length dur: partials is [(frequency, weight)], mixed to mono, with an envelope that
    rises in `attack` and falls to silence by the end of the note (shape: sox fade type)."""
    n = len(partials)
    release = dur - attack if release is None else release
    args = ["-r", RATE, "-c", n, "-n", "-b", 16, "-c", 1, path, "synth", _f(dur)]
    for fr, _ in partials:
        args += [kind if not isinstance(fr, str) else kind, fr if isinstance(fr, str) else _f(fr)]
    if n > 1:
        args += ["remix", ",".join("%dv%.4f" % (i + 1, w) for i, (_, w) in enumerate(partials))]
    else:
        args += ["vol", _f(partials[0][1])]
    args += ["fade", shape, _f(attack), _f(dur), _f(release), "vol", _f(vol)]
    sox(*args)


def silence(path, dur):
    sox("-r", RATE, "-c", 1, "-n", "-b", 16, "-c", 1, path, "trim", 0, _f(dur))


def noise(path, dur, color="pinknoise", band=(600, 5000), attack=0.01, release=None, shape="q", vol=0.5,
          extra=()):
    release = dur - attack if release is None else release
    sox("-r", RATE, "-c", 1, "-n", "-b", 16, "-c", 1, path, "synth", _f(dur), color,
        "sinc", "%d-%d" % band, *extra, "fade", shape, _f(attack), _f(dur), _f(release), "vol", _f(vol))


def marimba(f):
    return [(f, 0.8), (f * 4.0, 0.12), (f * 2.0, 0.08)]


def bell(f):
    return [(f, 0.75), (f * 2.0, 0.18), (f * 3.0, 0.07)]


def concat(out, parts):
    sox(*parts, out)


def mix(out, parts, gains=None):
    args = ["-m"]
    for i, p in enumerate(parts):
        if gains:
            args += ["-v", _f(gains[i])]
        args.append(p)
    sox(*args, out)


def levels(wav):
    """(peak, RMS) of a file in dBFS, as sox's stats effect measures them."""
    out = subprocess.run(["sox", "-R", "-V1", wav, "-n", "stats"], check=True, capture_output=True, text=True).stderr
    found = {}
    for line in out.splitlines():
        for key in ("Pk lev dB", "RMS lev dB"):
            if line.startswith(key):
                found[key] = float(line[len(key):])
    if len(found) != 2:
        raise SystemExit("sox stats gave no levels for %s" % wav)
    return found["Pk lev dB"], found["RMS lev dB"]


def finish(wav, mp3, effects=(), rms=None):
    """Applies the effects, brings the sound to the house level (a peak of PEAK_DB, or the RMS level
    `rms`) and encodes it."""
    shaped = wav[:-4] + ".shaped.wav"
    norm = wav[:-4] + ".norm.wav"
    if rms is None:
        sox(wav, norm, *effects, "gain", "-n", PEAK_DB)
    else:
        sox(wav, shaped, *effects)
        peak, level = levels(shaped)
        gain = rms - level
        if peak + gain > CEILING_DB:
            raise SystemExit("%s: at %.1f dB RMS it would peak at %.1f dBFS" % (mp3, rms, peak + gain))
        sox(shaped, norm, "gain", _f(gain))
    tmp = mp3 + ".tmp"
    subprocess.run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "112", norm, tmp], check=True)
    os.replace(tmp, mp3)


def seq(work, name, events, step, voice):
    """A track of equal slots: events is a list of (note or None, slots); each note ends silent in its slot."""
    parts = []
    for i, (note, slots) in enumerate(events):
        p = os.path.join(work, "%s_%03d.wav" % (name, i))
        dur = step * slots
        if note is None:
            silence(p, dur)
        else:
            voice(p, dur, note)
        parts.append(p)
    out = os.path.join(work, name + ".wav")
    concat(out, parts)
    return out


def crossfade_loop(work, src, length, xfade, out):
    """Cuts src (at least length + xfade long) into a loop of `length` whose end flows into its start."""
    body = os.path.join(work, "xf_body.wav")
    tail = os.path.join(work, "xf_tail.wav")
    sox(src, body, "trim", 0, _f(length), "fade", "q", _f(xfade))
    sox(src, tail, "trim", _f(length), _f(xfade), "fade", "q", 0, _f(xfade), _f(xfade), "pad", 0, _f(length - xfade))
    mix(out, [body, tail])


# ---- the background music ------------------------------------------------------------------------------

BPM = 112.0
BEAT = 60.0 / BPM
EIGHTH = BEAT / 2
# sixteen bars: C Am F G, C Am F G, F G Em Am, F G C G
CHORDS = ["C", "Am", "F", "G", "C", "Am", "F", "G", "F", "G", "Em", "Am", "F", "G", "C", "G"]
TRIADS = {"C": ["C4", "E4", "G4"], "Am": ["A3", "C4", "E4"], "F": ["F3", "A3", "C4"], "G": ["G3", "B3", "D4"],
          "Em": ["E3", "G3", "B3"]}
ROOTS = {"C": "C3", "Am": "A2", "F": "F2", "G": "G2", "Em": "E2"}
# the tune, in eighths per bar (note, length in eighths)
MELODY = [
    [("E5", 2), ("G5", 2), ("C6", 3), ("B5", 1)], [("A5", 2), ("G5", 2), ("E5", 4)],
    [("F5", 2), ("A5", 2), ("C6", 2), ("A5", 2)], [("G5", 6), (None, 2)],
    [("E5", 2), ("G5", 2), ("C6", 3), ("D6", 1)], [("E6", 2), ("D6", 2), ("C6", 4)],
    [("A5", 2), ("C6", 2), ("B5", 2), ("A5", 2)], [("G5", 6), (None, 2)],
    [("A5", 3), ("G5", 1), ("F5", 2), ("A5", 2)], [("G5", 3), ("F5", 1), ("E5", 2), ("D5", 2)],
    [("E5", 2), ("G5", 2), ("B5", 4)], [("A5", 4), ("C6", 2), ("A5", 2)],
    [("F5", 2), ("A5", 2), ("C6", 2), ("F6", 2)], [("E6", 2), ("D6", 2), ("B5", 4)],
    [("C6", 2), ("G5", 2), ("E5", 2), ("G5", 2)], [("D5", 4), ("G5", 2), (None, 2)],
]


def music(work, mp3):
    def pluck(p, dur, note):
        tone(p, dur, marimba(freq(note)), attack=0.004, shape="l", vol=0.55)

    def arp_voice(p, dur, note):
        tone(p, dur, bell(freq(note)), attack=0.003, shape="l", vol=0.28)

    def bass_voice(p, dur, note):
        tone(p, dur, [(freq(note), 0.9), (freq(note) * 2, 0.1)], kind="sine", attack=0.01, shape="h", vol=0.6)

    def pad_voice(p, dur, chord):
        tone(p, dur, [(freq(n), 0.33) for n in TRIADS[chord]], kind="triangle", attack=0.35, shape="h",
             release=0.6, vol=0.12)

    def shaker(p, dur, note):
        noise(p, dur, "whitenoise", (5000, 10000), attack=0.004, release=dur * 0.8, shape="l", vol=0.05)

    def kick(p, dur, note):
        tone(p, dur, [("120:45", 1.0)], attack=0.002, shape="l", release=0.2, vol=0.35)

    melody = [ev for bar in MELODY for ev in bar]
    arps = []
    for ch in CHORDS:
        t = TRIADS[ch]
        up = [t[0], t[1], t[2], t[1]]
        arps += [(n, 1) for n in (up + up)]
    bass = []
    for ch in CHORDS:
        r = ROOTS[ch]
        fifth = {"C": "G2", "Am": "E2", "F": "C3", "G": "D3", "Em": "B2"}[ch]
        bass += [(r, 3), (r, 1), (fifth, 2), (r, 2)]
    pads = [(ch, 8) for ch in CHORDS]
    shakes = [(None, 1) if i % 2 == 0 else ("x", 1) for i in range(8 * len(CHORDS))]
    kicks = [("k", 2) if i % 2 == 0 else (None, 2) for i in range(4 * len(CHORDS))]

    tracks = [seq(work, "mel", melody, EIGHTH, pluck), seq(work, "arp", arps, EIGHTH, arp_voice),
              seq(work, "bass", bass, EIGHTH, bass_voice), seq(work, "pad", pads, EIGHTH, pad_voice),
              seq(work, "shk", shakes, EIGHTH, shaker), seq(work, "kick", kicks, EIGHTH, kick)]
    one = os.path.join(work, "one.wav")
    # balanced for a phone's speaker: the tune and the chords carry, the bass and the kick round them off
    mix(one, tracks, MUSIC_MIX)
    length = 8 * EIGHTH * len(CHORDS)
    # three repeats, a little echo and room, then the mastering, then the middle repeat is the loop
    three = os.path.join(work, "three.wav")
    concat(three, [one, one, one])
    wet = os.path.join(work, "wet.wav")
    sox(three, wet, "echo", 0.8, 0.7, _f(BEAT * 0.75 * 1000), 0.18, "reverb", 35, 50, 60, "lowpass", 7000)
    loop = os.path.join(work, "loop.wav")
    # (the look-ahead of the compressors delays the whole signal a little; any whole repeat still loops)
    sox(wet, loop, *MASTERING, "trim", "%ds" % int(round(length * RATE)), "%ds" % int(round(length * RATE)))
    finish(loop, mp3, rms=LOUD_RMS_DB)


# Gains of the melody, arpeggio, bass, pad, shaker and kick tracks.
MUSIC_MIX = [1.0, 0.9, 0.35, 1.3, 1.2, 0.45]
# Loud enough to be heard at a tenth of full volume: no bass under what a small speaker plays (it
# would only eat the headroom), a gentle compressor that holds the voices together, and a limiter
# (instant attack, 3 ms look-ahead) that keeps the peaks at the ceiling.
MASTERING = ("highpass", 110, "compand", "0.001,0.1", "6:-70,-70,-45,-20,-20,-11,0,-7", 0, -90, 0.005,
             "gain", "-n", -1, "compand", "0,0.06", "-90,-90,-9,-9,0,-9", 0, -90, 0.003)


# ---- effects -------------------------------------------------------------------------------------------

def title_jingle(work, mp3):
    notes = [("C5", 0.14), ("E5", 0.14), ("G5", 0.14), ("C6", 0.22), ("A5", 0.14), ("C6", 0.14), ("E6", 1.5)]
    parts = []
    for i, (n, d) in enumerate(notes):
        p = os.path.join(work, "t%d.wav" % i)
        tone(p, d if i < len(notes) - 1 else d, marimba(freq(n)), attack=0.004, shape="l", vol=0.6)
        parts.append(p)
    lead = os.path.join(work, "lead.wav")
    concat(lead, parts)
    # a soft chord under the last note and a little twinkle on top
    chord = os.path.join(work, "chord.wav")
    tone(chord, 1.7, [(freq("C4"), 0.35), (freq("E4"), 0.33), (freq("G4"), 0.32)], kind="triangle", attack=0.05,
         shape="h", vol=0.35)
    chord_p = os.path.join(work, "chord_p.wav")
    sox(chord, chord_p, "pad", _f(0.92))
    tw = []
    for i, n in enumerate(("E6", "G6", "C7", "G6")):
        p = os.path.join(work, "tw%d.wav" % i)
        tone(p, 0.09, bell(freq(n)), attack=0.002, shape="l", vol=0.18)
        tw.append(p)
    twc = os.path.join(work, "tw.wav")
    concat(twc, tw)
    twp = os.path.join(work, "tw_p.wav")
    sox(twc, twp, "pad", _f(1.1))
    out = os.path.join(work, "mix.wav")
    mix(out, [lead, chord_p, twp])
    finish(out, mp3, ("reverb", 30, 50, 50, "fade", "h", 0, 2.6, 0.5, "trim", 0, 2.6))


def tap_button(work, mp3):
    a = os.path.join(work, "a.wav")
    tone(a, 0.11, [("520:820", 0.85), ("1040:1640", 0.15)], attack=0.003, shape="l", vol=0.7)
    finish(a, mp3, ("lowpass", 4000, "pad", 0, 0.03))


def tap_other(work, mp3):
    a = os.path.join(work, "a.wav")
    tone(a, 0.09, [(freq("A5"), 0.75), (freq("E6"), 0.25)], attack=0.002, shape="l", vol=0.6)
    finish(a, mp3, ("lowpass", 4500, "pad", 0, 0.03))


def tap_delete(work, mp3):
    a = os.path.join(work, "a.wav")
    tone(a, 0.12, [("620:420", 1.0)], attack=0.003, shape="l", vol=0.6)
    b = os.path.join(work, "b.wav")
    tone(b, 0.16, [("440:260", 1.0)], attack=0.003, shape="l", vol=0.6)
    poof = os.path.join(work, "poof.wav")
    noise(poof, 0.28, "pinknoise", (300, 2500), attack=0.01, shape="l", vol=0.25)
    ab = os.path.join(work, "ab.wav")
    concat(ab, [a, b])
    out = os.path.join(work, "mix.wav")
    mix(out, [ab, poof])
    finish(out, mp3, ("lowpass", 4000, "pad", 0, 0.03))


def sparkle(work, mp3):
    notes = ["G5", "C6", "E6", "G6", "B6", "C7"]
    parts = []
    for i, n in enumerate(notes):
        p = os.path.join(work, "n%d.wav" % i)
        tone(p, 0.075, bell(freq(n)), attack=0.002, shape="l", vol=0.5)
        parts.append(p)
    last = os.path.join(work, "last.wav")
    tone(last, 0.5, bell(freq("G6")), attack=0.002, shape="l", vol=0.35)
    parts.append(last)
    run = os.path.join(work, "run.wav")
    concat(run, parts)
    shimmer = os.path.join(work, "sh.wav")
    noise(shimmer, 0.9, "whitenoise", (4000, 9000), attack=0.3, release=0.6, shape="h", vol=0.04)
    out = os.path.join(work, "mix.wav")
    mix(out, [run, shimmer])
    finish(out, mp3, ("lowpass", 6000, "reverb", 25, 50, 40, "trim", 0, 1.0, "fade", "h", 0, 1.0, 0.3))


def spray(work, mp3):
    length, xf = 2.0, 0.5
    raw = os.path.join(work, "raw.wav")
    # a soft "pssh": pink noise kept to the middle-high band, breathing slowly
    sox("-r", RATE, "-c", 1, "-n", "-b", 16, "-c", 1, raw, "synth", _f(length + xf), "pinknoise",
        "sinc", "900-6500", "lowpass", 5000, "tremolo", 2.0, 25, "vol", 0.6)
    out = os.path.join(work, "loop.wav")
    crossfade_loop(work, raw, length, xf, out)
    finish(out, mp3, rms=SOFT_RMS_DB)


def soap_rub(work, mp3):
    # four brush strokes a loop (back and forth, two heights), each silent at both ends, plus a few soap pops
    strokes = []
    for i, band in enumerate(((700, 2600), (900, 3200), (700, 2600), (1000, 3400))):
        p = os.path.join(work, "st%d.wav" % i)
        noise(p, 0.5, "pinknoise", band, attack=0.16, release=0.3, shape="h", vol=0.6)
        strokes.append(p)
    brush = os.path.join(work, "brush.wav")
    concat(brush, strokes)
    pops = []
    for i, (gap, n) in enumerate(((0.35, "C6"), (0.6, "E6"), (0.45, "G5"), (0.6, None))):
        g = os.path.join(work, "pg%d.wav" % i)
        silence(g, gap)
        pops.append(g)
        if n:
            p = os.path.join(work, "pp%d.wav" % i)
            tone(p, 0.06, [("%f:%f" % (freq(n), freq(n) * 1.5), 1.0)], attack=0.002, shape="l", vol=0.12)
            pops.append(p)
    popw = os.path.join(work, "pops.wav")
    concat(popw, pops)
    popt = os.path.join(work, "pops_t.wav")
    sox(popw, popt, "trim", 0, 2.0)
    out = os.path.join(work, "mix.wav")
    mix(out, [brush, popt])
    finish(out, mp3, ("trim", 0, 2.0), rms=SOFT_RMS_DB)


def snip(work, mp3):
    """The clipper's cut: a tiny tick as the blades meet, then a crisp little "snip" with a short ring,
    on a soft plastic knock (the clipper is a toy, not a blade)."""
    tick = os.path.join(work, "tick.wav")
    noise(tick, 0.012, "whitenoise", (3000, 9000), attack=0.0005, shape="l", vol=0.35)
    cut = os.path.join(work, "cut.wav")
    noise(cut, 0.06, "whitenoise", (2500, 8000), attack=0.001, shape="l", vol=0.7)
    ring = os.path.join(work, "ring.wav")
    tone(ring, 0.16, [(2960.0, 0.5), (4440.0, 0.3), (5920.0, 0.2)], attack=0.001, shape="l", vol=0.2)
    knock = os.path.join(work, "knock.wav")
    tone(knock, 0.05, [("900:520", 1.0)], attack=0.001, shape="l", vol=0.45)
    late = []
    for src in (cut, ring, knock):
        p = src[:-4] + "_late.wav"
        sox(src, p, "pad", _f(0.03))
        late.append(p)
    out = os.path.join(work, "mix.wav")
    mix(out, [tick] + late)
    finish(out, mp3, ("lowpass", 7500, "pad", 0, 0.03))


def brush_fill(work, mp3):
    """The polish going on during the 2 s colour wipe: soft brush strokes that swell and fade with it, a
    gentle glide upwards as the colour rises, and a glint as it reaches the tip."""
    length = 2.0
    brush = os.path.join(work, "brush.wav")
    noise(brush, length, "pinknoise", (500, 3500), attack=0.12, release=0.5, shape="h", vol=0.6,
          extra=("tremolo", 3.0, 35))
    glide = os.path.join(work, "glide.wav")
    tone(glide, length, [("392:784", 0.7), ("784:1568", 0.3)], attack=0.3, shape="h", release=0.6, vol=0.1)
    glints = []
    for i, n in enumerate(("G6", "C7")):
        p = os.path.join(work, "g%d.wav" % i)
        tone(p, 0.12, bell(freq(n)), attack=0.002, shape="l", vol=0.12)
        glints.append(p)
    glint = os.path.join(work, "glint.wav")
    concat(glint, glints)
    glint_p = os.path.join(work, "glint_p.wav")
    sox(glint, glint_p, "pad", _f(length - 0.3))
    out = os.path.join(work, "mix.wav")
    mix(out, [brush, glide, glint_p])
    finish(out, mp3, ("lowpass", 6000, "trim", 0, _f(length)), rms=SOFT_RMS_DB)


def dryer_hum(work, mp3):
    """The dryer running: a soft motor whirr (its tones last a whole number of cycles in the loop) over a
    breath of warm air (crossfaded), gently pulsing like a fan."""
    length, xf = 2.0, 0.5
    # 98 Hz and its harmonics, weighted to the ones a small speaker plays; 8 pulses a loop
    partials = [(98.0, 0.25), (196.0, 0.25), (294.0, 0.3), (392.0, 0.12), (490.0, 0.08)]
    whirr = os.path.join(work, "whirr.wav")
    args = ["-r", RATE, "-c", len(partials), "-n", "-b", 16, "-c", 1, whirr, "synth", _f(length)]
    for f, _ in partials:
        args += ["sine", _f(f)]
    args += ["remix", ",".join("%dv%.4f" % (i + 1, w) for i, (_, w) in enumerate(partials)), "tremolo", 4.0, 20]
    sox(*args)
    raw = os.path.join(work, "air_raw.wav")
    sox("-r", RATE, "-c", 1, "-n", "-b", 16, "-c", 1, raw, "synth", _f(length + xf), "pinknoise",
        "sinc", "250-2000", "lowpass", 1600, "vol", 0.5)
    air = os.path.join(work, "air.wav")
    crossfade_loop(work, raw, length, xf, air)
    out = os.path.join(work, "mix.wav")
    mix(out, [whirr, air], [0.8, 1.0])
    finish(out, mp3, rms=SOFT_RMS_DB)


def cheer(work, mp3):
    """The finished nail: a bright "ta-da!" (two pick-up notes, then a major chord that rings), a run of
    twinkles up the top and a patter of little claps under it. All of it within the second before the
    game moves on (level selection stops the effects as it comes in)."""
    ta = os.path.join(work, "ta.wav")
    tone(ta, 0.09, marimba(freq("G5")), attack=0.003, shape="l", vol=0.55)
    gap = os.path.join(work, "gap.wav")
    silence(gap, 0.03)
    ta2 = os.path.join(work, "ta2.wav")
    tone(ta2, 0.09, marimba(freq("G5")), attack=0.003, shape="l", vol=0.55)
    da_parts = []
    for i, n in enumerate(("C5", "E5", "G5", "C6")):
        p = os.path.join(work, "da%d.wav" % i)
        tone(p, 0.7, bell(freq(n)), attack=0.004, shape="l", vol=0.3)
        da_parts.append(p)
    da = os.path.join(work, "da.wav")
    mix(da, da_parts, [0.7] * len(da_parts))
    lead = os.path.join(work, "lead.wav")
    concat(lead, [ta, gap, ta2, gap, da])
    tw = []
    for i, n in enumerate(("E6", "G6", "C7", "E7", "G7")):
        p = os.path.join(work, "tw%d.wav" % i)
        tone(p, 0.06, bell(freq(n)), attack=0.002, shape="l", vol=0.16)
        tw.append(p)
    run = os.path.join(work, "run.wav")
    concat(run, tw)
    run_p = os.path.join(work, "run_p.wav")
    sox(run, run_p, "pad", _f(0.3))
    # little claps: short noise bursts at fixed, uneven times (the same on every build)
    claps = []
    t = 0.26
    for i, g in enumerate((0.07, 0.05, 0.08, 0.06, 0.05, 0.07, 0.06, 0.08, 0.05)):
        c = os.path.join(work, "c%d.wav" % i)
        noise(c, 0.025, "pinknoise", (900, 6000), attack=0.001, shape="l", vol=0.35 - 0.025 * i)
        pad = os.path.join(work, "cp%d.wav" % i)
        sox(c, pad, "pad", _f(t))
        claps.append(pad)
        t += g
    clap = os.path.join(work, "claps.wav")
    mix(clap, claps)
    out = os.path.join(work, "mix.wav")
    mix(out, [lead, run_p, clap], [1.0, 0.8, 0.3])
    finish(out, mp3, ("lowpass", 7000, "reverb", 20, 50, 40, "trim", 0, 0.95, "fade", "h", 0, 0.95, 0.35))


def not_yet(work, mp3):
    """A tool whose turn has not come: a soft, round "uh-uh", two low notes, the second lower."""
    a = os.path.join(work, "a.wav")
    tone(a, 0.14, [(freq("E4"), 0.85), (freq("E5"), 0.15)], attack=0.01, shape="l", vol=0.6)
    gap = os.path.join(work, "gap.wav")
    silence(gap, 0.05)
    b = os.path.join(work, "b.wav")
    tone(b, 0.2, [(freq("C4"), 0.85), (freq("C5"), 0.15)], attack=0.01, shape="l", vol=0.6)
    out = os.path.join(work, "uh.wav")
    concat(out, [a, gap, b])
    finish(out, mp3, ("lowpass", 1800, "pad", 0, 0.03))


RECIPES = {
    "bg_sound.mp3": music,
    "title.mp3": title_jingle,
    "tap button.mp3": tap_button,
    "particle_sparkle.mp3": sparkle,
    "spray.mp3": spray,
    "soap rub.mp3": soap_rub,
    "tap_delete.mp3": tap_delete,
    "tap_other.mp3": tap_other,
    "snip.mp3": snip,
    "brush_fill.mp3": brush_fill,
    "dryer_hum.mp3": dryer_hum,
    "cheer.mp3": cheer,
    "not_yet.mp3": not_yet,
}


def _build(name, out_dir, work_root):
    fn = RECIPES[name]
    # a sound is remade when this module's text changes
    digest = hashlib.sha1(inspect.getsource(inspect.getmodule(fn)).encode()).hexdigest()
    mp3 = os.path.join(out_dir, name)
    work = os.path.join(work_root, name.replace(" ", "_")[:-4])
    stamp = os.path.join(work_root, name.replace(" ", "_") + ".sha1")
    try:
        with open(stamp) as f:
            if f.read().strip() == digest and os.path.exists(mp3):
                return
    except FileNotFoundError:
        pass
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    fn(work, mp3)
    with open(stamp, "w") as f:
        f.write(digest + "\n")
    shutil.rmtree(work, ignore_errors=True)
    with _lock:
        _made[0] += 1


def submit_all(pool, names, out_dir, work_root):
    os.makedirs(work_root, exist_ok=True)
    for n in names:
        if n not in RECIPES:
            raise SystemExit("no recipe for sound %s" % n)
    # the long one first, so that it overlaps with the images
    names = sorted(names, key=lambda n: n != "bg_sound.mp3")
    return [pool.submit(_build, n, out_dir, work_root) for n in names]
