#!/usr/bin/env python3
"""Builds the game's music: standard MIDI files from the note text in tools/music/*.txt.

Each text file is one carol arranged by us: a few "key: value" lines, then a `melody:` part
and a `chords:` part, bars separated by "|".

  melody notes   NAME:BEATS, NAME like C4, F#4, Bb3 (middle C is C4) or R for a rest;
                 BEATS in quarter notes (".5" is an eighth, "1.5" a dotted quarter)
  chords         one chord symbol per bar, or several sharing the bar evenly:
                 root (C, F#, Bb...) plus "", "m", "7", "m7", "maj7" or "dim"

Every bar must fill the meter, except a short first bar (a pickup) and a short last bar; the
chord part must have as many bars as the melody. The result is a type-1 MIDI file with a tempo
track, the melody, a chord pad, a bass and (with "drums: yes") a light beat, repeated
`repeat` times. Standard library only:

  python3 tools/make_music.py            writes assets/music/*.mid
  python3 tools/make_music.py --check    fails if a committed file differs from what it makes
"""

import pathlib
import re
import struct
import sys

from generated import arguments, emit, finish

TICKS = 480  # per quarter note
ROOT = pathlib.Path(__file__).resolve().parent.parent
COMMENT_RE = re.compile(r"(?:^|\s)#")
NOTE_RE = re.compile(r"^([A-G])([#b]?)(-?\d)$")
CHORD_RE = re.compile(r"^([A-G])([#b]?)(maj7|m7|m|7|dim|)$")
SEMITONE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
                "maj7": (0, 4, 7, 11), "dim": (0, 3, 6)}

MELODY, CHORDS, BASS, DRUMS = 0, 1, 2, 9  # MIDI channels (9 is the percussion channel)


class NoteError(Exception):
    pass


# ---- Reading the note text ----

def parse_carol(path):
    meta, parts, part = {}, {"melody": [], "chords": []}, None
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = COMMENT_RE.split(raw, 1)[0].strip()  # "#" after a space starts a comment; F#4 is a note
        if not line:
            continue
        if line in ("melody:", "chords:"):
            part = line[:-1]
            continue
        if part is None:
            key, sep, value = line.partition(":")
            if not sep:
                raise NoteError(f"{path.name}:{number}: expected 'key: value'")
            meta[key.strip()] = value.strip()
        else:
            parts[part].append((number, line))
    for key in ("title", "output", "tempo", "meter", "melody-program", "chord-program", "bass-program"):
        if key not in meta:
            raise NoteError(f"{path.name}: missing '{key}:'")
    return meta, bars_of(path, parts["melody"]), bars_of(path, parts["chords"])


def bars_of(path, lines):
    """The bars of a part: lists of (line number, token), split at '|' across lines."""
    bars, current = [], []
    for number, line in lines:
        for token in line.replace("|", " | ").split():
            if token == "|":
                bars.append(current)
                current = []
            else:
                current.append((number, token))
    if current:
        bars.append(current)
    return [b for b in bars if b]


def pitch(name, where):
    if name == "R":
        return None
    m = NOTE_RE.match(name)
    if not m:
        raise NoteError(f"{where}: '{name}' is not a note (like C4, F#4, Bb3 or R)")
    letter, accidental, octave = m.groups()
    value = 12 * (int(octave) + 1) + SEMITONE[letter] + {"": 0, "#": 1, "b": -1}[accidental]
    if not 0 <= value <= 127:
        raise NoteError(f"{where}: '{name}' is outside the MIDI range")
    return value


def chord(symbol, where):
    m = CHORD_RE.match(symbol)
    if not m:
        raise NoteError(f"{where}: '{symbol}' is not a chord (like C, Am, G7, Bbmaj7)")
    letter, accidental, quality = m.groups()
    root = SEMITONE[letter] + {"": 0, "#": 1, "b": -1}[accidental]
    return root % 12, CHORD_SHAPES[quality]


def melody_notes(path, bars, bar_beats):
    """(start beat, beats, pitch or None) for every note, and the length of each bar."""
    notes, lengths, at = [], [], 0.0
    for index, bar in enumerate(bars):
        length = 0.0
        for number, token in bar:
            where = f"{path.name}:{number}"
            name, sep, beats = token.partition(":")
            try:
                duration = float(beats) if sep else float("nan")
            except ValueError:
                duration = float("nan")
            if not duration > 0:
                raise NoteError(f"{where}: '{token}' needs a length in beats, like G4:1.5")
            notes.append((at + length, duration, pitch(name, where)))
            length += duration
        first, last = index == 0, index == len(bars) - 1
        if abs(length - bar_beats) > 1e-6 and not ((first or last) and length < bar_beats):
            raise NoteError(f"{path.name}:{bar[0][0]}: bar {index + 1} holds {length:g} beats, "
                            f"the meter wants {bar_beats:g}")
        lengths.append(length)
        at += length
    return notes, lengths


# ---- Arranging ----

