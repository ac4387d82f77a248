#!/usr/bin/env bash
# lilv's lv2apply renders a file through the built bundle with decay and room
# type set on their ports; teskreverb-render renders the same file at the same
# settings through the processor itself. Modulation 0 and the dry path off, so
# only the reverb is compared: every octave band from 63 Hz to 8 kHz must have
# the same level within 0.5 dB. A longer decay must give a louder late tail.
# Usage: lv2apply-matches-render.sh LV2_FOLDER PLUGIN_URI RENDER_TOOL
set -euo pipefail
lv2_folder="$1" uri="$2" render="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" LV2_PATH="$lv2_folder"
mkdir -p "$HOME"

# Pink-ish noise burst then silence for the tail: 0.3 s + 3.7 s, stereo, 48 kHz.
sox -n -r 48000 -b 24 -c 2 "$work/in.wav" synth 0.3 pinknoise gain -6 pad 0 3.7

apply() { # decay type output
    lv2apply -i "$work/in.wav" -o "$2" -c decay "$1" -c type 2 -c modulation 0 -c dry_on 0 "$uri" >/dev/null
}
apply 1.5 "$work/lv2.wav"
"$render" "$work/in.wav" "$work/render.wav" --set decay=1.5 --set type=2 --set modulation=0 --set dry_on=off \
    --tail 0 --quiet

band_level() { # file low high -> RMS level in dB of the left channel in that band
    sox "$1" -n remix 1 sinc "$2-$3" stats 2>&1 | awk '/RMS lev dB/ { print $4 }'
}
failed=0
for centre in 63 125 250 500 1000 2000 4000 8000; do
    low=$(awk -v c="$centre" 'BEGIN { printf "%d", c / sqrt(2) }')
    high=$(awk -v c="$centre" 'BEGIN { printf "%d", c * sqrt(2) }')
    a=$(band_level "$work/lv2.wav" "$low" "$high")
    b=$(band_level "$work/render.wav" "$low" "$high")
    if awk -v a="$a" -v b="$b" 'BEGIN { d = a - b; exit !(d > 0.5 || d < -0.5 || a < -90) }'; then
        echo "FAIL $centre Hz: lv2apply $a dB, teskreverb-render $b dB"
        failed=1
    else
        echo "ok   $centre Hz: lv2apply $a dB, teskreverb-render $b dB"
    fi
done

# The tail follows the decay set on the port: 2.5 s to 3.5 s after the burst.
late() { sox "$1" -n trim 2.8 1 stats 2>&1 | awk '/RMS lev dB/ { print $4 }'; }
apply 0.5 "$work/short.wav"
apply 6 "$work/long.wav"
short=$(late "$work/short.wav") long=$(late "$work/long.wav")
echo "late tail: decay 0.5 s $short dB, decay 6 s $long dB"
awk -v s="$short" -v l="$long" 'BEGIN { exit !(l > s + 30) }' || { echo "FAIL the late tail does not follow the decay"; failed=1; }
exit $failed
