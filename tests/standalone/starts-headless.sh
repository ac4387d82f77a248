#!/usr/bin/env bash
# The standalone app starts on a machine with no audio device and no real
# display, shows a window titled "TeskReverb" and stays up.
set -u
app="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" "$app" &
pid=$!
found=""
for _ in $(seq 1 40); do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || { echo "the app exited early"; exit 1; }
    found=$(xdotool search --name '^TeskReverb$' 2>/dev/null | head -n 1)
    [ -n "$found" ] && break
done
[ -n "$found" ] || { echo "no window titled TeskReverb"; kill "$pid"; exit 1; }
sleep 2
kill -0 "$pid" 2>/dev/null || { echo "the app did not stay up"; exit 1; }
kill -TERM "$pid"
wait "$pid" 2>/dev/null
exit 0
