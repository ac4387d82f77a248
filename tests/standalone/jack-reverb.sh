#!/usr/bin/env bash
# The app through JACK: with a JACK server running (the dummy back end, no sound card) and
# JACK chosen in its settings, the app joins the graph with two inputs and two outputs, and a
# noise burst played into them comes back from its outputs with a reverb tail.
#   jack-reverb.sh APP PROBE
# Exits 77 (skipped) only when jackd is not installed.
set -u
app="$1" probe="$2"
command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 77; }

scratch=$(mktemp -d)
server="tesk-jack-test-$$"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2> /dev/null && wait "$pid" 2> /dev/null; done
    [ -d "$scratch" ] && rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for log in "$scratch"/*.log; do echo "--- $(basename "$log")"; cat "$log"; done; exit 1; }

export HOME="$scratch/home" JACK_DEFAULT_SERVER="$server"
mkdir -p "$HOME/.config"
cat > "$HOME/.config/TeskReverb.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 -C 2 -P 2 > "$scratch/jackd.log" 2>&1 &
pids+=($!)
jack_wait --wait --timeout 20 > "$scratch/jack_wait.log" 2>&1 || fail "the JACK server did not start"
"$app" > "$scratch/app.log" 2>&1 &
app_pid=$!
pids=("$app_pid" "${pids[@]}") # the app leaves the graph before the server stops

"$probe" TeskReverb 30 || fail "the app did not play the reverb through JACK"
kill -0 "$app_pid" 2> /dev/null || fail "the app exited"
echo "JACK OK"
