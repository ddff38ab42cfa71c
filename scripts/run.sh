#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds TALVO in Release, installs the plug-ins
# and their factory presets for the current user and runs the main job: a short benchmark of the whole processor and the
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

# The factory presets: the LV2 preset bundle beside the plug-in, the VST3 preset files in the
# user's VST3 preset folder (<vendor>/<plug-in>/, where hosts look for them). That folder also
# holds the presets a user saves from a host, so only the factory files are replaced.
presets=build/release/presets
vst3_presets_dir="${VST3_PRESETS_PATH:-$HOME/.vst3/presets}"
rm -rf "$lv2_dir/TALVO-presets.lv2"
cp -R "$presets/TALVO-presets.lv2" "$lv2_dir/"
(cd "$presets/vst3" && find . -type f -name '*.vstpreset') | while IFS= read -r preset; do
    mkdir -p "$vst3_presets_dir/$(dirname "$preset")"
    cp -f "$presets/vst3/$preset" "$vst3_presets_dir/$preset"
done
echo "== Installed the LV2 factory presets into $lv2_dir/TALVO-presets.lv2"
echo "== Installed the VST3 factory presets into $vst3_presets_dir/$(cd "$presets/vst3" && ls -d -- */*)"
echo "== Standalone application: $artefacts/Standalone/TALVO"

echo "== Benchmarks of the whole processor (48 kHz stereo, blocks of 16 to 512 samples)"
build/release/bench/talvo_bench --benchmark_filter='Processor_' --benchmark_min_time=0.2
echo "== The same on the reference build (the saturation's scalar code)"
build/release/bench/talvo_reference_bench --benchmark_min_time=0.2

demo_dir="${TALVO_DEMO_DIR:-build/demo}"
echo "== talvo-render demo into $demo_dir"
build/release/tools/render/talvo-render --demo "$demo_dir"