def arrange(path, meta, melody_bars, chord_bars):
    num, _, den = meta["meter"].partition("/")
    num, den = int(num), int(den)
    bar_beats = num * 4 / den
    notes, lengths = melody_notes(path, melody_bars, bar_beats)
    if len(chord_bars) != len(melody_bars):
        raise NoteError(f"{path.name}: {len(chord_bars)} chord bars for {len(melody_bars)} melody bars")
    song_beats = sum(lengths)
    repeat = int(meta.get("repeat", "1"))
    drums = meta.get("drums", "no") == "yes"
    # A pickup and a short last bar make one whole bar together, so repeats stay in time.
    events = {MELODY: [], CHORDS: [], BASS: [], DRUMS: []}
    for turn in range(repeat):
        offset = turn * song_beats
        for start, beats, p in notes:
            if p is not None:
                events[MELODY].append((offset + start, beats * 0.95, p, 100))
        at = offset
        for bar, length in zip(chord_bars, lengths):
            share = length / len(bar)
            for i, (number, symbol) in enumerate(bar):
                root, shape = chord(symbol, f"{path.name}:{number}")
                t = at + i * share
                for interval in shape:  # pad around middle C
                    events[CHORDS].append((t, share * 0.98, 48 + (root + interval) % 12, 58))
                bass = 36 + root
                events[BASS].append((t, min(share, 1.0) * 0.9, bass, 90))
                if share >= 2:  # the fifth on the second half of a long chord
                    events[BASS].append((t + share / 2, min(share / 2, 1.0) * 0.9, bass + 7, 80))
            if drums:
                beat = 0.0
                while beat < length - 1e-6:
                    t = at + beat
                    events[DRUMS].append((t, 0.25, 42, 60))  # closed hat on every beat
                    if abs(beat) < 1e-6:
                        events[DRUMS].append((t, 0.25, 36, 90))  # kick on the downbeat
                    elif abs(beat - bar_beats / 2) < 1e-6 and num % 2 == 0:
                        events[DRUMS].append((t, 0.25, 38, 70))  # snare mid-bar
                    beat += 1.0
            at += length
    return events, (num, den), bar_beats, song_beats * repeat


# ---- Writing MIDI ----

def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(timed):
    """timed: (tick, order, bytes) messages; written in time order as one MTrk chunk."""
    body, last = bytearray(), 0
    for tick, _, message in sorted(timed, key=lambda m: (m[0], m[1])):
        body += varlen(tick - last) + message
        last = tick
    body += varlen(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def midi_bytes(meta, events, meter, total_beats):
    tick = lambda beats: int(round(beats * TICKS))
    tempo_us = int(round(60_000_000 / float(meta["tempo"])))
    title = meta["title"].encode("ascii", "replace")
    denominator_power = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4}[meter[1]]
    conductor = [
        (0, 0, b"\xff\x03" + varlen(len(title)) + title),
        (0, 1, b"\xff\x51\x03" + tempo_us.to_bytes(3, "big")),
        (0, 2, bytes([0xFF, 0x58, 0x04, meter[0], denominator_power, 24, 8])),
        (tick(total_beats), 3, b"\xff\x01\x00"),  # marks the loop's end: the last bar rings out
    ]
    chunks = [track_chunk(conductor)]
    programs = {MELODY: meta["melody-program"], CHORDS: meta["chord-program"], BASS: meta["bass-program"]}
    levels = {MELODY: 100, CHORDS: 70, BASS: 95, DRUMS: 80}
    for channel in (MELODY, CHORDS, BASS, DRUMS):
        if not events[channel]:
            continue
        timed = [(0, 0, bytes([0xB0 | channel, 7, levels[channel]]))]
        if channel != DRUMS:
            timed.append((0, 1, bytes([0xC0 | channel, int(programs[channel])])))
        for start, beats, p, velocity in events[channel]:
            on, off = tick(start), tick(start + beats)
            timed.append((off, 2, bytes([0x80 | channel, p, 0])))  # offs before ons at a tick
            timed.append((on, 3, bytes([0x90 | channel, p, velocity])))
        chunks.append(track_chunk(timed))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TICKS)
    return header + b"".join(chunks)


def build(path):
    meta, melody_bars, chord_bars = parse_carol(path)
    events, meter, _, total = arrange(path, meta, melody_bars, chord_bars)
    return meta["output"], midi_bytes(meta, events, meter, total)


def main():
    args = arguments(__doc__, out=ROOT / "assets" / "music")
    stale = []
    for path in sorted((ROOT / "tools" / "music").glob("*.txt")):
        try:
            name, data = build(path)
        except NoteError as e:
            print(f"make_music: {e}", file=sys.stderr)
            return 2
        target = args.out / name
        if emit(target, data, args.check, stale):
            print(f"{target.relative_to(ROOT) if target.is_relative_to(ROOT) else target}: {len(data)} bytes")
    return finish("make_music", stale)


if __name__ == "__main__":
    sys.exit(main())
