#!/usr/bin/env bash
# Installs what is missing, builds everything (Release) and runs every test,
# stage by stage; ends with one line per stage and the total. The first stage
# that fails ends the run, is named in the summary and sets the exit status.
# Each build stage is a preset of CMakePresets.json (its build folder, flags,
# targets and tests); warnings in our sources are errors in all of them.
set -euo pipefail
cd "$(dirname "$0")/.."

summary=()
stage_note=""
run_start=$SECONDS

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

print_summary() {
    echo
    echo "==> summary"
    printf '%s\n' "${summary[@]}"
}

# stage NAME COMMAND...: runs one stage. A stage's command may set stage_note
# to add a few words to its summary line.
stage() {
    local name=$1 start=$SECONDS status=0
    shift
    echo
    echo "==> $name"
    stage_note=""
    "$@" || status=$?
    local line
    line=$(printf '%-4s %-12s %8s' "$([ $status -eq 0 ] && echo ok || echo FAIL)" "$name" "$(duration $((SECONDS - start)))")
    summary+=("$line${stage_note:+  $stage_note}")
    if [ $status -ne 0 ]; then
        summary+=("FAILED in stage $name (exit status $status) after $(duration $((SECONDS - run_start)))")
        print_summary
        exit $status
    fi
}

# A preset's three steps; && because a function run by `stage` does not stop
# at a failing command by itself.
preset_stage() { cmake --preset "$1" && cmake --build --preset "$1" && ctest --preset "$1"; }

# Fuzzing: the state blob, preset files and the renderer's audio input a minute
# each, the update reply (a small, fast target) half a minute, starting
# from the committed seed corpus (new inputs go to the build folder). A fixed
# seed makes the run repeatable: CI explores what was explored before landing.
# The fuzzers' progress goes to build-fuzz/fuzz-INPUT.log; what they find to
# build-fuzz/findings/ (`build-fuzz/fuzz/tesk_fuzz_state FILE` replays one).
fuzz_seconds() { [ "$1" = reply ] && echo 30 || echo 60; }
fuzz_all() {
    cmake --preset fuzz && cmake --build --preset fuzz || return
    local input log runs counts=() status=0
    mkdir -p build-fuzz/findings
    touch build-fuzz/.fuzz-started
    for input in state preset audio reply; do
        mkdir -p "build-fuzz/corpus/$input"
        log="build-fuzz/fuzz-$input.log"
        "build-fuzz/fuzz/tesk_fuzz_$input" -seed=1 -max_total_time="$(fuzz_seconds "$input")" -rss_limit_mb=2048 \
            -timeout=10 -artifact_prefix="build-fuzz/findings/$input-" "build-fuzz/corpus/$input" "fuzz/corpus/$input" \
            >"$log" 2>&1 || status=$?
        runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
        counts+=("$input ${runs:-?} runs")
        if [ $status -ne 0 ]; then
            echo "tesk_fuzz_$input found a fault (exit status $status); the end of $log:"
            tail -n 40 "$log"
            break
        fi
    done
    local found
    found=$(find build-fuzz/findings -type f -newer build-fuzz/.fuzz-started | wc -l)
    stage_note="$(IFS=,; echo "${counts[*]}" | sed 's/,/, /g'); $found findings (logs: build-fuzz/fuzz-*.log)"
    return $status
}

stage setup ./scripts/setup-debian.sh
stage configure cmake --preset release
stage build cmake --build --preset release
stage ctest ctest --preset release

# The engine alone, as a project without the plug-in framework builds it: no
# JUCE, its own build folder (build-engine), its tests (the sound fixture among
# them) and benchmarks.
stage engine-only preset_stage engine-only

# Static analysis: the checks of .clang-tidy over the product's sources
# (engine, plug-in, editor, LV2 wrapper, tools, standalone), with the main
# build's compile database, one file per core at a time.
stage clang-tidy ./scripts/run-clang-tidy.sh build-test
# The code style of .clang-format.
stage format ./scripts/check-format.sh

# Thread safety: the audio thread against the message thread, under
# ThreadSanitizer. Its own build folder (build-tsan); only that test and what it links.
stage tsan preset_stage tsan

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
stage asan-ubsan preset_stage asan-ubsan

stage fuzz fuzz_all

summary+=("all ${#summary[@]} stages passed in $(duration $((SECONDS - run_start)))")
print_summary
