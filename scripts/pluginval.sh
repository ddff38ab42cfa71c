#!/usr/bin/env bash
# Validates the built VST3 and LV2 with pluginval at strictness 10, editor tests included, under
# a virtual display, RUNS times each (default 1). Each run keeps its log in BUILD_DIR/pluginval/.
# There are no second tries: a single failed validation fails the script (after the remaining
# runs, so that one call shows every failure).
#   scripts/pluginval.sh PLUGINVAL_BINARY BUILD_DIR [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
pluginval=${1:?usage: scripts/pluginval.sh PLUGINVAL_BINARY BUILD_DIR [RUNS]}
build=${2:?usage: scripts/pluginval.sh PLUGINVAL_BINARY BUILD_DIR [RUNS]}
runs=${3:-1}
artefacts="$build/talvo_artefacts/Release"
logs="$build/pluginval"
rm -rf "$logs"
mkdir -p "$logs/home/.lv2" "$logs/lv2"

# The LV2 host finds bundles through LV2_PATH; a home folder of its own keeps an installed TALVO
# out of the way of the bundle just built.
cp -r "$artefacts/LV2/TALVO.lv2" "$logs/lv2/"

validate() {
    HOME="$logs/home" LV2_PATH="$logs/lv2" timeout 1200 \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$pluginval" --strictness-level 10 --validate-in-process \
        --timeout-ms 600000 --validate "$1" > "$2" 2>&1
}

failures=0
for run in $(seq 1 "$runs"); do
    for bundle in "$artefacts/VST3/TALVO.vst3" "$logs/lv2/TALVO.lv2"; do
        format=${bundle##*.}
        log="$logs/$format-$run.log"
        start=$(date +%s)
        if validate "$bundle" "$log"; then
            echo "[talvo] pluginval $format run $run: passed ($(( $(date +%s) - start )) s)"
        else
            echo "[talvo] pluginval $format run $run: FAILED (log: $log)" >&2
            grep -E '^!!!|FAILED|Segmentation|Illegal' "$log" | head -n 20 >&2 || true
            tail -n 30 "$log" >&2
            failures=$(( failures + 1 ))
        fi
    done
done
echo "[talvo] pluginval: $(( 2 * runs - failures )) of $(( 2 * runs )) validations passed"
[ "$failures" -eq 0 ]
