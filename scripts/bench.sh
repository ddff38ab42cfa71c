#!/usr/bin/env bash
# The side-by-side benchmark: TALVO's VST3 and LV2 against the equalisers and the saturator a Linux
# user would chain instead (Debian's x42-plugins, calf-plugins and zam-plugins), all loaded through
# JUCE's plug-in hosting and timed on the same noise in one run: the time per frame, then how many
# instances of each one core runs in series within 70 % of every block (about five minutes in all
# on a 2-CPU machine). Installs what is missing (those plug-ins included), builds the benchmark in
# Release under build/release and runs it; arguments go to the program (--seconds S, --rounds N,
# --talvo-only, --vst3 BUNDLE, --lv2 BUNDLE, --no-instances, --instances-seconds S,
# --instances-at RATE/BLOCK, --instances-max N; --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/setup.sh
talvo_setup bench

jobs=$(nproc 2>/dev/null || echo 2)
options=(-DJUCE_ROOT="$JUCE_ROOT" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_PEER_BENCH=ON)
# A new build folder leaves out the tests (their packages are scripts/test.sh's); one that
# scripts/test.sh set up keeps them.
[ -f build/release/CMakeCache.txt ] || options+=(-DTALVO_BUILD_TESTS=OFF)
cmake -S . -B build/release "${options[@]}" >/dev/null
cmake --build build/release --parallel "$jobs" --target talvo_peer_bench

build/release/bench/peers/talvo_peer_bench "$@"
