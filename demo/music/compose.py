#!/usr/bin/env python3
"""Writes the demo's three themes as Standard MIDI Files (format 0) beside this program.

Plain Python, no packages: run it again only to recompose. Each theme is a short loop (a
marker `loop` after the set-up), so that the three fit the 8 KiB music bank together.
"""
from pathlib import Path

PPQ = 96  # ticks per quarter note
HERE = Path(__file__).resolve().parent

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """'C4' is 60; a '#' or 'b' after the letter raises or lowers it."""
    note = NAMES[name[0]]
    rest = name[1:]
    if rest[0] in "#b":
        note += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + note


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def line(channel, notes, velocity):
    """Timed events of a melody: notes as 'E5:1' (a quarter), '-:2' a rest, 'C4+E4+G4:4' a chord."""
    events = []
    t = 0
    for item in notes.split():
        what, length = item.split(":")
        ticks = int(float(length) * PPQ)
        if what != "-":
            for name in what.split("+"):
                p = pitch(name)
                events.append((t, 1, bytes([0x90 | channel, p, velocity])))
                # Released a little early, so that repeated notes are heard as two.
                events.append((t + ticks - 6, 0, bytes([0x80 | channel, p, 0])))
        t += ticks
    return events, t


def song(path, tempo_bpm, voices, parts):
    """voices: (channel, program, volume); parts: (channel, notes, velocity)."""
    head = bytearray()
    head += vlq(0) + bytes([0xFF, 0x51, 3]) + (60_000_000 // tempo_bpm).to_bytes(3, "big")
    for channel, program, volume in voices:
        head += vlq(0) + bytes([0xC0 | channel, program])
        head += vlq(0) + bytes([0xB0 | channel, 7, volume])
    head += vlq(0) + bytes([0xFF, 0x06, 4]) + b"loop"
    events = []
    lengths = set()
    for channel, notes, velocity in parts:
        got, length = line(channel, notes, velocity)
        events += got
        lengths.add(length)
    assert len(lengths) == 1, f"{path}: the parts differ in length {sorted(lengths)}"
    end = lengths.pop()
    events.sort(key=lambda e: (e[0], e[1]))  # note offs before note ons of the same tick
    body = bytearray()
    now = 0
    for t, _, message in events:
        body += vlq(t - now) + message
        now = t
    body += vlq(end - now) + bytes([0xFF, 0x2F, 0])
    track = bytes(head + body)
    data = b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big")
    data += PPQ.to_bytes(2, "big")
    data += b"MTrk" + len(track).to_bytes(4, "big") + track
    (HERE / path).write_bytes(data)


# The title: a music box over soft strings, slow, in F major.
song("title.mid", 76,
     [(0, 10, 127), (1, 49, 90)],
     [(0, "A5:1 C6:1 A5:1 G5:1 F5:2 C5:2 "
          "D5:1 F5:1 A5:1 G5:1 E5:4 "
          "F5:1 A5:1 C6:1 D6:1 C6:2 A5:2 "
          "Bb5:1 A5:1 G5:1 E5:1 F5:4", 104),
      (1, "F3+A3+C4:4 D3+F3+A3:4 Bb2+D3+F3:4 C3+E3+G3:4 "
          "F3+A3+C4:4 D3+F3+A3:4 Bb2+D3+G3:4 C3+F3+A3:4", 72)])

# The village: a flute and a plucked guitar at a walking pace, in G major.
song("village.mid", 108,
     [(0, 73, 96), (1, 24, 84), (2, 32, 90)],
     [(0, "G5:1 B5:0.5 A5:0.5 G5:1 D5:1 E5:1 G5:1 D5:2 "
          "C5:1 E5:0.5 D5:0.5 C5:1 A4:1 B4:1 D5:1 G4:2 "
          "G5:1 B5:0.5 A5:0.5 G5:1 D5:1 E5:1 G5:1 A5:2 "
          "B5:1 A5:0.5 G5:0.5 F#5:1 A5:1 G5:4", 90),
      (1, "-:0.5 G3+B3+D4:0.5 -:0.5 G3+B3+D4:0.5 -:0.5 E3+G3+B3:0.5 -:0.5 E3+G3+B3:0.5 "
          "-:0.5 C3+E3+G3:0.5 -:0.5 C3+E3+G3:0.5 -:0.5 D3+F#3+A3:0.5 -:0.5 D3+F#3+A3:0.5 "
          "-:0.5 A2+C3+E3:0.5 -:0.5 A2+C3+E3:0.5 -:0.5 G3+B3+D4:0.5 -:0.5 G3+B3+D4:0.5 "
          "-:0.5 C3+E3+G3:0.5 -:0.5 D3+F#3+A3:0.5 -:0.5 G3+B3+D4:0.5 -:0.5 G3+B3+D4:0.5 "
          "-:0.5 G3+B3+D4:0.5 -:0.5 G3+B3+D4:0.5 -:0.5 E3+G3+B3:0.5 -:0.5 E3+G3+B3:0.5 "
          "-:0.5 C3+E3+G3:0.5 -:0.5 C3+E3+G3:0.5 -:0.5 D3+F#3+A3:0.5 -:0.5 D3+F#3+A3:0.5 "
          "-:0.5 C3+E3+G3:0.5 -:0.5 D3+F#3+A3:0.5 -:0.5 G3+B3+D4:0.5 -:0.5 G3+B3+D4:0.5 "
          "-:0.5 G3+B3+D4:0.5 -:0.5 G3+B3+D4:0.5 -:0.5 G3+B3+D4:0.5 -:0.5 G3+B3+D4:0.5", 70),
      (2, "G2:2 E2:2 C2:2 D2:2 A2:2 G2:2 C2:1 D2:1 G2:2 "
          "G2:2 E2:2 C2:2 D2:2 C2:2 D2:2 G2:4", 90)])

# The hill and the ending: a harp under a slow oboe and warm strings, in D minor to F.
song("hill.mid", 66,
     [(0, 68, 92), (1, 46, 84), (2, 48, 64)],
     [(0, "A4:2 D5:1 E5:1 F5:3 E5:1 D5:2 C5:2 A4:4 "
          "Bb4:2 A4:1 G4:1 A4:2 C5:2 D5:4 -:4", 82),
      (1, "D3:0.5 A3:0.5 D4:0.5 F4:0.5 D3:0.5 A3:0.5 D4:0.5 F4:0.5 "
          "Bb2:0.5 F3:0.5 Bb3:0.5 D4:0.5 Bb2:0.5 F3:0.5 Bb3:0.5 D4:0.5 "
          "F2:0.5 C3:0.5 F3:0.5 A3:0.5 C3:0.5 G3:0.5 C4:0.5 E4:0.5 "
          "D3:0.5 A3:0.5 D4:0.5 F4:0.5 A2:0.5 E3:0.5 A3:0.5 C#4:0.5 "
          "G2:0.5 D3:0.5 G3:0.5 Bb3:0.5 G2:0.5 D3:0.5 G3:0.5 Bb3:0.5 "
          "F2:0.5 C3:0.5 F3:0.5 A3:0.5 A2:0.5 E3:0.5 A3:0.5 C#4:0.5 "
          "D3:0.5 A3:0.5 D4:0.5 F4:0.5 D3:0.5 A3:0.5 D4:0.5 F4:0.5 "
          "D3:0.5 A3:0.5 D4:0.5 F4:0.5 D3:0.5 A3:0.5 D4:0.5 F4:0.5", 72),
      (2, "D3+F3+A3:4 Bb2+D3+F3:4 F3+A3+C4:2 C3+E3+G3:2 D3+F3+A3:2 A2+C#3+E3:2 "
          "G2+Bb2+D3:4 F3+A3+C4:2 A2+C#3+E3:2 D3+F3+A3:8", 56)])
