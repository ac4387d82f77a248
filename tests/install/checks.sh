# Checks shared by the install and package tests (sourced).

# A scratch folder, removed on exit, with a fresh HOME inside: nothing here
# touches the real home.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The same files (names and folders) in an installed bundle as in the built one.
same_files() {
    local built="$1" installed="$2"
    [ -d "$installed" ] || fail "no bundle at $installed"
    diff <(cd "$built" && find . | sort) <(cd "$installed" && find . | sort) \
        || fail "$installed does not hold the files of $built"
}

# The icon in the hicolor theme: the SVG, and each PNG size at its pixel size.
check_icons() {
    local theme="$1"
    grep -q "<svg" "$theme/scalable/apps/teskreverb.svg" 2>/dev/null || fail "no SVG icon in $theme"
    local sizes
    sizes=$(cd "$theme" && ls -d [0-9]*x[0-9]* 2>/dev/null)
    [ -n "$sizes" ] || fail "no PNG icons in $theme"
    for size in 16x16 32x32 48x48 256x256 $sizes; do
        local png="$theme/$size/apps/teskreverb.png"
        [ -f "$png" ] || fail "no $size icon"
        local actual
        actual=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png") \
            || fail "$png is not a PNG"
        [ "$actual" = "$size" ] || fail "$png is $actual pixels, not $size"
    done
}

# Both man pages render, and the renderer's page names every option its --help names.
check_man_pages() {
    local man="$1" render="$2"
    for page in teskreverb teskreverb-render; do
        [ -f "$man/man1/$page.1.gz" ] || fail "no man page $page.1.gz"
        MANWIDTH=400 man -l "$man/man1/$page.1.gz" > /dev/null 2>&1 || fail "man cannot show $page.1.gz"
    done
    local text options
    text=$(MANWIDTH=400 man -l "$man/man1/teskreverb-render.1.gz" 2>/dev/null)
    options=$(HOME="$HOME" "$render" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$options" ] || fail "teskreverb-render --help names no option"
    for option in $options; do
        grep -qF -- "$option" <<< "$text" || fail "the man page lacks $option, which --help names"
    done
}
