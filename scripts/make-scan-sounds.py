#!/usr/bin/env python3
"""Writes the two scan feedback sounds: a short high beep for an accepted code and a low double buzz for a code
that matches nothing. 16-bit mono PCM at 22,050 Hz, with short fades so that they do not click."""

import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def tone(frequency, seconds, volume=0.55):
    count = int(RATE * seconds)
    fade = int(RATE * 0.006)
    samples = []
    for i in range(count):
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        samples.append(volume * envelope * math.sin(2 * math.pi * frequency * i / RATE))
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "app/warehouse/scanning/sounds"
    folder.mkdir(parents=True, exist_ok=True)
    write(folder / "scan_accepted.wav", tone(1760, 0.09))
    write(folder / "scan_unmatched.wav", tone(330, 0.12) + silence(0.06) + tone(262, 0.2))


if __name__ == "__main__":
    main()
