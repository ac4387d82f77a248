#!/usr/bin/env bash
# Installs what is missing, builds TeskReverb (Release) and starts the standalone app.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_BUILD_TESTS=OFF -DTESK_BUILD_BENCHMARKS=OFF
cmake --build build --target TeskReverb_Standalone
exec ./build/TeskReverb_artefacts/Release/Standalone/TeskReverb "$@"
