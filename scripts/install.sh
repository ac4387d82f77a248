#!/usr/bin/env bash
# Builds TeskReverb (Release, in build/) and installs it, or removes it again.
#   scripts/install.sh                  system-wide under /usr/local (as root or through sudo)
#   scripts/install.sh --prefix /usr    system-wide under another prefix
#   scripts/install.sh --user           for you alone: ~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share
#   scripts/install.sh --uninstall      removes what the last system install from build/ put in place
#   scripts/install.sh --user --uninstall   the same for the per-user install
set -euo pipefail
cd "$(dirname "$0")/.."

layout=system
prefix=/usr/local
uninstall=false
while [ $# -gt 0 ]; do
    case "$1" in
        --user) layout=user ;;
        --prefix) [ $# -ge 2 ] || { echo "install.sh: --prefix needs a folder" >&2; exit 2; }
                  prefix="$2"; shift ;;
        --prefix=*) prefix="${1#*=}" ;;
        --uninstall) uninstall=true ;;
        -h|--help) sed -n '2,7p' "$0" | cut -c3-; exit 0 ;;
        *) echo "install.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
    shift
done

build=build
if [ "$layout" = user ]; then
    prefix="$HOME"
    component=(--component user)
    manifest="$build/install_manifest_user.txt"
else
    component=()
    manifest="$build/install_manifest.txt"
fi

# Writing outside your home needs root; only that step runs through sudo.
as_root=()
if [ "$layout" = system ] && [ "$(id -u)" -ne 0 ]; then
    mkdir -p "$prefix" 2>/dev/null && [ -w "$prefix" ] || as_root=(sudo)
fi

if $uninstall; then
    # The prefix stands in only for a manifest whose install recorded none.
    "${as_root[@]}" cmake -DMANIFEST="$manifest" -DPREFIX="$prefix" -P cmake/Uninstall.cmake
    exit 0
fi

./scripts/setup-debian.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_BUILD_TESTS=OFF -DTESK_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target TeskReverb_Standalone TeskReverb_VST3 TeskReverb_LV2 teskreverb-render tesk_install_files
"${as_root[@]}" cmake --install "$build" "${component[@]}" --prefix "$prefix" --strip
undo="scripts/install.sh --uninstall"
[ "$layout" = user ] && undo="scripts/install.sh --user --uninstall"
echo "Installed under $prefix. To remove it again: $undo"
