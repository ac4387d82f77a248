#!/usr/bin/env bash
# The standalone app starts on a machine with no audio device and no real
# display, shows a window titled "TeskReverb" and stays up. With more
# arguments, it does so once for each hostile settings file named: "nested"
# (elements nested 100000 deep, which crashed the framework's reader),
# "audio-setup" (the same inside the audio set-up value), "fifo" (a pipe, on
# which the reader blocked for ever); the file is then set aside.
set -u
app="$1"
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

write_settings() {
    local settings="$home/.config/TeskReverb.settings"
    rm -rf "$home/.config"
    mkdir -p "$home/.config"
    local deep
    deep=$(printf '<a>%.0s' $(seq 1 100000); printf '</a>%.0s' $(seq 1 100000))
    case "$1" in
        nested) printf '<?xml version="1.0"?><PROPERTIES>%s</PROPERTIES>' "$deep" > "$settings" ;;
        audio-setup) printf '<?xml version="1.0"?><PROPERTIES><VALUE name="audioSetup" val="%s"/></PROPERTIES>' \
                         "$(printf '%s' "$deep" | sed 's/</\&lt;/g; s/>/\&gt;/g')" > "$settings" ;;
        fifo) mkfifo "$settings" ;;
    esac
}

start_and_check() {
    HOME="$home" "$app" &
    local pid=$!
    local found=""
    for _ in $(seq 1 40); do
        sleep 0.5
        kill -0 "$pid" 2>/dev/null || { echo "the app exited early ($1)"; exit 1; }
        found=$(xdotool search --name '^TeskReverb$' 2>/dev/null | head -n 1)
        [ -n "$found" ] && break
    done
    [ -n "$found" ] || { echo "no window titled TeskReverb ($1)"; kill "$pid"; exit 1; }
    sleep 2
    kill -0 "$pid" 2>/dev/null || { echo "the app did not stay up ($1)"; exit 1; }
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
}

if [ $# -eq 0 ]; then
    start_and_check "no settings"
fi
for kind in "$@"; do
    write_settings "$kind"
    start_and_check "$kind"
    [ -e "$home/.config/TeskReverb.settings.bad" ] || { echo "the $kind settings file was not set aside"; exit 1; }
done
exit 0
