#!/usr/bin/env bash
# Builds TALVO and runs its whole test suite. Works from a fresh clone on a fresh Debian 12
# machine: installs what is missing first (see scripts/setup.sh).
#   scripts/test.sh              the test suite (Release build in build/release)
#   scripts/test.sh --sanitize   also the suite under ASan+UBSan, the threaded tests under TSan, and
#                                the unit and format tests in Debug with JUCE's assertions fatal
#                                (what CI runs)
# The Release suite includes talvo-host-check over the built VST3 and LV2 (ctest label "host"), and
# ends with the end-to-end tests of the face (label "e2e"), each run three times.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
for arg in "$@"; do
    case "$arg" in
        --sanitize) sanitize=1 ;;
        *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
    esac
done

source scripts/setup.sh
if [ "$sanitize" -eq 1 ]; then talvo_setup sanitize; else talvo_setup test; fi

jobs=$(nproc 2>/dev/null || echo 2)

# configure_and_build DIR [CMAKE_OPTION...] [--target TARGET]
configure_and_build() {
    local dir="$1"; shift
    local options=() target=()
    while [ $# -gt 0 ]; do
        case "$1" in
            --target) target+=(--target "$2"); shift 2 ;;
            *) options+=("$1"); shift ;;
        esac
    done
    cmake -S . -B "$dir" -DJUCE_ROOT="$JUCE_ROOT" "${options[@]}" >/dev/null
    cmake --build "$dir" --parallel "$jobs" "${target[@]}"
}

run_ctest() {
    local dir="$1"; shift
    # Component and window tests need a display: run the suite under a virtual one, which does
    # not start over each time a test process, its last client, ends.
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@"
}

# The side-by-side benchmark and the host check are built here too (both run in the suite), though a
# build/release first configured by scripts/run.sh has them off.
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=ON -DTALVO_BUILD_PEER_BENCH=ON \
    -DTALVO_BUILD_HOST_CHECK=ON
run_ctest build/release -LE e2e
# The end-to-end tests start a display, a window manager and a JACK server of their own for each
# scenario; three runs in a row, so that one that passes only by luck of timing shows.
ctest --test-dir build/release -L e2e --output-on-failure --timeout 600 --repeat until-fail:3

if [ "$sanitize" -eq 1 ]; then
    # The sanitizer builds carry line tables only (added by TALVO_SANITIZE): enough for their
    # reports, and much quicker to compile and link than full debug information for JUCE.
    lean_flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG")

    # AddressSanitizer and UndefinedBehaviorSanitizer over the unit suite, built with clang so the
    # same build also carries the state fuzzer (libFuzzer), whose bounded run is one of the tests.
    CC=clang CXX=clang++ configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lean_flags[@]}" \
        -DTALVO_SANITIZE=address,undefined -DTALVO_FUZZ=ON -DTALVO_BUILD_BENCHMARKS=OFF
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions="$PWD/tests/sanitizers/ubsan.supp" \
        run_ctest build/asan

    # ThreadSanitizer over the tests that run threads against each other.
    configure_and_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lean_flags[@]}" -DTALVO_SANITIZE=thread \
        -DTALVO_BUILD_BENCHMARKS=OFF --target talvo_tests
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest build/tsan -L threaded

    # The unit and format tests in Debug, where JUCE checks its own assertions; a failed one ends
    # the test that hit it (tests/support/JuceAssertionHook.h).
    configure_and_build build/debug -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        -DTALVO_FAIL_ON_JUCE_ASSERTION=ON \
        -DTALVO_BUILD_BENCHMARKS=OFF --target talvo_tests --target talvo_format_tests
    run_ctest build/debug
fi
