#!/usr/bin/env python3
"""Validates the Turtle files of a built LV2 bundle against the LV2 schemas
that Debian ships (packages lv2-dev and sordi), with sord_validate.

One deviation is accepted: lv2:portProperty (lv2:enumeration, lv2:toggled) on
the plug-in's lv2:Parameter subjects. The schema gives lv2:portProperty the
domain lv2:Port, but hosts (the framework's own LV2 host among them) read
these properties on parameters to show choices and switches as such, so the
bundle keeps them. Every other error fails the validation.

Usage: validate-lv2.py path/to/Plugin.lv2
"""

import pathlib
import subprocess
import sys

LV2CORE = "http://lv2plug.in/ns/lv2core#"
SCHEMA_DIRS = ["/usr/lib/lv2", "/usr/lib/x86_64-linux-gnu/lv2", "/usr/share/lv2"]


def schema_files(bundle):
    files = []
    for d in SCHEMA_DIRS:
        root = pathlib.Path(d)
        if root.is_dir():
            files += sorted(p for p in root.glob("*.lv2/*.ttl") if p.parent.resolve() != bundle.resolve())
    return files


def errors(output):
    """sord_validate prints each error as 'error: message' followed by indented subject, predicate, object."""
    lines = output.splitlines()
    found = []
    for i, line in enumerate(lines):
        if line.startswith("error: "):
            found.append((line[7:].strip(), [l.strip() for l in lines[i + 1:i + 4]]))
    return found


def accepted(error, parameters):
    message, triple = error
    return (message == "Subject not in domain <%sPort>" % LV2CORE and len(triple) == 3
            and triple[0] in parameters and triple[1] == LV2CORE + "portProperty"
            and triple[2] in (LV2CORE + "enumeration", LV2CORE + "toggled"))


def parameter_uris(bundle):
    """Subjects declared 'a lv2:Parameter' in dsp.ttl, as full URIs (prefix plug: expanded)."""
    text = (bundle / "dsp.ttl").read_text(encoding="utf-8")
    prefix = next(l.split("<", 1)[1].split(">", 1)[0] for l in text.splitlines() if l.startswith("@prefix plug:"))
    uris, last = set(), None
    for line in text.splitlines():
        if line.startswith("plug:"):
            last = prefix + line.strip()[5:]
        elif line.strip() == "a lv2:Parameter ;" and last:
            uris.add(last)
    return uris


def main():
    bundle = pathlib.Path(sys.argv[1])
    schemas = schema_files(bundle)
    if not schemas:
        sys.exit("no LV2 schema files found (install lv2-dev)")
    ttl = sorted(bundle.glob("*.ttl"))
    run = subprocess.run(["sord_validate"] + [str(p) for p in schemas + ttl],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    parameters = parameter_uris(bundle)
    found = errors(run.stdout)
    rejected = [e for e in found if not accepted(e, parameters)]
    for message, triple in rejected:
        print("error: %s\n    %s" % (message, "\n    ".join(triple)))
    print("%s: %d Turtle files, %d errors, %d of them accepted port properties on parameters"
          % (bundle.name, len(ttl), len(found), len(found) - len(rejected)))
    if rejected or (run.returncode != 0 and not found):
        sys.exit(1)


if __name__ == "__main__":
    main()
