#!/usr/bin/env python3
"""Writes the application's short sounds (resources/sounds/*.wav): 16-bit mono PCM at 22050 Hz.

"Plop sound": a drop whose pitch falls quickly, for the guided tour's bursting dot.
"Ping": a short bright tone that fades, for the error simulator.
Run again after changing a sound; the files are committed.
"""
import math
import os
import struct
import wave

RATE = 22050


def write(name, samples):
    folder = os.path.join(os.path.dirname(__file__), '..', 'resources', 'sounds')
    with wave.open(os.path.join(folder, name + '.wav'), 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b''.join(struct.pack('<h', int(max(-1, min(1, s)) * 32000)) for s in samples))


def plop():
    n = int(RATE * 0.12)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        frequency = 180 + 700 * math.exp(-t * 40)  # falls from 880 Hz towards 180 Hz
        phase += 2 * math.pi * frequency / RATE
        attack = min(1.0, i / (RATE * 0.004))
        yield 0.8 * attack * math.exp(-t * 30) * math.sin(phase)


def ping():
    n = int(RATE * 0.35)
    for i in range(n):
        t = i / RATE
        attack = min(1.0, i / (RATE * 0.003))
        tone = math.sin(2 * math.pi * 1320 * t) + 0.3 * math.sin(2 * math.pi * 2640 * t)
        yield 0.55 * attack * math.exp(-t * 12) * tone


write('Plop sound', list(plop()))
write('Ping', list(ping()))
