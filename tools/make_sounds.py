#!/usr/bin/env python3
"""Renders the game's sounds from their description (tools/sounds.json) into assets/sounds/.

    tools/make_sounds.py [DESCRIPTION] [OUTPUT_FOLDER]

Every clip is rendered as mono 16-bit PCM at the description's rate and shipped as Ogg Vorbis
(oggenc, from Debian's vorbis-tools, at quality 6: a tenth of the WAV's size, and on these
synthesised voices a listener can't tell it from the PCM). Voices are a few harmonics read from a
one-cycle table under an envelope (attack, decay toward a sustain level, release), with optional
detuned copies, vibrato and a pitch bend into the note. Effects are cut to their length with a short
fade at the end; music is rendered into a circular buffer so that its end runs into its start
without a seam. Each clip is normalised to its peak_db. Python's standard library only, and the
same description always gives the same files.
"""
import json
import math
import random
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

TABLE_SIZE = 2048
OGG_QUALITY = 6
NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
CHORD_INTERVALS = {"": [0, 4, 7], "m": [0, 3, 7], "7": [0, 4, 7, 10], "maj7": [0, 4, 7, 11], "m7": [0, 3, 7, 10],
                   "sus2": [0, 2, 7], "sus4": [0, 5, 7], "add9": [0, 4, 7, 14]}


def midi(name):
    """"C4" is 60, "A4" 69; a '#' or 'b' after the letter raises or lowers it."""
    letter, rest = name[0].upper(), name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + NOTE_INDEX[letter] + shift


