#!/usr/bin/env bash
# The Standalone application on a real JACK server, started as a user starts it: under a display
# (a private Xvfb), with its audio settings read from its settings file in a private home folder.
#
#   jack-standalone.sh round-trip STANDALONE PHASE_DELAY
#       Starts a JACK server of its own (dummy backend, a private server name, so it never meets a
#       user's server), writes settings that choose JACK and starts the Standalone. Checks that the
#       client "TALVO" appears with two input and two output ports, connected to the server's
#       system ports as the settings ask. Then measures round trips with jack_iodelay: first its
#       output straight into its input, then through each of TALVO's channels. The direct loop
#       must take exactly one period (the loop closes over one JACK cycle), and the loop through
#       TALVO that period plus TALVO's own delay of jack_iodelay's measuring tone, which
#       PHASE_DELAY works out in process along with the latency the processor reports: the two
#       must agree to jack_iodelay's last printed decimal, and the delay must round to the
#       reported latency. Last, the Standalone is asked to quit (SIGINT, as from a terminal) and
#       must end cleanly and have written its settings back, JACK still chosen.
#
#   jack-standalone.sh no-server STANDALONE
#       The same settings (JACK chosen) with no JACK server running: the Standalone must still
#       open its window (on ALSA or with no device), stay up and end cleanly when asked to quit.
#
#   jack-standalone.sh no-library STANDALONE HIDE_JACK_LIBRARY
#       A JACK server and the same settings, but the Standalone runs with HIDE_JACK_LIBRARY
#       preloaded, so JACK's library cannot be opened, as where none is installed: it must open
#       its window all the same, show no ports on the server and end cleanly.
#
# Everything the script starts is stopped, and its folder removed, on every way out.
set -euo pipefail

mode="${1:-}"
standalone="${2:-}"
phase_delay="" hide_jack_library=""
case "$mode" in
    round-trip) [ $# -eq 3 ] || { echo "usage: $0 round-trip STANDALONE PHASE_DELAY" >&2; exit 2; }
                phase_delay="$3" ;;
    no-server) [ $# -eq 2 ] || { echo "usage: $0 no-server STANDALONE" >&2; exit 2; } ;;
    no-library) [ $# -eq 3 ] || { echo "usage: $0 no-library STANDALONE HIDE_JACK_LIBRARY" >&2; exit 2; }
                hide_jack_library="$3" ;;
    *) echo "usage: $0 round-trip|no-server|no-library STANDALONE [PHASE_DELAY|HIDE_JACK_LIBRARY]" >&2; exit 2 ;;
esac

say() { printf '[jack test] %s\n' "$*" >&2; }
fail() {
    say "FAILED: $*"
    if [ -n "${work:-}" ] && [ -f "$work/talvo.log" ]; then
        say "the Standalone's output:"; sed 's/^/    /' "$work/talvo.log" >&2
    fi
    if [ -n "${work:-}" ] && [ -f "$work/jackd.log" ]; then
        say "the JACK server's output:"; sed 's/^/    /' "$work/jackd.log" >&2
    fi
    exit 1
}

for tool in Xvfb xwininfo jackd jack_wait jack_lsp jack_connect jack_disconnect jack_bufsize jack_samplerate \
            jack_iodelay stdbuf; do
    command -v "$tool" >/dev/null 2>&1 \
        || fail "$tool is missing (Debian packages jackd2, xvfb, x11-utils, coreutils; scripts/setup.sh installs them)"
done
[ -x "$standalone" ] || fail "no Standalone program at '$standalone'"
[ -z "$hide_jack_library" ] || [ -f "$hide_jack_library" ] || fail "no library at '$hide_jack_library'"
[ -z "$phase_delay" ] || [ -x "$phase_delay" ] || fail "no phase delay program at '$phase_delay'"

# --- What runs, by process id: stopped in reverse order on every exit path. -------------------
talvo_pid="" iodelay_pid="" jackd_pid="" xvfb_pid=""
work=$(mktemp -d "${TMPDIR:-/tmp}/talvo-jack-test.XXXXXX")

