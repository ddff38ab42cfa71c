#!/usr/bin/env bash
# Runs a command on a private virtual display (Xvfb, which does not start over when its last
# client leaves) with a real window manager (openbox), as on a desktop; stops both afterwards, by
# their process ids. The command's exit status is this script's.
#   tests/hostcheck/with-window-manager.sh COMMAND [ARGUMENT...]
set -uo pipefail

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -noreset -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
read -r -t 20 number <"$fifo"
rm -f "$fifo"
if [ -z "${number:-}" ]; then
    echo "with-window-manager: Xvfb did not start" >&2
    kill "$xvfb" 2>/dev/null
    exit 1
fi
export DISPLAY=":$number"

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager is up once it has claimed the screen.
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

"$@"
status=$?

kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit "$status"
