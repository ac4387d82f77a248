#!/usr/bin/env bash
# The LV2 bundle against Dragonfly Hall, the open hall reverb Linux users pick,
# in the same raw lilv host and the same run: 30 s of pink noise at 48 kHz per
# case, blocks of 16, 64, 512 and 4096, interleaved, medians of 3, on one
# pinned core, thread CPU read only at the start and end of each run.
# Installs Debian's dragonfly-reverb-lv2 when it is missing (the build never
# does), builds the comparison program and prints the table.
# Usage: scripts/compare-peer.sh [CORE] [BUILD_DIR]   (default: core 2, build-test)
set -euo pipefail
cd "$(dirname "$0")/.."

core=${1:-2}
build=${2:-build-test}
peer_uri=https://github.com/michaelwillis/dragonfly-reverb
peer_bundle=/usr/lib/lv2/DragonflyHallReverb.lv2

if ! [[ $core =~ ^[0-9]+$ ]]; then
    echo "CORE must be a CPU number, not '$core'" >&2
    exit 2
fi

if [ ! -d "$peer_bundle" ]; then
    echo "==> installing the peer (Debian's dragonfly-reverb-lv2)"
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y dragonfly-reverb-lv2
    else
        sudo apt-get install -y dragonfly-reverb-lv2
    fi
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset release
fi
cmake --build "$build" -j4 --target tesk_lv2_compare

bundle_folder="$PWD/$build/TeskReverb_artefacts/Release/LV2"
ours_uri=$(sed -n 's/^TESK_LV2_URI:STRING=//p' "$build/CMakeCache.txt")

# The plug-in scans the user preset folder: a scratch home, removed afterwards.
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT

HOME="$scratch" LV2_PATH="$bundle_folder:/usr/lib/lv2" \
    taskset -c "$core" "$build/bench/tesk_lv2_compare" "$ours_uri" "$peer_uri"
