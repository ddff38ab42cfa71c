#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds TALVO in Release, installs the plug-ins
# for the current user and runs the main job: a short benchmark of the whole processor and the
# talvo-render demo (a synthesised song rendered through the plug-in, plus its response plot).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/setup.sh
talvo_setup run

jobs=$(nproc 2>/dev/null || echo 2)
# The main job needs the plug-ins, the benchmarks and talvo-render; the tests are scripts/test.sh's.
cmake -S . -B build/release -DJUCE_ROOT="$JUCE_ROOT" -DCMAKE_BUILD_TYPE=Release -DTALVO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --parallel "$jobs"

artefacts=build/release/talvo_artefacts/Release
vst3_dir="${VST3_PATH:-$HOME/.vst3}"
lv2_dir="${LV2_PATH:-$HOME/.lv2}"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/TALVO.vst3" "$lv2_dir/TALVO.lv2"
cp -R "$artefacts/VST3/TALVO.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/TALVO.lv2" "$lv2_dir/"
echo "== Installed the VST3 plug-in into $vst3_dir/TALVO.vst3"
echo "== Installed the LV2 plug-in into $lv2_dir/TALVO.lv2"
echo "== Standalone application: $artefacts/Standalone/TALVO"

echo "== Benchmarks of the whole processor (48 kHz, 512-sample stereo blocks)"
build/release/bench/talvo_bench --benchmark_filter='Processor_' --benchmark_min_time=0.2

demo_dir="${TALVO_DEMO_DIR:-build/demo}"
echo "== talvo-render demo into $demo_dir"
build/release/tools/render/talvo-render --demo "$demo_dir"
