#!/usr/bin/env bash
# The uninstaller on a tampered manifest, inside a scratch DESTDIR: it removes
# only what lies below the recorded prefix and refuses the rest by name. Each
# row is named after what the uninstaller once did to it. Files "outside" are
# this test's own, in the scratch folder beside the DESTDIR.
#   uninstall-manifest.sh UNINSTALL_SCRIPT
set -euo pipefail
uninstall="$1"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/checks.sh"

stage="$scratch/stage" elsewhere="$scratch/elsewhere" build="$scratch/build"
prefix=/usr/local
root="$stage$prefix"
mkdir -p "$root/bin" "$root/lib" "$root/share/doc/teskreverb" "$stage/etc" "$elsewhere/lv2" "$build"
touch "$root/bin/teskreverb" "$root/share/doc/teskreverb/copyright" "$stage/etc/passwd" \
    "$elsewhere/climbed" "$elsewhere/lv2/manifest.ttl" "$elsewhere/linked"
ln -s "$elsewhere/lv2" "$root/lib/lv2"
ln -s "$elsewhere/linked" "$root/bin/teskreverb-render"

# fault | manifest line | what must exist afterwards (or "gone:" what must not)
rows=(
    "a manifest line /etc/passwd removed it|/etc/passwd|$stage/etc/passwd"
    "a line climbing out with .. removed a file elsewhere|$prefix/bin/../../../../elsewhere/climbed|$elsewhere/climbed"
    "a folder link in the prefix led out of it|$prefix/lib/lv2/manifest.ttl|$elsewhere/lv2/manifest.ttl"
    "a link in the prefix was followed to its target|$prefix/bin/teskreverb-render|$elsewhere/linked"
    "the link itself is ours and goes|$prefix/bin/teskreverb-render|gone:$root/bin/teskreverb-render"
    "a file of ours below the prefix stayed|$prefix/bin/teskreverb|gone:$root/bin/teskreverb"
    "our documentation folder stayed|$prefix/share/doc/teskreverb/copyright|gone:$root/share/doc/teskreverb"
)
for row in "${rows[@]}"; do
    IFS='|' read -r _ line _ <<< "$row"
    echo "$line"
done | sort -u > "$build/install_manifest.txt"
echo "$prefix" > "$build/install_prefix.txt"

status=0
DESTDIR="$stage" cmake -DMANIFEST="$build/install_manifest.txt" -P "$uninstall" > "$scratch/log" 2>&1 || status=$?
for row in "${rows[@]}"; do
    IFS='|' read -r fault line check <<< "$row"
    if [[ "$check" == gone:* ]]; then
        if [ -e "${check#gone:}" ] || [ -L "${check#gone:}" ]; then fail "$fault: ${check#gone:} is still there"; fi
    else
        [ -e "$check" ] || fail "$fault: $check was removed"
    fi
done
[ "$status" -ne 0 ] || fail "the refusals did not fail the uninstall"
for line in /etc/passwd "$prefix/bin/../../../../elsewhere/climbed" "$prefix/lib/lv2/manifest.ttl"; do
    grep -qF "Refusing to remove $line" "$scratch/log" || { cat "$scratch/log"; fail "no refusal names $line"; }
done
[ -f "$build/install_manifest.txt" ] || fail "a manifest with refused lines was deleted"

# A recorded prefix of / (or none at all) removes nothing.
echo / > "$build/install_prefix.txt"
echo "$prefix/bin/teskreverb" > "$build/install_manifest.txt"
touch "$root/bin/teskreverb"
DESTDIR="$stage" cmake -DMANIFEST="$build/install_manifest.txt" -P "$uninstall" > "$scratch/log" 2>&1 \
    && fail "a prefix of / was accepted"
[ -e "$root/bin/teskreverb" ] || fail "a prefix of / removed a file"
echo "uninstall refuses a tampered manifest OK"
