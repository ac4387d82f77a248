#!/usr/bin/env bash
# The install rules on real files: the system layout under a prefix (through
# DESTDIR, stripped) and the per-user layout under a temporary home, each
# checked file by file, the installed plug-ins loaded by the host test, then
# the uninstall, which must leave nothing of ours behind.
#   install-layout.sh BUILD_DIR VST3_BUNDLE LV2_BUNDLE VERSION [HOST_TEST]
set -euo pipefail
build="$1" built_vst3="$2" built_lv2="$3" version="$4" host_test="${5:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/checks.sh"

# Checks the files one layout put under root (what the prefix is at run time):
# bin, vst3, lv2 and data are that layout's folders below it.
check_layout() {
    local root="$1" prefix="$2" bin="$3" vst3="$4" lv2="$5" data="$6"

    for program in teskreverb teskreverb-render; do
        [ -x "$root/$bin/$program" ] || fail "$bin/$program is missing or not executable"
    done
    "$root/$bin/teskreverb-render" --version | grep -qx "teskreverb-render $version" \
        || fail "the installed teskreverb-render does not report version $version"

    same_files "$built_vst3" "$root/$vst3/TeskReverb.vst3"
    same_files "$built_lv2" "$root/$lv2/TeskReverb.lv2"

    local entry="$root/$data/applications/teskreverb.desktop"
    [ -f "$entry" ] || fail "no desktop entry at $data/applications"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
    grep -qx "Exec=$prefix/$bin/teskreverb" "$entry" || fail "the desktop entry does not start $prefix/$bin/teskreverb"
    grep -qx "Icon=teskreverb" "$entry" || fail "the desktop entry names another icon"

    check_icons "$root/$data/icons/hicolor"
    check_man_pages "$root/$data/man" "$root/$bin/teskreverb-render"
}

# Every file of an install lies below the given folders.
only_below() {
    local root="$1"; shift
    local pattern
    pattern=$(printf '|%s/' "$@")
    local stray
    stray=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -Ev "^(${pattern:1})" || true)
    [ -z "$stray" ] || fail "files outside the layout: $stray"
}

# The plug-ins as installed, loaded by the host test when it is built.
load_in_host() {
    [ -n "$host_test" ] || return 0
    TESK_HOST_VST3="$1" TESK_HOST_LV2="$2" xvfb-run -a -n 150 -s "-screen 0 1600x1000x24" \
        "$host_test" --gtest_filter='*TwentyFiveParameters*:*StateOfOneInstance*:*ProcessingWithAutomation*' \
        > "$scratch/host.log" 2>&1 || { cat "$scratch/host.log"; fail "the installed plug-ins do not load in the host test"; }
}

# Nothing of ours left after the uninstall: no file, no bundle folder, no manifest.
check_uninstalled() {
    local root="$1" manifest="$2"
    local left
    left=$(find "$root" -type f -o -type d \( -name 'TeskReverb.*' -o -name teskreverb \) | head -n 5)
    [ -z "$left" ] || fail "left behind after the uninstall: $left"
    [ ! -e "$manifest" ] || fail "the uninstall kept its manifest"
}

# System-wide, as `cmake --install build --prefix /usr/local --strip` into a staging folder.
stage="$scratch/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local --strip > "$scratch/install.log"
check_layout "$stage/usr/local" /usr/local bin lib/vst3 lib/lv2 share
only_below "$stage" usr/local/bin usr/local/lib/vst3/TeskReverb.vst3 usr/local/lib/lv2/TeskReverb.lv2 \
    usr/local/share/applications usr/local/share/icons/hicolor usr/local/share/man/man1 usr/local/share/doc/teskreverb
[ -f "$stage/usr/local/share/doc/teskreverb/copyright" ] || fail "no copyright file"
for binary in "$stage"/usr/local/bin/* "$stage"/usr/local/lib/*/TeskReverb.*/*.so "$stage"/usr/local/lib/vst3/TeskReverb.vst3/*/*/*.so; do
    ! readelf -S "$binary" | grep -q '\.symtab' || fail "--strip left $binary unstripped"
done
load_in_host "$stage/usr/local/lib/vst3/TeskReverb.vst3" "$stage/usr/local/lib/lv2/TeskReverb.lv2"
DESTDIR="$stage" cmake --build "$build" --target uninstall > "$scratch/uninstall.log"
check_uninstalled "$stage" "$build/install_manifest.txt"

# Per user: the "user" component with the home folder as prefix.
cmake --install "$build" --component user --prefix "$HOME" > "$scratch/install-user.log"
check_layout "$HOME" "$HOME" .local/bin .vst3 .lv2 .local/share
only_below "$HOME" .local/bin .vst3/TeskReverb.vst3 .lv2/TeskReverb.lv2 \
    .local/share/applications .local/share/icons/hicolor .local/share/man/man1
cmake --build "$build" --target uninstall > "$scratch/uninstall-user.log"
check_uninstalled "$HOME" "$build/install_manifest_user.txt"
echo "install layouts OK"
