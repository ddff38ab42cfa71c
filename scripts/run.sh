#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds TALVO in Release and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/setup.sh
talvo_setup

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -DJUCE_ROOT="$JUCE_ROOT" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --parallel "$jobs"

echo "== Benchmarks (48 kHz, 512-sample stereo blocks) =="
build/release/bench/talvo_bench --benchmark_min_time=0.2
