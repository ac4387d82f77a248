#!/usr/bin/env python3
"""Validates the Turtle files of a built LV2 bundle with sord_validate against
the LV2 standard's own schema files, the ones Debian's lv2-dev installs.
Other vendors' bundles installed next to them (Ardour's, Calf's...) are not
schemas and are left out. Any error fails.

Usage: validate-lv2.py path/to/Plugin.lv2
"""

import pathlib
import subprocess
import sys


def schema_files():
    """The .ttl files of the lv2-dev package under /usr/lib/lv2 (the LV2 core and extension bundles and schemas.lv2)."""
    listing = subprocess.run(["dpkg-query", "-L", "lv2-dev"], stdout=subprocess.PIPE, text=True, check=False).stdout
    return sorted(p for p in listing.splitlines()
                  if p.startswith("/usr/lib/lv2/") and p.endswith(".ttl") and pathlib.Path(p).is_file())


def main():
    bundle = pathlib.Path(sys.argv[1])
    schemas = schema_files()
    if not schemas:
        sys.exit("no LV2 schema files found (install lv2-dev)")
    ttl = sorted(str(p) for p in bundle.glob("*.ttl"))
    if not ttl:
        sys.exit("no Turtle files in %s" % bundle)
    run = subprocess.run(["sord_validate"] + schemas + ttl,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(run.stdout.strip())
    # sord_validate reports an error as a line starting "error:" (warnings too fail: they name undefined terms).
    if run.returncode != 0 or any(l.startswith(("error:", "warning:")) for l in run.stdout.splitlines()):
        sys.exit(1)


if __name__ == "__main__":
    main()