def frequency(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def chord(name, octave):
    """The chord's notes from its root in the given octave: "Am" at 4 is A4 C5 E5."""
    root = name[0]
    rest = name[1:]
    if rest[:1] in ("#", "b"):
        root, rest = root + rest[0], rest[1:]
    if rest not in CHORD_INTERVALS:
        raise ValueError(f"unknown chord '{name}'")
    base = midi(f"{root}{octave}")
    return [base + i for i in CHORD_INTERVALS[rest]]


class Voice:
    def __init__(self, voice, rate):
        self.harmonics = voice["harmonics"]
        self.attack = voice.get("attack", 0.01)
        self.decay = voice.get("decay")
        self.sustain = voice.get("sustain", 0.0)
        self.release = voice.get("release", 0.05)
        self.detune = voice.get("detune", [0])
        self.vibrato = voice.get("vibrato")
        self.bend = voice.get("bend")
        self.rate = rate
        self.tables = {}

    def table(self, freq):
        """One cycle of the harmonics that stay well below the Nyquist frequency, peak 1."""
        count = max(1, min(len(self.harmonics), int(0.4 * self.rate / freq)))
        if count not in self.tables:
            samples = [sum(a * math.sin(2 * math.pi * (h + 1) * i / TABLE_SIZE)
                           for h, a in enumerate(self.harmonics[:count])) for i in range(TABLE_SIZE)]
            peak = max(abs(s) for s in samples) or 1
            self.tables[count] = [s / peak for s in samples] + [samples[0] / peak]
        return self.tables[count]

    def envelope(self, t, length):
        if t < self.attack:
            level = t / self.attack
        elif self.decay:
            level = self.sustain + (1 - self.sustain) * math.exp(-(t - self.attack) / self.decay)
        else:
            level = 1.0
        if t > length:
            level *= max(0.0, 1 - (t - length) / self.release)
        return level

    def render(self, buffer, start, note, length, level, circular):
        rate, size = self.rate, len(buffer)
        base = frequency(note)
        count = int((length + self.release) * rate)
        first = int(round(start * rate))
        for cents in self.detune:
            freq = base * 2 ** (cents / 1200)
            table = self.table(freq)
            phase = 0.0
            gain = level / len(self.detune)
            for i in range(count):
                t = i / rate
                f = freq
                if self.bend and t < self.bend[1]:
                    f *= 2 ** (-self.bend[0] * (1 - t / self.bend[1]) / 12)
                if self.vibrato:
                    f *= 1 + self.vibrato[1] * math.sin(2 * math.pi * self.vibrato[0] * t)
                index = int(phase)
                frac = phase - index
                value = table[index] + (table[index + 1] - table[index]) * frac
                at = first + i
                if circular:
                    at %= size
                elif at >= size:
                    break
                buffer[at] += gain * self.envelope(t, length) * value
                phase += f * TABLE_SIZE / rate
                if phase >= TABLE_SIZE:
                    phase -= TABLE_SIZE


def render_noise(buffer, layer, rate, seed):
    """White noise through a band-pass whose centre sweeps (logarithmically) across `noise`."""
    low_hz, high_hz = layer["noise"]
    start, length = layer.get("start", 0), layer["length"]
    attack, decay = layer.get("attack", 0.01), layer.get("decay", length)
    noise = random.Random(seed)
    low = band = 0.0
    damping = 0.9
    first = int(round(start * rate))
    for i in range(int(length * rate)):
        t = i / rate
        centre = low_hz * (high_hz / low_hz) ** (t / length)
        f = 2 * math.sin(math.pi * centre / rate)
        x = noise.uniform(-1, 1)
        high = x - low - damping * band
        band += f * high
        low += f * band
        env = t / attack if t < attack else math.exp(-(t - attack) / decay)
        env *= min(1.0, (length - t) / 0.02)
        if first + i < len(buffer):
            buffer[first + i] += layer.get("level", 1) * env * band


def render_effect(clip, voices, rate):
    buffer = [0.0] * int(round(clip["length"] * rate))
    for n, layer in enumerate(clip["layers"]):
        if "noise" in layer:
            render_noise(buffer, layer, rate, seed=f"{clip['name']}/{n}")
            continue
        voice = voices[layer["voice"]]
        for note in layer["notes"]:
            pitch, start, length = note[:3]
            level = note[3] if len(note) > 3 else 1.0
            voice.render(buffer, start, midi(pitch), length, level * layer.get("level", 1), circular=False)
    # Whatever still rings at the end fades out instead of stopping with a click.
    fade = int(0.012 * rate)
    for i in range(min(fade, len(buffer))):
        buffer[-1 - i] *= i / fade
    return buffer


def render_music(clip, voices, rate):
    music = clip["music"]
    beat = 60.0 / music["bpm"]
    per_bar = music.get("beats_per_bar", 4)
    bars = music["bars"]
    total_beats = bars * per_bar
    buffer = [0.0] * int(round(total_beats * beat * rate))
    chords = music["chords"]
    for part in music["parts"]:
        voice = voices[part["voice"]]
        level = part.get("level", 1.0)
        play = part["play"]
        if play == "melody":
            repeat = part.get("repeat_beats", total_beats)
            for offset in range(0, total_beats, repeat):
                for pitch, at, length in part["notes"]:
                    voice.render(buffer, (offset + at) * beat, midi(pitch), length * beat, level, circular=True)
            continue
        for bar in range(bars):
            tones = chord(chords[bar % len(chords)], part.get("octave", 4))
            bar_start = bar * per_bar
            if play == "chord":
                for at in part["beats"]:
                    for note in tones:
                        voice.render(buffer, (bar_start + at) * beat, note, part["length"] * beat,
                                     level / len(tones), circular=True)
            elif play == "root":
                for at in part["beats"]:
                    voice.render(buffer, (bar_start + at) * beat, tones[0], part["length"] * beat, level, circular=True)
            elif play == "arpeggio":
                steps = int(per_bar / part["step"])
                pattern = part["pattern"]
                for s in range(steps):
                    index = pattern[s % len(pattern)]
                    note = tones[index % len(tones)] + 12 * (index // len(tones))
                    voice.render(buffer, (bar_start + s * part["step"]) * beat, note, part["length"] * beat,
                                 level, circular=True)
            else:
                raise ValueError(f"{clip['name']}: unknown part kind '{play}'")
    return buffer


def write_wav(path, buffer, rate, peak_db):
    peak = max(abs(s) for s in buffer) or 1.0
    scale = 10 ** (peak_db / 20) / peak
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * scale * 32767))))) for s in buffer)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)


def main():
    root = Path(__file__).resolve().parent.parent
    description = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "tools" / "sounds.json"
    folder = Path(sys.argv[2]) if len(sys.argv) > 2 else root / "assets" / "sounds"
    described = json.loads(description.read_text(encoding="utf-8"))
    rate = described["rate"]
    voices = {name: Voice(v, rate) for name, v in described["voices"].items()}
    folder.mkdir(parents=True, exist_ok=True)
    for clip in described["clips"]:
        buffer = render_music(clip, voices, rate) if "music" in clip else render_effect(clip, voices, rate)
        path = folder / f"{clip['name']}.ogg"
        with tempfile.TemporaryDirectory() as scratch:
            wav = Path(scratch) / f"{clip['name']}.wav"
            write_wav(wav, buffer, rate, clip["peak_db"])
            # A fixed stream serial keeps the output the same from run to run.
            subprocess.run(["oggenc", "--quiet", "--quality", str(OGG_QUALITY), "--serial", "2048", "--discard-comments",
                            "-o", str(path), str(wav)], check=True)
        print(f"{path.name}: {len(buffer) / rate:.2f} s, peak {clip['peak_db']} dBFS, {path.stat().st_size} bytes")


if __name__ == "__main__":
    main()
