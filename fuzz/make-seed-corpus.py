#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/state, corpus/preset,
corpus/audio and corpus/reply: a few valid inputs of each kind, and the edge
cases the readers must absorb. The FLAC seeds in corpus/audio were written by
teskreverb-render itself (an impulse response cut short) and are kept as they are."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent

PARAMS = [
    ("type", 6), ("decay", 5.0), ("size", 55), ("diffusion", 60), ("density", 65), ("attack", 100),
    ("spread", 65), ("predelay", 0), ("ratio_lo", 0.9), ("ratio_mid", 1.2), ("ratio_hi", 0.1),
    ("xover_lo", 500), ("xover_hi", 6500), ("width", 180), ("modulation", 25), ("echo_int", 100),
    ("echo_size", 420), ("locut", 20), ("hicut", 11000), ("quality", 1), ("precision", 32),
    ("dry_db", 0), ("wet_db", 0), ("dry_on", 1), ("wet_on", 1),
]


def blob(xml, length=None):
    body = xml.encode("utf-8")
    n = len(body) if length is None else length
    return b"VC2!" + struct.pack("<I", n) + body + b"\0"


def state_xml(root="TeskReverb", name="Kestrin Signature", values=None, extra=""):
    values = dict(values or {})
    params = "".join(
        '<PARAM id="%s" value="%s"/>' % (pid, values.get(pid, v))
        for pid, v in PARAMS
        if values.get(pid, v) is not None and pid not in values.get("_skip", ()))
    name_attr = "" if name is None else ' presetName="%s"' % name
    return '<?xml version="1.0" encoding="UTF-8"?> <%s%s>%s%s</%s>' % (root, name_attr, params, extra, root)


def host_values(values):
    # The state holds host values: precision is a boolean there.
    out = dict(values)
    out.setdefault("precision", 0)
    return out


def preset_xml(attrs, crlf=True):
    nl = "\r\n" if crlf else "\n"
    body = " ".join('%s="%s"' % (k, v) for k, v in attrs)
    return ('<?xml version="1.0" encoding="UTF-8"?>%s%s<Preset %s/>%s' % (nl, nl, body, nl)).encode("utf-8")


def riff_wav(frames=64, channels=2, bits=16, extra=b"", data_size=None, data=None, magic=b"RIFF"):
    block = channels * bits // 8
    fmt = struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, channels, 48000, 48000 * block, block, bits)
    data = bytes((i * 37) & 0xFF for i in range(frames * block)) if data is None else data
    size = len(data) if data_size is None else data_size
    body = b"WAVE" + fmt + extra + struct.pack("<4sI", b"data", size) + data
    return magic + struct.pack("<I", len(body) if magic == b"RIFF" else 0xFFFFFFFF) + body


def rf64_wav(declared_frames):
    fmt = struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, 2, 48000, 192000, 4, 16)
    ds64 = struct.pack("<4sIQQQI", b"ds64", 28, 0xFFFFFFFFFFFF, declared_frames * 4, declared_frames, 0)
    return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt + struct.pack("<4sI", b"data", 0xFFFFFFFF) + b"\0" * 64


def aiff(frames=64, data_frames=None):
    # 80-bit extended 48000.0
    rate = b"\x40\x0e\xbb\x80\x00\x00\x00\x00\x00\x00"
    comm = struct.pack(">4sIhIh", b"COMM", 18, 2, frames, 16) + rate
    data = b"\x01\x02" * 2 * (frames if data_frames is None else data_frames)
    size = 4 * frames + 8
    ssnd = struct.pack(">4sIII", b"SSND", size, 0, 0) + data
    body = b"AIFF" + comm + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