stop_pid() { # stop_pid PID: asks it to end, then insists, and reaps it
    local pid="$1" i
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for (( i = 0; i < 50; ++i )); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    stop_pid "$iodelay_pid"
    stop_pid "$talvo_pid"
    stop_pid "$jackd_pid"
    stop_pid "$xvfb_pid"
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# --- A private home, display and server name. -------------------------------------------------
# JUCE keeps the Standalone's settings in $HOME/.config/TALVO.settings on Linux (its
# PropertiesFile with the folder "~/.config"; XDG_CONFIG_HOME is not consulted).
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME/.config"
settings="$HOME/.config/TALVO.settings"
# Every JACK client here (the Standalone and the tools) talks to this server and never starts one.
export JACK_DEFAULT_SERVER="talvo-test-$$" JACK_NO_START_SERVER=1
unset JACK_PROMISCUOUS_SERVER

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for (( i = 0; i < 100; ++i )); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n 1 "$work/display")"

# The settings the Standalone's holder reads at start: the audio device setup as JUCE's
# AudioDeviceManager writes it (JACK, the server's "system" ports for input and output, both
# channels) and its input unmuted (JUCE mutes it by default against feedback through speakers).
write_settings() {
    cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256" audioDeviceInChans="11"
                 audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
}

start_talvo() {
    if [ -n "$hide_jack_library" ]; then
        LD_PRELOAD="$hide_jack_library" "$standalone" >"$work/talvo.log" 2>&1 &
    else
        "$standalone" >"$work/talvo.log" 2>&1 &
    fi
    talvo_pid=$!
}

# wait_for_window: until the Standalone's top-level window "TALVO" is on the display.
wait_for_window() {
    local i
    for (( i = 0; i < 200; ++i )); do
        kill -0 "$talvo_pid" 2>/dev/null || fail "the Standalone ended while starting"
        if xwininfo -root -children 2>/dev/null | grep '"TALVO"' >/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    fail "the Standalone's window did not appear within 20 s"
}

# quit_talvo: asks the Standalone to quit as a terminal's Ctrl+C does (JUCE quits the application
# on SIGINT, saving its settings); it must end by itself, with status 0.
quit_talvo() {
    local i status=0
    kill -0 "$talvo_pid" 2>/dev/null || fail "the Standalone is no longer running"
    kill -INT "$talvo_pid"
    for (( i = 0; i < 100; ++i )); do
        kill -0 "$talvo_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$talvo_pid" 2>/dev/null && fail "the Standalone did not quit within 10 s of SIGINT"
    wait "$talvo_pid" || status=$?
    talvo_pid=""
    [ "$status" -eq 0 ] || fail "the Standalone ended with status $status"
}

if [ "$mode" = "no-server" ]; then
    jack_lsp >/dev/null 2>&1 && fail "a JACK server named $JACK_DEFAULT_SERVER is running"
    write_settings
    start_talvo
    wait_for_window
    # Up for a while with its device (or none) open, then a clean end.
    sleep 2
    quit_talvo
    say "no JACK server: the Standalone opened its window and quit cleanly"
    exit 0
fi

# --- The server: dummy backend, 48 kHz, 256-frame periods, two capture and two playback ports. -
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "the JACK server did not start"
period=$(jack_bufsize | tr -dc '0-9')
rate=$(jack_samplerate | tr -dc '0-9')
[ -n "$period" ] && [ -n "$rate" ] || fail "could not read the server's period and sample rate"
say "JACK server $JACK_DEFAULT_SERVER: $rate Hz, $period frames per period"

write_settings
start_talvo
wait_for_window

if [ "$mode" = "no-library" ]; then
    # Up for a while with JACK chosen and a server running, yet never a client on it.
    sleep 2
    clients=$(jack_lsp 2>/dev/null | grep -v '^system:' || true)
    [ -z "$clients" ] || fail "with JACK's library hidden, ports appeared on the server: $(echo $clients)"
    quit_talvo
    say "no JACK library: the Standalone opened its window, stayed off the server and quit cleanly"
    exit 0
