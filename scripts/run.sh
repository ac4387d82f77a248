#!/usr/bin/env bash
# Installs what is missing, builds the TeskReverb app and the command-line
# renderer (Release, in build/) and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_BUILD_TESTS=OFF -DTESK_BUILD_BENCHMARKS=OFF
cmake --build build --target TeskReverb_Standalone teskreverb-render
exec ./build/TeskReverb_artefacts/Release/Standalone/TeskReverb "$@"
