#!/usr/bin/env bash
# lv2file writes its port values after activation; the input begins in silence.
# teskreverb-render renders the same file at the same settings, given before it
# starts. At every quality and precision the two must give the same samples:
# the difference at least 120 dB below the peak.
# Usage: lv2file-matches-render.sh LV2_FOLDER PLUGIN_URI RENDER_TOOL
set -euo pipefail
lv2_folder="$1" uri="$2" render="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" LV2_PATH="$lv2_folder"
mkdir -p "$HOME"

# 0.5 s of silence, then a 220 Hz sine at -12 dBFS for 1.5 s, stereo, 48 kHz, 32-bit float.
sox -n -r 48000 -e floating-point -b 32 -c 2 "$work/in.wav" synth 1.5 sine 220 gain -12 pad 0.5 0

settings="type=6 decay=5 size=55 diffusion=60 density=65 attack=100 spread=65 predelay=0 ratio_lo=0.9
    ratio_mid=1.2 ratio_hi=0.1 xover_lo=500 xover_hi=6500 width=180 modulation=25 echo_int=100 echo_size=420
    locut=20 hicut=11000 dry_db=0 wet_db=0 dry_on=0 wet_on=1"

peak() { sox -V1 "$@" -n stats 2>&1 | awk '/Pk lev dB/ { print $4 }'; }
failed=0
for quality in 0 1 2; do
    for bits in 32 64; do
        ports=() sets=()
        for s in $settings quality=$quality precision=$bits; do
            ports+=(-p "${s%%=*}:${s#*=}")
            sets+=(--set "$s")
        done
        lv2file -b 512 -i "$work/in.wav" -o "$work/lv2.wav" "${ports[@]}" "$uri" >/dev/null 2>&1
        "$render" "$work/in.wav" "$work/render.wav" "${sets[@]}" --tail 0 --block 512 --bits 32f --quiet
        sox -V1 "$work/render.wav" "$work/render-cut.wav" trim 0 2
        sox -V1 "$work/lv2.wav" "$work/lv2-cut.wav" trim 0 2
        level=$(peak "$work/render-cut.wav")
        difference=$(peak -m -v 1 "$work/lv2-cut.wav" -v -1 "$work/render-cut.wav")
        if awk -v p="$level" -v d="$difference" 'BEGIN { exit !(p < -60 || (d != "-inf" && d - p > -120)) }'; then
            echo "FAIL quality $quality, $bits-bit: peak $level dB, difference $difference dB"
            failed=1
        else
            echo "ok   quality $quality, $bits-bit: peak $level dB, difference $difference dB"
        fi
    done
done
exit $failed