fi

# --- TALVO's ports: two in, two out, connected as the settings ask. ---------------------------
expected_ports="TALVO:in_1
TALVO:in_2
TALVO:out_1
TALVO:out_2"
for (( i = 0; i < 100; ++i )); do
    ports=$(jack_lsp 2>/dev/null | grep '^TALVO:' | sort || true)
    [ "$ports" = "$expected_ports" ] && break
    sleep 0.1
done
[ "$ports" = "$expected_ports" ] \
    || fail "TALVO's JACK ports are not two inputs and two outputs: $(echo $ports)"
for port in TALVO:in_1 TALVO:in_2; do
    jack_lsp -p "$port" | grep 'properties: input,' >/dev/null || fail "$port is not an input port"
done
for port in TALVO:out_1 TALVO:out_2; do
    jack_lsp -p "$port" | grep 'properties: output,' >/dev/null || fail "$port is not an output port"
done
# connections_of PORT: the ports connected to PORT, one a line.
connections_of() { jack_lsp -c "$1" | awk 'NR > 1 { print $1 }'; }
for ch in 1 2; do
    for (( i = 0; i < 50; ++i )); do
        [ "$(connections_of "TALVO:in_$ch")" = "system:capture_$ch" ] \
            && [ "$(connections_of "TALVO:out_$ch")" = "system:playback_$ch" ] && break
        sleep 0.1
    done
    [ "$(connections_of "TALVO:in_$ch")" = "system:capture_$ch" ] \
        || fail "TALVO:in_$ch is not connected to system:capture_$ch: $(connections_of "TALVO:in_$ch" | xargs)"
    [ "$(connections_of "TALVO:out_$ch")" = "system:playback_$ch" ] \
        || fail "TALVO:out_$ch is not connected to system:playback_$ch: $(connections_of "TALVO:out_$ch" | xargs)"
    # From here on only the measuring signal reaches TALVO.
    jack_disconnect "system:capture_$ch" "TALVO:in_$ch"
done
say "ports: $(echo $ports), connected to the system ports"

# --- Round trips. -------------------------------------------------------------------------------
# jack_iodelay sends a tone at a sixteenth of the sample rate (4096/65536 of it) and takes the
# fraction of the round trip from that tone's phase, resolving whole samples with quieter tones
# below it. TALVO's oversampling filters are not linear in phase, so its delay of that tone is its
# reported latency plus a small fraction of a sample (negative at 48 kHz): worked out in process.
tone=$(awk -v r="$rate" 'BEGIN { printf "%.6f", r / 16 }')
"$phase_delay" "$rate" "$period" "$tone" >"$work/phase-delay.txt" 2>"$work/phase-delay.log" \
    || fail "$phase_delay failed: $(cat "$work/phase-delay.log")"
latency=$(sed -n 's/^latency \([0-9][0-9]*\)$/\1/p' "$work/phase-delay.txt")
tone_delay=$(sed -n 's/^phase-delay \(-\{0,1\}[0-9][0-9.]*\)$/\1/p' "$work/phase-delay.txt")
[ -n "$latency" ] && [ -n "$tone_delay" ] || fail "no latency and phase delay from $phase_delay: $(cat "$work/phase-delay.txt")"
awk -v d="$tone_delay" -v l="$latency" 'BEGIN { exit !(d - l < 0.5 && l - d < 0.5) }' \
    || fail "in process, TALVO delays a $tone Hz tone by $tone_delay samples: not its reported latency ($latency)"

