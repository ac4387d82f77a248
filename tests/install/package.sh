#!/usr/bin/env bash
# The Debian package as CPack builds it: its control fields, its file list,
# the files themselves once unpacked, and lintian's verdict (no errors).
#   package.sh BUILD_DIR VST3_BUNDLE LV2_BUNDLE VERSION
set -euo pipefail
build="$1" built_vst3="$2" built_lv2="$3" version="$4"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/checks.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
arch=$(dpkg --print-architecture)
deb="$scratch/out/teskreverb_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no teskreverb_${version}_${arch}.deb: $(ls "$scratch/out")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = teskreverb ] || fail "package name is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version is $(field Version), not $version"
[ "$(field Section)" = sound ] || fail "section is $(field Section)"
[ "$(field Architecture)" = "$arch" ] || fail "architecture is $(field Architecture)"
field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "maintainer is not a name and an address: $(field Maintainer)"
# Dependencies computed from the binaries: the C library, and ALSA for the app.
for library in libc6 libstdc++6 libasound2 libfreetype6; do
    field Depends | tr ',' '\n' | awk '{print $1}' | grep -qxF "$library" || fail "Depends lacks $library: $(field Depends)"
done
# libjack is opened at run time, so it is recommended rather than required.
field Recommends | grep -qF libjack-jackd2-0 || fail "Recommends lacks libjack-jackd2-0: $(field Recommends)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no extended description"

# The file list: everything under /usr, owned by root, in the system layout.
dpkg-deb -c "$deb" > "$scratch/list"
awk '{print $2}' "$scratch/list" | grep -vx root/root && fail "files not owned by root"
awk '{print $6}' "$scratch/list" | grep -v '^\./usr/' && fail "files outside /usr"
grep -q ' \./usr/local' "$scratch/list" && fail "files under /usr/local"
for path in usr/bin/teskreverb usr/bin/teskreverb-render usr/lib/lv2/TeskReverb.lv2/manifest.ttl \
            usr/share/applications/teskreverb.desktop usr/share/doc/teskreverb/copyright \
            usr/share/doc/teskreverb/changelog.gz; do
    grep -q " \./$path\$" "$scratch/list" || fail "the package lacks /$path"
done

# The files themselves.
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
same_files "$built_vst3" "$root/usr/lib/vst3/TeskReverb.vst3"
same_files "$built_lv2" "$root/usr/lib/lv2/TeskReverb.lv2"
desktop-file-validate "$root/usr/share/applications/teskreverb.desktop" || fail "desktop-file-validate rejects the entry"
grep -qx "Exec=/usr/bin/teskreverb" "$root/usr/share/applications/teskreverb.desktop" || fail "the entry does not start /usr/bin/teskreverb"
check_icons "$root/usr/share/icons/hicolor"
check_man_pages "$root/usr/share/man" "$root/usr/bin/teskreverb-render"
for licence in "License: GPL-3" "License: OFL-1.1" "SIL OPEN FONT LICENSE"; do
    grep -qF "$licence" "$root/usr/share/doc/teskreverb/copyright" || fail "the copyright file lacks \"$licence\""
done

lintian_ok=true
lintian --fail-on error "$deb" > "$scratch/lintian.log" 2>&1 || lintian_ok=false
grep -v "^running with root privileges" "$scratch/lintian.log" || true
$lintian_ok || fail "lintian reports errors"
# Debian's hardening (fortified functions, stack protector, relro, bindnow) in all four binaries.
lintian -I --pedantic "$deb" > "$scratch/lintian-pedantic.log" 2>&1 || true
if grep -E ' hardening-' "$scratch/lintian-pedantic.log"; then fail "lintian reports missing hardening"; fi
echo "package OK: $(basename "$deb")"
