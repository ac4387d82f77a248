#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over our sources with a build
# folder's compile database; any finding fails. The framework's sources and
# the build's generated files are not checked, and the framework's headers
# count as system headers.
# Usage: scripts/run-clang-tidy.sh [--all] [BUILD_DIR] [JOBS] [FILE_REGEX]
#   default: the product's sources (engine, plugin, editor, lv2, tools,
#   standalone) with build-test/ and one job per core; --all adds the tests,
#   benchmarks and fuzz targets; FILE_REGEX narrows the files further (e.g.
#   'Presets'). BUILD_DIR must have been built (the sources include the
#   generated BinaryData.h).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

folders="engine|plugin|editor|lv2|tools|standalone"
if [ "${1:-}" = "--all" ]; then
    folders="$folders|tests|bench|fuzz"
    shift
fi
build=${1:-build-test}
jobs=${2:-$(nproc)}
narrow=${3:-}

if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: configure and build first (cmake --preset release)" >&2
    exit 2
fi

run_clang_tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy)

# Our headers are checked where our sources include them. Compiler warnings
# are the GCC build's business (-Wno-error: the build's -Werror does not turn
# clang's own into findings here). The progress lines of clang-tidy are
# dropped; its findings and errors are kept.
set +e
"$run_clang_tidy" -quiet -p "$build" -j "$jobs" -clang-tidy-binary "$clang_tidy" \
    -header-filter="^$root/($folders)/" \
    -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-error \
    "^(?=.*$narrow)$root/($folders)/" 2>&1 \
    | sed -e 's/\x1b\[[0-9;]*m//g' \
    | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=|^[^ ]*clang-tidy[^ ]* '
status=${PIPESTATUS[0]}
set -e
exit "$status"