# round_trip SEND RETURN: starts jack_iodelay, connects its output to SEND and RETURN to its
# input (round_trip direct: its output straight to its input), and sets measured to the round
# trip in frames once four readings in a row agree (three decimals, as jack_iodelay prints
# them). A reading marked unreliable ("??") or inverted ("Inv") fails. Called in this shell,
# never in a command substitution, so that cleanup knows jack_iodelay's process on every path.
round_trip() {
    local send="$1" ret="${2:-}" log="$work/iodelay.log" i readings last
    stdbuf -oL jack_iodelay >"$log" 2>&1 &
    iodelay_pid=$!
    for (( i = 0; i < 100; ++i )); do
        jack_lsp 2>/dev/null | grep -x 'jack_delay:in' >/dev/null && break
        sleep 0.1
    done
    if [ "$send" = direct ]; then
        send=jack_delay:in ret=jack_delay:out
        jack_connect jack_delay:out jack_delay:in || fail "could not connect jack_delay:out to jack_delay:in"
    else
        jack_connect jack_delay:out "$send" || fail "could not connect jack_delay:out to $send"
        jack_connect "$ret" jack_delay:in || fail "could not connect $ret to jack_delay:in"
    fi
    for (( i = 0; i < 150; ++i )); do
        sleep 0.1
        readings=$(awk '/total roundtrip latency/ { print $1 }' "$log" | tail -n 4)
        [ "$(wc -l <<< "$readings")" -eq 4 ] || continue
        [ "$(sort -u <<< "$readings" | wc -l)" -eq 1 ] && break
    done
    stop_pid "$iodelay_pid"
    iodelay_pid=""
    [ "$(wc -l <<< "$readings")" -eq 4 ] && [ "$(sort -u <<< "$readings" | wc -l)" -eq 1 ] \
        || fail "no steady round trip from $send to $ret within 15 s: $(tail -n 12 "$log" | tr '\n\t' '  ')"
    last=$(grep 'backend arguments' "$log" | tail -n 4)
    grep -q '??\|Inv' <<< "$last" && fail "jack_iodelay marks the round trip from $send to $ret: $last"
    measured=$(head -n 1 <<< "$readings")
}

# jack_iodelay's output straight into its own input closes the loop over one JACK cycle: what it
# sends in one period comes back in the next. Through TALVO the same loop also carries TALVO's
# latency: the period plus the latency the processor reports.
round_trip direct
direct="$measured"
expected_direct=$(printf '%d.000' "$period")
say "direct loop: $direct frames (one period: $expected_direct)"
[ "$direct" = "$expected_direct" ] || fail "the direct loop took $direct frames, not one period ($expected_direct)"

expected=$(awk -v p="$period" -v d="$tone_delay" 'BEGIN { printf "%.4f", p + d }')
for ch in 1 2; do
    round_trip "TALVO:in_$ch" "TALVO:out_$ch"
    through="$measured"
    say "through TALVO channel $ch: $through frames (period $period + TALVO's delay of the $tone Hz tone $tone_delay = $expected; latency $latency)"
    # Equal to the printed three decimals (half a unit of the last one, plus the fourth decimal's
    # rounding), and so, whole, the period plus the reported latency.
    awk -v m="$through" -v e="$expected" 'BEGIN { exit !(m - e <= 0.0006 && e - m <= 0.0006) }' \
        || fail "the round trip through TALVO channel $ch took $through frames, not the period ($period) plus TALVO's delay of the tone ($tone_delay)"
    awk -v m="$through" -v w="$(( period + latency ))" 'BEGIN { exit !(m - w < 0.5 && w - m < 0.5) }' \
        || fail "the round trip through TALVO channel $ch took $through frames: not the period ($period) plus TALVO's latency ($latency)"
done

# --- Settings remembered: the Standalone writes them back when it quits. -----------------------
cp "$settings" "$work/settings-written"
quit_talvo
cmp -s "$settings" "$work/settings-written" && fail "the Standalone did not write its settings when it quit"
grep -q '<VALUE name="windowX"' "$settings" || fail "the settings written on quitting lack the window position"
grep -q '<DEVICESETUP[^>]*deviceType="JACK"' "$settings" \
    || fail "the settings written on quitting no longer choose JACK: $(cat "$settings")"
say "the Standalone quit cleanly and kept JACK in its settings"
