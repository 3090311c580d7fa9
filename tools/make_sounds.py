#!/usr/bin/env python3
"""Synthesises the game's sound effects into assets/sounds/*.wav (mono, 16-bit, 44.1 kHz).

Every effect is a few lines of plain synthesis below: tones, noise, envelopes and a one-pole
filter, with a fixed random seed, so the files come out the same each time. Each effect is
scaled to its own peak level (dBFS) and never clips. Standard library only:

  python3 tools/make_sounds.py             writes the files and prints peak and RMS levels
  python3 tools/make_sounds.py --check     fails if a committed file differs from what it makes
"""

import io
import math
import pathlib
import random
import struct
import sys
import wave

from generated import arguments, emit, finish

RATE = 44100
ROOT = pathlib.Path(__file__).resolve().parent.parent
TAU = 2 * math.pi


# ---- Building blocks ----

def seconds(length):
    return [i / RATE for i in range(int(length * RATE))]


def envelope(t, attack, decay):
    """Rises linearly over `attack` seconds, then falls exponentially with time constant `decay`."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def noise(count, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1, 1) for _ in range(count)]


def lowpass(samples, cutoff):
    """One-pole low-pass; `cutoff` is a fixed frequency or a function of the sample index."""
    out, y = [], 0.0
    for i, x in enumerate(samples):
        fc = cutoff(i) if callable(cutoff) else cutoff
        a = 1 - math.exp(-TAU * fc / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def tone(freq, length, attack=0.005, decay=0.1, partials=((1, 1.0),)):
    out = []
    for t in seconds(length):
        e = envelope(t, attack, decay)
        out.append(e * sum(a * math.sin(TAU * freq * k * t) for k, a in partials))
    return out


def mix(*tracks):
    length = max(len(t) for t, _ in tracks)
    out = [0.0] * length
    for track, start in tracks:
        begin = int(start * RATE)
        for i, x in enumerate(track):
            if begin + i < length:
                out[begin + i] += x
            else:
                out.append(x)
    return out


def fade_out(samples, length=0.01):
    n = min(len(samples), int(length * RATE))
    for i in range(n):
        samples[-1 - i] *= i / n
    return samples


# ---- The effects ----

def click():
    # A short wooden tick: a damped 1.6 kHz tone and a breath of noise.
    # The body rings 30 ms: denser for its peak, it stands over the louder music the limiter allows.
    body = tone(1600, 0.06, attack=0.0005, decay=0.03, partials=((1, 1.0), (2.7, 0.3)))
    hiss = [x * envelope(t, 0.0002, 0.002) for x, t in zip(noise(len(body), 1), seconds(0.06))]
    return [a + 0.4 * b for a, b in zip(body, hiss)]


def start():
    # A rising major arpeggio of bells: C5 E5 G5 C6.
    bell = ((1, 1.0), (2, 0.35), (3, 0.12))
    notes = [(523.25, 0.0), (659.25, 0.09), (783.99, 0.18), (1046.5, 0.27)]
    return mix(*[(tone(f, 0.7 - at, decay=0.18 if i < 3 else 0.3, partials=bell), at)
                 for i, (f, at) in enumerate(notes)])


def explosion():
    # A burst of noise closing from bright to dark, over a falling low rumble.
    length = 1.6
    n = int(length * RATE)
    burst = lowpass(noise(n, 2), lambda i: 200 + 5000 * math.exp(-i / (0.15 * RATE)))
    rumble = [math.sin(TAU * (55 - 20 * t) * t) for t in seconds(length)]
    return [(1.6 * b + 0.5 * r) * envelope(t, 0.004, 0.35)
            for b, r, t in zip(burst, rumble, seconds(length))]


def smash():
    # Something breaking: a hard crack of noise and a few clangy partials that die fast.
    length = 0.7
    crack = [x * envelope(t, 0.001, 0.05) for x, t in zip(lowpass(noise(int(length * RATE), 3), 6000), seconds(length))]
    clang = mix(*[(tone(f, length, attack=0.001, decay=d), 0.0) for f, d in ((523, 0.12), (1187, 0.08), (1931, 0.05), (2870, 0.04))])
    debris = [x * envelope(t, 0.05, 0.12) for x, t in zip(lowpass(noise(int(length * RATE), 4), 3000), seconds(length))]
    # The clang and the debris carry more of it than the crack: less peak for the same body.
    return [1.0 * c + 0.5 * k + 0.8 * d for c, k, d in zip(crack, clang, debris)]


def pickup():
    # A bright two-note chime, B5 then E6.
    chime = ((1, 1.0), (2, 0.25), (4, 0.08))
    return mix((tone(987.77, 0.12, decay=0.05, partials=chime), 0.0),
               (tone(1318.5, 0.3, decay=0.09, partials=chime), 0.07))


def nearmiss():
    # A car swishing past: band-limited noise that swells and fades, with a falling hum.
    length = 0.8
    hiss = lowpass(noise(int(length * RATE), 5), lambda i: 600 + 2500 * math.sin(math.pi * i / (length * RATE)))
    swell = [math.sin(math.pi * t / length) ** 2 for t in seconds(length)]
    phase, hum = 0.0, []
    for t in seconds(length):
        phase += TAU * (420 - 220 * t / length) / RATE
        hum.append(math.sin(phase))
    return [(1.4 * h + 0.25 * m) * s for h, m, s in zip(hiss, hum, swell)]


def backfire():
    # An exhaust pop: a low thump with a burst of dark noise.
    length = 0.4
    thump = [math.sin(TAU * (90 - 50 * t) * t) * envelope(t, 0.002, 0.06) for t in seconds(length)]
    pop = [x * envelope(t, 0.0005, 0.03) for x, t in zip(lowpass(noise(int(length * RATE), 6), 1800), seconds(length))]
    return [0.9 * a + 1.5 * b for a, b in zip(thump, pop)]


def engine():
    # The car on the road, a loop of exactly 1 s that the game plays faster as the car speeds
    # up: a 60 Hz engine note with its harmonics, throbbing at 30 Hz, over tyre hiss. Every
    # tone has a whole number of cycles in the loop, and the hiss's end is blended into its
    # start, so the loop has no seam.
    length, blend = 1.0, int(0.05 * RATE)
    n = int(length * RATE)
    hiss = lowpass(noise(n + blend, 7), 900)
    hiss = [hiss[i] * (i / blend) + hiss[n + i] * (1 - i / blend) if i < blend else hiss[i] for i in range(n)]
    out = []
    for t, h in zip(seconds(length), hiss):
        note = sum(a * math.sin(TAU * 60 * k * t) for k, a in ((1, 1.0), (2, 0.6), (3, 0.35), (4, 0.2), (6, 0.1)))
        throb = 0.75 + 0.25 * math.sin(TAU * 30 * t)
        out.append(note * throb + 1.2 * h)
    return out


# name: (synthesis, peak in dBFS)
EFFECTS = {
    "click.wav": (click, -6.0),
    "start.wav": (start, -7.0),
    "explosion.wav": (explosion, -8.0),
    "smash.wav": (smash, -8.0),
    "pickup.wav": (pickup, -9.0),
    "nearmiss.wav": (nearmiss, -7.0),
    "backfire.wav": (backfire, -7.0),
}
# Looping clips: as the effects, but not faded out at their end.
LOOPS = {
    "engine.wav": (engine, -12.0),
}


# ---- Output ----

def to_pcm(samples, peak_db, loop=False):
    samples = list(samples) if loop else fade_out(list(samples))
    top = max(abs(x) for x in samples)
    scale = 10 ** (peak_db / 20) * 32767 / top
    return [max(-32767, min(32767, int(round(x * scale)))) for x in samples]


def wav_bytes(pcm):
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack(f"<{len(pcm)}h", *pcm))
    return buffer.getvalue()


def levels(pcm):
    """Peak and RMS in dBFS (0 dBFS is a full-scale 16-bit sample)."""
    peak = max(abs(x) for x in pcm) / 32768
    rms = math.sqrt(sum(x * x for x in pcm) / len(pcm)) / 32768
    return 20 * math.log10(peak), 20 * math.log10(rms)


def main():
    args = arguments(__doc__, out=ROOT / "assets" / "sounds")
    stale = []
    clips = [(name, synth, peak_db, False) for name, (synth, peak_db) in EFFECTS.items()]
    clips += [(name, synth, peak_db, True) for name, (synth, peak_db) in LOOPS.items()]
    for name, synth, peak_db, loop in clips:
        pcm = to_pcm(synth(), peak_db, loop)
        data = wav_bytes(pcm)
        if emit(args.out / name, data, args.check, stale):
            peak, rms = levels(pcm)
            print(f"{name:14} {len(pcm) / RATE:5.2f} s  peak {peak:6.1f} dBFS  RMS {rms:6.1f} dBFS")
    return finish("make_sounds", stale)


if __name__ == "__main__":
    sys.exit(main())
