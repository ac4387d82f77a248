#!/usr/bin/env bash
# Draws the pictures of docs/manual.md into docs/manual/ with the project's own
# code: the renderer's --plot for every room type and a few presets (the wet
# impulse response and the decay of each octave band), and the editor test's
# annotated screenshot. Run it after any change of sound or of the editor.
# Usage: scripts/make-manual-pictures.sh [BUILD_FOLDER]   (default build-test,
# configured with `cmake --preset release` if it is not there yet)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
out=docs/manual
size=720x405

[ -f "$build/CMakeCache.txt" ] || cmake --preset release
cmake --build "$build" --target teskreverb-render tesk_editor_tests
render=$build/tools/teskreverb-render
mkdir -p "$out"

# Every room type on the start-up values of every other control ("Default").
rooms=(Velvet Booth Hall Club Punch Sheet Open Span Wall Thick Strike Mist Tone)
for n in "${!rooms[@]}"; do
    name=$(echo "${rooms[$n]}" | tr '[:upper:]' '[:lower:]')
    "$render" --quiet --plot "$out/room-$name.png" --plot-size "$size" --preset Default --set "type=$n" --seconds 4
done

# A few presets that show what the other controls do.
presets=("Kestrin Signature" "Concert Hall" "Gated Punch" "Reverse Swell" "Flutter Box")
for preset in "${presets[@]}"; do
    name=$(echo "$preset" | tr '[:upper:] ' '[:lower:]-')
    "$render" --quiet --plot "$out/preset-$name.png" --plot-size "$size" --preset "$preset" --seconds 8
done

# The editor with numbered markers, drawn by its test under a virtual display.
shots=$(mktemp -d)
TESK_SCREENSHOT_DIR=$shots xvfb-run -a -n 190 -s "-screen 0 1600x1000x24" \
    "$build/tests/tesk_editor_tests" --gtest_filter='AnnotatedScreenshot.*' >/dev/null
cp "$shots/editor-annotated.png" "$out/editor-annotated.png"
rm -r -- "$shots"

du -ch "$out"/*.png | tail -1 | sed "s|total|in $out|"
