#!/usr/bin/env python3
"""Writes the program's two wave sounds into resources/: a two-tone ring for a visitor who waits
(ringin.wav) and a short soft tone for a chat line (incoming.wav). 16-bit mono at 22050 Hz."""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def tone(freq, seconds, volume):
    n = int(RATE * seconds)
    attack = int(RATE * 0.01)
    out = []
    for i in range(n):
        # a short attack, then an exponential fade, so no click at either end
        envelope = min(1.0, i / attack) * math.exp(-4.0 * i / n) * (1 - i / n)
        out.append(volume * envelope * math.sin(2 * math.pi * freq * i / RATE))
    return out


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources")
    write(out / "ringin.wav", tone(880, 0.22, 0.6) + tone(1175, 0.35, 0.6))
    write(out / "incoming.wav", tone(660, 0.18, 0.45))


if __name__ == "__main__":
    main()
