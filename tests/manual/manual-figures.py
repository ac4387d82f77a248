#!/usr/bin/env python3
"""The manual's figures against the program: each case runs teskreverb-render, formats what it
measured as the manual writes it, and looks for that sentence in the manual. A change of the
mapping or of a range that leaves the manual behind fails here, named by what went stale.
   manual-figures.py RENDERER MANUAL"""
import array
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

render, manual_path = sys.argv[1], sys.argv[2]
with open(manual_path, encoding="utf-8") as f:
    manual_text = f.read()
manual = " ".join(manual_text.split())  # the manual's lines joined, so a sentence may wrap


def run(*args):
    # Never the real home: the renderer reads the user preset folder.
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_MUSIC_DIR=os.path.join(home, "Music"))
        return subprocess.run([render, *args], check=True, capture_output=True, text=True, env=env).stdout


def band_decays(*settings):
    """The mapping's decay of the low, mid and high band for the settings."""
    report = json.loads(run("--analyze", "--json", "--seconds", "2", *settings))
    set_of = {band["setBand"]: band["set"] for band in report["bands"]}
    return set_of["low"], set_of["mid"], set_of["high"]


def values(*settings):
    """id -> (range, value) from --list-params."""
    table = {}
    for line in run("--list-params", *settings).splitlines()[1:]:
        words = line.split()
        if len(words) >= 5 and words[0].islower() and "to" in words:
            at = words.index("to")
            table[words[0]] = (words[at - 1] + " to " + words[at + 1], float(words[at + 3]))
    return table


failures = []


def expect(what, sentence):
    if sentence not in manual:
        failures.append(f"{what}: the manual does not say \"{sentence}\"")


# The start-up preset with Mid at 2.00x: the mapping's band decays, and what the tone view draws.
low, mid, high = band_decays("--set", "ratio_mid=2")
expect("the mapping's band decays", f"it sets {low:.2f}, {mid:.2f} and {high:.2f} s")
p = values("--set", "ratio_mid=2")
decay = p["decay"][1]
drawn = [p[r][1] * decay for r in ("ratio_lo", "ratio_mid", "ratio_hi")]
expect("the tone view's bars", "it shows {:.2f}, {:.2f} and {:.2f} s".format(*drawn))

# "Default" with Mid at 2.00x: the mid band rings twice as long as the low band.
low, mid, _ = band_decays("--preset", "Default", "--set", "ratio_mid=2")
if abs(mid / low - 2.0) > 0.01:
    failures.append(f"Default with Mid 2.00x: mid {mid} s is not twice low {low} s")
expect("Mid against Low", "the mid band rings twice as long as the low band while Low reads 1.00x")

# Low 1.20x at Decay 2 s, with Mid at 1.00x, gives the low band 2.4 s (the room's trim aside).
low, mid, _ = band_decays("--preset", "Default", "--set", "decay=2", "--set", "ratio_lo=1.2")
if abs(low / mid - 1.2) > 0.01:
    failures.append(f"Low 1.20x with Mid 1.00x: low {low} s is not 1.2 times mid {mid} s")

# The output levels' range as the host sees it.
for param, name in (("dry_db", "Dry"), ("wet_db", "Wet")):
    lowest, highest = p[param][0].split(" to ")
    expect(f"the {name} range", f"| **{name}** | {lowest} to +{highest} dB |")

# Each room's first early reflection after the pair at time zero, as its section gives it.
def wav_mono(path):
    """The frames of a 32-bit float WAV, both channels summed."""
    with open(path, "rb") as f:
        data = f.read()
    at, channels, samples = 12, 2, None
    while at + 8 <= len(data):
        kind, size = data[at : at + 4], struct.unpack("<I", data[at + 4 : at + 8])[0]
        if kind == b"fmt ":
            channels = struct.unpack("<H", data[at + 10 : at + 12])[0]
        elif kind == b"data":
            samples = array.array("f", data[at + 8 : at + 8 + size])
        at += 8 + size + (size & 1)
    return [sum(samples[i : i + channels]) for i in range(0, len(samples), channels)]


def first_reflection_ms(room):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "ir.wav")
        run("--ir", path, "--preset", "Default", "--set", f"type={room}", "--set", "dry_on=off",
            "--seconds", "0.3", "--rate", "48000")
        x = [abs(v) for v in wav_mono(path)]
    threshold = max(x) * 10 ** (-40 / 20)
    start = int(0.0025 * 48000)  # past the pair at time zero
    return next(i for i in range(start, len(x)) if x[i] > threshold) / 48.0


rooms = "Velvet Booth Hall Club Punch Sheet Open Span Wall Thick Strike Mist Tone".split()
room_part = manual_text[manual_text.find("\n## Room types") : manual_text.find("\n## Factory presets")]
checked = 0
for index, room in enumerate(rooms):
    section = re.search(r"### " + room + r"\b(.*?)(?=\n### |\n## |$)", room_part, re.S)
    quoted = re.search(r"about (\d+) ms", section.group(1)) if section else None
    if quoted is None:
        continue  # this room's text gives no time
    measured = first_reflection_ms(index)
    if abs(float(quoted.group(1)) - measured) > 1.0:
        failures.append(f"{room}: the manual says about {quoted.group(1)} ms, the first reflection is at {measured:.1f} ms")
    checked += 1
if checked < 9:
    failures.append(f"only {checked} rooms' reflection times found in the manual's room types")

for failure in failures:
    print("FAIL:", failure)
if not failures:
    print("manual figures OK")
sys.exit(1 if failures else 0)