def write(folder, name, data):
    path = HERE / "corpus" / folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def main():
    write("state", "valid-signature.bin", blob(state_xml(values=host_values({}))))
    write("state", "ultra-64bit.bin", blob(state_xml(values=host_values({"quality": 2, "precision": 1}))))
    write("state", "eco-extremes.bin", blob(state_xml(values=host_values(
        {"quality": 0, "decay": 40, "size": 2, "predelay": 1000, "ratio_lo": 5, "ratio_hi": 5, "locut": 10000,
         "hicut": 200, "echo_size": 750}))))
    write("state", "lower-case-root.bin", blob(state_xml(root="teskreverb", values=host_values({}))))
    write("state", "no-preset-name.bin", blob(state_xml(name=None, values=host_values({}))))
    write("state", "decay-without-value.bin", blob(state_xml(values=host_values({"_skip": ("decay",)}),
                                                             extra='<PARAM id="decay"/>')))
    write("state", "non-finite-values.bin", blob(state_xml(values=host_values(
        {"decay": "nan", "size": "inf", "predelay": "-inf", "hicut": "1e400", "type": "-7", "quality": "99"}))))
    write("state", "unknown-children.bin", blob(state_xml(values=host_values({}),
                                                          extra='<PARAM id="bogus" value="3"/><OTHER x="1"/>')))
    write("state", "other-root.bin", blob(state_xml(root="SomethingElse", values=host_values({}))))
    write("state", "length-beyond-data.bin", blob(state_xml(values=host_values({})), length=1 << 30))
    write("state", "length-zero.bin", blob(state_xml(values=host_values({})), length=0))
    write("state", "length-negative.bin", blob(state_xml(values=host_values({})), length=0xFFFFFFF0))
    write("state", "only-header.bin", b"VC2!\x10\x00\x00\x00")
    write("state", "wrong-magic.bin", b"VC3!" + blob(state_xml(values=host_values({})))[4:])
    write("state", "not-xml.bin", blob("<<<&&& not xml"))
    write("state", "empty.bin", b"")
    decl = '<?xml version="1.0" encoding="UTF-8"?> '
    write("state", "processing-instruction-in-element.bin",
          blob(decl + '<TeskReverb><?x?>t<PARAM id="decay" value="5"/></TeskReverb>'))
    write("state", "repeated-attribute.bin",
          blob(decl + '<TeskReverb><PARAM id="density" id="width" value="180"/></TeskReverb>'))
    body = (decl + '<TeskReverb><PAR').encode() + b"\xc0\xb2" + b' id="x"/></TeskReverb>'
    write("state", "overlong-utf8.bin", b"VC2!" + struct.pack("<I", len(body)) + body + b"\0")

    full = [("name", "My Hall")] + [(k, v) for k, v in PARAMS]
    write("preset", "saved-user-preset.teskpreset", preset_xml(full))
    write("preset", "factory-like.teskpreset", preset_xml(
        [("category", "Spaces"), ("name", "Stone Church"), ("type", 6), ("decay", 4.8), ("size", 55),
         ("quality", 1), ("precision", 32)], crlf=False))
    write("preset", "precision-47.9.teskpreset", preset_xml([("name", "p"), ("precision", 47.9), ("quality", 2)]))
    write("preset", "precision-64.teskpreset", preset_xml([("name", "p"), ("precision", 64), ("quality", 0)]))
    write("preset", "no-attributes.teskpreset", preset_xml([]))
    write("preset", "garbage-values.teskpreset", preset_xml(
        [("name", "&lt;odd&gt;"), ("decay", "abc"), ("size", "nan"), ("type", "1e30"), ("hicut", "-inf"),
         ("dry_db", "1e-320"), ("wet_on", "")]))
    write("preset", "other-root.teskpreset", b'<?xml version="1.0"?><Presets><Preset name="x" decay="3"/></Presets>')
    write("preset", "not-xml.teskpreset", b"\xff\xfe\x00garbage<")
    write("preset", "empty.teskpreset", b"")
    write("preset", "processing-instruction-in-element.teskpreset",
          b'<?xml version="1.0"?>\r\n<Preset name="x"><?x?>t</Preset>\r\n')
    # The framework decodes "\xc0\x80" as the end of the text while its parser
    # looks at raw bytes and runs on into a final lead byte beyond the end.
    body = (decl + '<TeskReverb presetName="a\xc0\x80b"><PARAM id="decay" value="5"/>').encode("latin-1") + b"\xf0"
    write("state", "decoded-zero-then-lead-byte.bin", b"VC2!" + struct.pack("<I", len(body)) + body)

    write("audio", "stereo-16.wav", riff_wav())
    write("audio", "mono-24.wav", riff_wav(channels=1, bits=24))
    write("audio", "stereo.aiff", aiff())
    write("audio", "declares-4-gb.wav", riff_wav(frames=2, data_size=0xFFFFFFF0))
    write("audio", "data-cut-short.wav", riff_wav(frames=100, data_size=192000))
    smpl = struct.pack("<4sI9I", b"smpl", 36, 0, 0, 0, 60, 0, 0, 0, 0x80000000, 0)
    write("audio", "smpl-with-2-31-loops.wav", riff_wav(extra=smpl))
    write("audio", "bext-of-4-gb.wav", riff_wav(extra=struct.pack("<4sI", b"bext", 0xFFFFFFF0)))
    write("audio", "rf64-declares-2-48-frames.wav", rf64_wav(1 << 48))
    write("audio", "aiff-ssnd-cut-short.aiff", aiff(frames=100000, data_frames=100))

    write("reply", "version.json", b'{"version":"1.0.4","url":"https://tesk.audio"}')
    write("reply", "nested-100000.json", b"[" * 100000)
    write("reply", "nested-object.json", b'{"a":' * 2000 + b"1" + b"}" * 2000)
    write("reply", "brackets-in-string.json", b'{"note":"[[[[{{{{","version":"2.0"}')
    write("reply", "ends-in-lead-byte.json", b'{"version":"1.0.4","x":"\xf0')
    write("reply", "not-json.html", b"<html>1.0.4</html>")


if __name__ == "__main__":
    main()
