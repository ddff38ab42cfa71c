#!/usr/bin/env bash
# What the open editor costs at rest: the Standalone application started afresh on a private
# virtual display (Xvfb, with the openbox window manager) in a home folder of its own, its
# resident memory 10 s after its window appeared, and the processor time it takes over the next
# 30 s with the meters at silence (no audio device), as a share of one core.
#   scripts/editor-cost.sh [--zoom PERCENT] [STANDALONE]
# --zoom opens the face at that step (100, 125, 150, 175 or 200; 100 by default), on a screen
# large enough for it.
# STANDALONE defaults to the Release build's (build/release/talvo_artefacts/Release/Standalone/TALVO).
# Needs xvfb, openbox and xdotool (scripts/test.sh installs them). Everything it starts is stopped,
# by process id, and its folder removed, on every way out.
set -euo pipefail
cd "$(dirname "$0")/.."

zoom=100
if [ "${1:-}" = "--zoom" ]; then
    zoom="${2:-}"
    shift 2 || true
fi
case "$zoom" in
    100|125|150|175|200) ;;
    *) echo "--zoom takes 100, 125, 150, 175 or 200" >&2; exit 2 ;;
esac
standalone="${1:-build/release/talvo_artefacts/Release/Standalone/TALVO}"
[ -x "$standalone" ] || { echo "no Standalone application at '$standalone' (build it first)" >&2; exit 2; }
for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/test.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/talvo-editor-cost.XXXXXX")
xvfb_pid="" wm_pid="" app_pid=""
cleanup() {
    local pid
    for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1400x24 -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME/TALVO"
cat >"$XDG_CONFIG_HOME/TALVO/editor.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="zoomPercent" val="$zoom"/>
</PROPERTIES>
SETTINGS

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

"$standalone" >"$work/standalone.log" 2>&1 &
app_pid=$!
xdotool search --sync --onlyvisible --name '^TALVO$' >/dev/null

sleep 10
rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status")

# utime + stime of the process (all its threads), in clock ticks, 30 s apart.
ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
start=$(date +%s.%N)
sleep 30
after=$(ticks)
end=$(date +%s.%N)

awk -v zoom="$zoom" -v rss="$rss_kb" -v b="$before" -v a="$after" -v hz="$hz" -v s="$start" -v e="$end" 'BEGIN {
    printf "Standalone editor at rest (%d %%)\n", zoom
    printf "  resident memory 10 s after opening: %.1f MB\n", rss / 1024
    printf "  processor time over %.1f s: %.2f %% of one core\n", e - s, 100 * (a - b) / hz / (e - s)
}'
