#!/usr/bin/env python3
"""Writes the three key sounds (sounds/keydown.wav, space.wav, enter.wav).

Each is synthesised here: a short click of filtered noise over a decaying tone, 16-bit
mono at 22050 Hz. Run from this folder; the output goes to ../../sounds/. The same
seed gives the same files.
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'sounds')


def click(duration, tone, noise, decay, seed):
    rnd = random.Random(seed)
    samples = []
    low = 0.0
    for i in range(int(RATE * duration)):
        t = i / RATE
        envelope = math.exp(-t * decay) * min(1.0, i / 30.0)
        low += 0.35 * (rnd.uniform(-1, 1) - low)  # a soft low-pass on the noise
        value = envelope * (noise * low + (1 - noise) * math.sin(2 * math.pi * tone * t))
        samples.append(int(max(-1.0, min(1.0, value)) * 0.6 * 32767))
    return samples


def write(name, samples):
    with wave.open(os.path.join(OUT, name), 'wb') as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(b''.join(struct.pack('<h', s) for s in samples))


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    write('keydown.wav', click(0.045, 1800, 0.7, 120, 1))
    write('space.wav', click(0.080, 900, 0.6, 70, 2))
    enter = click(0.060, 1200, 0.6, 90, 3) + click(0.090, 700, 0.5, 55, 4)
    write('enter.wav', enter)
