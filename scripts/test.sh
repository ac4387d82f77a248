#!/usr/bin/env bash
# Installs what is missing, builds everything (Release) and runs every test.
# Each stage is a preset of CMakePresets.json (its build folder, flags,
# targets and tests); warnings in our sources are errors in all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake --preset release
cmake --build --preset release
ctest --preset release

# Static analysis: the checks of .clang-tidy over the product's sources
# (engine, plug-in, editor, LV2 wrapper, tools, standalone), with the main
# build's compile database, one file per core at a time.
./scripts/run-clang-tidy.sh build-test
# The code style of .clang-format.
./scripts/check-format.sh

# Thread safety: the audio thread against the message thread, under
# ThreadSanitizer. Its own build folder (build-tsan); only that test and what it links.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

# Memory errors and undefined behaviour: the test suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, in its own build folder (build-asan) at -O1
# (quicker to build, and the sanitizers see the code as written): the engine,
# plug-in, editor, renderer, standalone and fuzz-corpus tests, and the LV2
# bundle (our own wrapper, a few files on the shared code) through lilv and the
# raw hostile host. Left out: the allocation counting (robustness test and the
# LV2 test's run() check; they replace malloc themselves), the thread test
# (ThreadSanitizer's), lilv's command-line tools (hosts without the sanitizers'
# runtime), and the VST3 host, install and package tests (their own builds of
# the framework and the bundles would double the stage).
cmake --preset asan-ubsan
cmake --build --preset asan-ubsan
ctest --preset asan-ubsan

# Fuzzing: the state blob, preset files and the renderer's audio input a minute
# each, the update reply (a small, fast target) half a minute, starting
# from the committed seed corpus (new inputs go to the build folder). A fixed
# seed makes the run repeatable: CI explores what was explored before landing.
cmake --preset fuzz
cmake --build --preset fuzz
fuzz_seconds() { [ "$1" = reply ] && echo 30 || echo 60; }
for input in state preset audio reply; do
    mkdir -p "build-fuzz/corpus/$input" "build-fuzz/findings"
    "build-fuzz/fuzz/tesk_fuzz_$input" -seed=1 -max_total_time="$(fuzz_seconds "$input")" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="build-fuzz/findings/$input-" "build-fuzz/corpus/$input" "fuzz/corpus/$input"
done
