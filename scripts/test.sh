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

# Fuzzing: the state blob and preset files, about a minute each, starting
# from the committed seed corpus (new inputs go to the build folder). A fixed
# seed makes the run repeatable: CI explores what was explored before landing.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTESK_FUZZ=ON -DTESK_BUILD_TESTS=OFF -DTESK_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz --target tesk_fuzz_state tesk_fuzz_preset
for input in state preset; do
    mkdir -p "build-fuzz/corpus/$input" "build-fuzz/findings"
    "build-fuzz/fuzz/tesk_fuzz_$input" -seed=1 -max_total_time=60 -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="build-fuzz/findings/$input-" "build-fuzz/corpus/$input" "fuzz/corpus/$input"
done

