#!/usr/bin/env bash
# Installs what is missing, builds everything (Release) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-test
ctest --test-dir build-test --output-on-failure

# Thread safety: the audio thread against the message thread, under
# ThreadSanitizer. Its own build folder; only that test and what it links.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESK_TSAN=ON -DTESK_BUILD_BENCHMARKS=OFF
cmake --build build-tsan --target tesk_thread_tests
TSAN_OPTIONS="halt_on_error=1 abort_on_error=1" build-tsan/tests/robustness/tesk_thread_tests

# Memory errors and undefined behaviour: the test suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, in its own build folder at -O1 (quicker to
# build, and the sanitizers see the code as written): the engine, plug-in,
# editor, renderer, standalone and fuzz-corpus tests. Left out: the
# allocation-counting robustness test (it replaces malloc itself), the thread
# test (ThreadSanitizer's), and the host, LV2, install and package tests (their
# own builds of the framework and the bundles would double the stage).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" \
    -DTESK_ASAN=ON -DTESK_BUILD_BENCHMARKS=OFF
cmake --build build-asan --target tesk_engine_tests tesk_plugin_tests tesk_editor_tests tesk_render_tests \
    teskreverb-render TeskReverb_Standalone tesk_fuzz_state tesk_fuzz_preset tesk_fuzz_audio tesk_fuzz_reply
ASAN_OPTIONS=abort_on_error=1 \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/ubsan.supp" \
    ctest --test-dir build-asan --output-on-failure -R "^(engine|plugin|editor|render|standalone_.*|fuzz_.*_corpus)$"

# Fuzzing: the state blob, preset files and the renderer's audio input a minute
# each, the update reply (a small, fast target) half a minute, starting
# from the committed seed corpus (new inputs go to the build folder). A fixed
# seed makes the run repeatable: CI explores what was explored before landing.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTESK_FUZZ=ON -DTESK_BUILD_TESTS=OFF -DTESK_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz --target tesk_fuzz_state tesk_fuzz_preset tesk_fuzz_audio tesk_fuzz_reply
fuzz_seconds() { [ "$1" = reply ] && echo 30 || echo 60; }
for input in state preset audio reply; do
    mkdir -p "build-fuzz/corpus/$input" "build-fuzz/findings"
    "build-fuzz/fuzz/tesk_fuzz_$input" -seed=1 -max_total_time="$(fuzz_seconds "$input")" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="build-fuzz/findings/$input-" "build-fuzz/corpus/$input" "fuzz/corpus/$input"
done

