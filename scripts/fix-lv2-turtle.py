#!/usr/bin/env python3
"""Mends the Turtle files that JUCE 7.0.5 generates for the LV2 bundle, in place.

- Scale points of choice and switch parameters carry normalised values (0..1)
  while the parameter's range, default and the values the plug-in sends and
  takes are plain: a host mapped "Booth" (0.083) onto room type 0. They become
  plain values.
- The UI lists ui:noUserResize (a feature) as extension data and
  opts:interface (extension data) as an optional feature.
- The plug-in uses doap:maintainer and doap:release, which belong to a
  doap:Project, and gives an empty e-mail address (<>, the file itself).
- The state property of the manifest's preset is never defined.

Running it again on mended files changes nothing.
Usage: fix-lv2-turtle.py path/to/Plugin.lv2
"""

import pathlib
import re
import sys


def plain_scale_points(block):
    """Rewrites the rdf:value of every scale point in one parameter block to the plain value."""
    lo = re.search(r"lv2:minimum\s+(-?[\d.e+-]+)", block)
    hi = re.search(r"lv2:maximum\s+(-?[\d.e+-]+)", block)
    if not lo or not hi or "lv2:scalePoint" not in block:
        return block
    lo, hi = float(lo.group(1)), float(hi.group(1))
    values = [float(v) for v in re.findall(r"rdf:value\s+(-?[\d.e+-]+)", block)]
    if hi <= 1 or all(v == round(v) for v in values) and max(values) > 1:
        return block  # already plain

    def plain(match):
        v = lo + float(match.group(1)) * (hi - lo)
        return "rdf:value %d" % round(v)

    return re.sub(r"rdf:value\s+(-?[\d.e+-]+)", plain, block)


def mend_dsp(text):
    blocks = text.split("\n\n")
    text = "\n\n".join(plain_scale_points(b) if "a lv2:Parameter" in b else b for b in blocks)
    text = re.sub(r"(\n<[^>]+>\n(?:\t[^\n]*\n)*?)\ta lv2:Plugin ;", r"\1\ta lv2:Plugin , doap:Project ;", text)
    text = re.sub(r"\n\t\tfoaf:mbox <> ;", "", text)
    return text


def mend_ui(text):
    text = re.sub(r"\n\t\tui:noUserResize ,", "", text)
    text = re.sub(r"\n\t\topts:interface ,\n\t\topts:options ;", "\n\t\tui:noUserResize ,\n\t\topts:options ;", text)
    return text


def mend_manifest(text):
    program = re.search(r"<([^>]+:Program)>", text)
    if not program or "a rdf:Property" in text:
        return text
    if "@prefix rdf:" not in text:
        text = "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n" + text
    return text.rstrip("\n") + '\n\n<%s>\n\ta rdf:Property ;\n\trdfs:label "Program" .\n' % program.group(1)


def main():
    bundle = pathlib.Path(sys.argv[1])
    for name, mend in (("dsp.ttl", mend_dsp), ("ui.ttl", mend_ui), ("manifest.ttl", mend_manifest)):
        path = bundle / name
        if path.exists():
            old = path.read_text(encoding="utf-8")
            new = mend(old)
            if new != old:
                path.write_text(new, encoding="utf-8")


if __name__ == "__main__":
    main()
