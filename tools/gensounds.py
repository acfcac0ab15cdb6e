#!/usr/bin/env python3
"""Synthesises the table's fourteen sound effects into <out>/<name>.wav.

Every sound is made here from sine partials and seeded noise, so the output is the same
bytes on every run: RIFF/WAVE, PCM, 2 channels, 44100 Hz, 16 bits, as the software mixer
requires. Usage: gensounds.py <output folder>
"""

import math
import os
import struct
import sys

RATE = 44100


class Noise:
    """xorshift32: a fixed, portable sequence, so the noise never changes between runs."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0


class Track:
    """A stereo buffer that sounds are mixed into at given times and pans."""

    # Onsets start a little after the fade-in, so that it never softens an attack.
    LEAD = 0.004

    def __init__(self, seconds):
        n = int((seconds + self.LEAD) * RATE)
        self.left = [0.0] * n
        self.right = [0.0] * n

    def add(self, start, mono, pan=0.0, gain=1.0):
        # Constant-power pan: -1 left, 0 centre, +1 right.
        angle = (pan + 1.0) * math.pi / 4.0
        gl, gr = math.cos(angle) * gain, math.sin(angle) * gain
        offset = int((start + self.LEAD) * RATE)
        for i, v in enumerate(mono):
            j = offset + i
            if j >= len(self.left):
                break
            self.left[j] += v * gl
            self.right[j] += v * gr

    def finish(self, peak):
        """Scales to the given peak and fades both ends so that nothing clicks."""
        top = max(max(abs(v) for v in self.left), max(abs(v) for v in self.right))
        scale = peak / top if top > 0 else 0.0
        n = len(self.left)
        fade_in, fade_out = int(0.002 * RATE), int(0.02 * RATE)
        for i in range(n):
            g = scale
            if i < fade_in:
                g *= i / fade_in
            if n - i <= fade_out:
                g *= (n - i - 1) / fade_out
            self.left[i] *= g
            self.right[i] *= g
        return self


def tone(freq, seconds, partials=((1.0, 1.0, 1.0),), attack=0.004, glide_to=None):
    """A struck tone: (ratio, level, decay per second relative to length) partials with an
    exponential decay; an optional glide moves the pitch linearly to glide_to."""
    n = int(seconds * RATE)
    release = 0.01 * RATE  # the last 10 ms taper to zero, so a cut tone never clicks
    out = [0.0] * n
    for ratio, level, decay in partials:
        phase = 0.0
        k = decay * 5.0 / seconds
        for i in range(n):
            t = i / RATE
            f = freq if glide_to is None else freq + (glide_to - freq) * (i / n)
            phase += 2.0 * math.pi * f * ratio / RATE
            env = math.exp(-k * t) * min(1.0, t / attack, (n - i) / release)
            out[i] += level * env * math.sin(phase)
    return out


def bell(freq, seconds=0.6):
    # Harmonic partials with faster decay up high: a soft glockenspiel-like note.
    return tone(freq, seconds, ((1.0, 1.0, 1.0), (2.0, 0.35, 1.8), (3.0, 0.12, 3.0), (4.16, 0.05, 4.0)))


def marimba(freq, seconds=0.35):
    return tone(freq, seconds, ((1.0, 1.0, 1.0), (4.0, 0.25, 4.0), (9.2, 0.06, 7.0)), attack=0.002)


def filtered_noise(seconds, seed, low, high, env):
    """Noise through a state-variable band-pass whose centre sweeps from low to high;
    env(t) in 0..1 shapes the level."""
    noise = Noise(seed)
    n = int(seconds * RATE)
    out = [0.0] * n
    lp = bp = 0.0
    damp = 0.6
    for i in range(n):
        frac = i / max(1, n - 1)
        fc = low * (high / low) ** frac
        f = 2.0 * math.sin(math.pi * min(fc, RATE / 6.0) / RATE)
        x = noise.next()
        hp = x - lp - damp * bp
        bp += f * hp
        lp += f * bp
        out[i] = bp * env(i / RATE)
    return out


def chip(seed, pitch=1.0):
    """A clay chip landing on others: a short bright clack with two ringing modes."""
    seconds = 0.07
    click = filtered_noise(seconds, seed, 3500 * pitch, 2600 * pitch, lambda t: math.exp(-t * 140))
    ring = tone(2950 * pitch, seconds, ((1.0, 0.5, 1.6), (1.46, 0.3, 2.4)), attack=0.0005)
    return [c * 0.9 + r * 0.35 for c, r in zip(click, ring)]


def knock():
    """A knuckle on the felt: a low thump with a falling pitch and a little noise."""
    seconds = 0.12
    body = tone(190, seconds, ((1.0, 1.0, 1.2), (2.3, 0.3, 2.5)), attack=0.001, glide_to=120)
    thud = filtered_noise(seconds, 7, 600, 300, lambda t: math.exp(-t * 90))
    return [b + 0.5 * d for b, d in zip(body, thud)]


def swoosh(seconds, seed, low, high):
    def env(t):
        x = t / seconds
        return math.sin(math.pi * min(1.0, x)) ** 2
    return filtered_noise(seconds, seed, low, high, env)


def card_flick(seed):
    slide = swoosh(0.09, seed, 1800, 5200)
    snap = filtered_noise(0.09, seed + 1, 4000, 4000, lambda t: math.exp(-t * 300) if t > 0.07 else 0.0)
    return [s + 0.6 * p for s, p in zip(slide, snap)]


NOTE = {name: 440.0 * 2 ** (semis / 12.0) for name, semis in {
    "C5": 3, "D5": 5, "E5": 7, "G5": 10, "A5": 12, "C6": 15, "E6": 19, "G6": 22, "A6": 24, "C7": 27,
}.items()}


def sound_fold():
    t = Track(0.36)
    t.add(0.0, swoosh(0.32, 11, 2600, 700), pan=-0.2)
    return t.finish(0.45)


def sound_check():
    t = Track(0.34)
    t.add(0.0, knock(), pan=-0.1)
    t.add(0.13, knock(), pan=0.1, gain=0.85)
    return t.finish(0.6)


def sound_call():
    t = Track(0.24)
    t.add(0.0, chip(21), pan=-0.15)
    t.add(0.08, chip(22, 1.04), pan=0.15, gain=0.9)
    return t.finish(0.55)


def sound_bet():
    t = Track(0.3)
    for i, (at, pitch) in enumerate(((0.0, 1.0), (0.06, 1.05), (0.11, 0.97))):
        t.add(at, chip(31 + i, pitch), pan=-0.3 + 0.3 * i, gain=1.0 - 0.1 * i)
    return t.finish(0.55)


def sound_raise():
    t = Track(0.5)
    for i, at in enumerate((0.0, 0.05, 0.09, 0.12)):
        t.add(at, chip(41 + i, 1.0 + 0.03 * i), pan=-0.3 + 0.2 * i, gain=0.9)
    t.add(0.16, marimba(NOTE["E5"], 0.2), gain=0.5)
    t.add(0.24, marimba(NOTE["A5"], 0.26), gain=0.6)
    return t.finish(0.6)


def sound_allin():
    t = Track(1.2)
    at = 0.0
    for i in range(9):
        t.add(at, chip(51 + i, 0.95 + 0.02 * (i % 4)), pan=-0.5 + 0.125 * i, gain=0.8)
        at += 0.055 - 0.004 * i
    for i, n in enumerate(("C5", "E5", "G5")):
        t.add(0.18 + 0.09 * i, bell(NOTE[n], 0.5), pan=-0.2 + 0.2 * i, gain=0.45)
    for n in ("C6", "E6", "G6"):
        t.add(0.45, bell(NOTE[n], 0.75), gain=0.35)
    return t.finish(0.7)


def sound_dealtwocards():
    t = Track(0.3)
    t.add(0.0, card_flick(61), pan=-0.25)
    t.add(0.13, card_flick(63), pan=0.25)
    return t.finish(0.5)


def chime_sequence(notes, step, length, tail):
    t = Track(step * (len(notes) - 1) + tail + 0.05)
    for i, n in enumerate(notes):
        t.add(step * i, bell(NOTE[n], length), pan=-0.3 + 0.6 * i / max(1, len(notes) - 1))
    return t


def sound_blinds1():
    return chime_sequence(("G5", "C6"), 0.16, 0.6, 0.6).finish(0.5)


def sound_blinds2():
    return chime_sequence(("G5", "C6", "E6"), 0.13, 0.55, 0.55).finish(0.55)


def sound_blinds3():
    return chime_sequence(("C6", "E6", "G6", "C7", "G6", "C7"), 0.1, 0.45, 0.5).finish(0.6)


def sound_lobbychatnotify():
    t = Track(0.45)
    t.add(0.0, marimba(NOTE["A5"], 0.25), pan=-0.1, gain=0.8)
    t.add(0.09, marimba(NOTE["E6"], 0.34), pan=0.1)
    return t.finish(0.45)


def sound_playerconnected():
    t = Track(0.45)
    t.add(0.0, tone(420, 0.22, ((1.0, 1.0, 1.5), (2.0, 0.2, 3.0)), attack=0.01, glide_to=840))
    t.add(0.12, bell(NOTE["G5"], 0.33), gain=0.4)
    return t.finish(0.45)


def sound_onlinegameready():
    t = Track(1.1)
    for i, n in enumerate(("C5", "E5", "G5")):
        t.add(0.1 * i, marimba(NOTE[n], 0.3), pan=-0.3 + 0.3 * i, gain=0.8)
    for n in ("C6", "E6", "G6", "C5"):
        t.add(0.3, bell(NOTE[n], 0.8), gain=0.4)
    return t.finish(0.6)


def sound_yourturn():
    t = Track(0.75)
    for at in (0.0, 0.2):
        t.add(at, bell(NOTE["A5"], 0.5), gain=1.0)
        t.add(at, bell(NOTE["E6"], 0.5), gain=0.4)
    return t.finish(0.6)


SOUNDS = {
    "allin": sound_allin,
    "bet": sound_bet,
    "blinds_raises_level1": sound_blinds1,
    "blinds_raises_level2": sound_blinds2,
    "blinds_raises_level3": sound_blinds3,
    "call": sound_call,
    "check": sound_check,
    "dealtwocards": sound_dealtwocards,
    "fold": sound_fold,
    "lobbychatnotify": sound_lobbychatnotify,
    "onlinegameready": sound_onlinegameready,
    "playerconnected": sound_playerconnected,
    "raise": sound_raise,
    "yourturn": sound_yourturn,
}


def write_wav(path, track):
    frames = bytearray()
    for l, r in zip(track.left, track.right):
        frames += struct.pack("<hh", *(max(-32768, min(32767, int(round(v * 32767)))) for v in (l, r)))
    fmt = struct.pack("<HHIIHH", 1, 2, RATE, RATE * 4, 4, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gensounds.py <output folder>")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in SOUNDS.items():
        write_wav(os.path.join(out, name + ".wav"), make())


if __name__ == "__main__":
    main()
