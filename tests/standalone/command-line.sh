#!/usr/bin/env bash
# The app's command line with and without a display (run under xvfb-run, so
# DISPLAY names a server; the rows without one unset it or name a server that
# is not there). Each row is named after what the app once did.
#   command-line.sh APP VERSION
set -u
app="$1" version="$2"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failures=0

# fault | display (keep, none or dead) | arguments | exit status | pattern of stdout's first line | of stderr
rows=(
    "without a display the app crashed|none||1||^teskreverb: no display"
    "a DISPLAY naming no server crashed it|dead||1||^teskreverb: no display .*:75"
    "--help without a display crashed|none|--help|0|^Usage: teskreverb|^$"
    "--version without a display crashed|none|--version|0|^teskreverb $version$|^$"
    "--help with a display opened the window|keep|--help|0|^Usage: teskreverb|^$"
    "--version with a display opened the window|keep|--version|0|^teskreverb $version$|^$"
)
for row in "${rows[@]}"; do
    IFS='|' read -r fault display args status out err <<< "$row"
    case "$display" in
        keep) environment=() ;;
        none) environment=(-u DISPLAY -u WAYLAND_DISPLAY) ;;
        dead) environment=(-u WAYLAND_DISPLAY DISPLAY=:75) ;;
    esac
    # shellcheck disable=SC2086 # the arguments are split on purpose
    HOME="$home" timeout 20 env "${environment[@]}" "$app" $args > "$home/out" 2> "$home/err"
    got=$?
    lines=$(wc -l < "$home/err")
    if [ "$got" -ne "$status" ] || ! [[ "$(head -n 1 "$home/out")" =~ ${out:-^} ]] \
        || ! [[ "$(head -n 1 "$home/err")" =~ $err ]] || [ "$lines" -gt 1 ]; then
        echo "FAIL: $fault: exit $got (want $status)"
        sed 's/^/  out: /' "$home/out" | head -n 3
        sed 's/^/  err: /' "$home/err" | head -n 3
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "standalone command line OK"
exit $((failures > 0))
