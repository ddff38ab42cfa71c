#!/usr/bin/env bash
# The Debian package as a user gets it: built by scripts/package.sh from this Release build,
# listed (exactly the promised files), unpacked with dpkg-deb -x, and the plug-ins in it loaded
# through JUCE's VST3 and LV2 hosting to process audio and to load the packaged factory presets
# (the format tests, pointed at the unpacked files) and held to the contract with saved sessions
# (talvo-host-check's identity and state checks); talvo-render from it renders a response plot.
#   check-package.sh BUILD_DIR FORMAT_TESTS_PROGRAM HOST_CHECK_PROGRAM
set -euo pipefail
build="$(cd "$1" && pwd)"
format_tests="$2"
host_check="$3"
cd "$(dirname "$0")/../.."

fail() { echo "package check: $*" >&2; exit 1; }

# Without a Release build the script refuses, and says how to make one.
if message=$(scripts/package.sh "$build/no-such-build" 2>&1); then
    fail "scripts/package.sh accepted a folder without a build"
fi
grep -q "scripts/run.sh" <<< "$message" || fail "the refusal does not say how to build: $message"

deb=$(scripts/package.sh "$build" | tail -n 1)
[ -f "$deb" ] || fail "no package written ($deb)"

# Every file, listed in byte order (names with spaces included: the VST3 preset folder's vendor
# name and the presets' names).
expected=$(LC_ALL=C sort <<'LIST'
./usr/bin/talvo
./usr/bin/talvo-render
./usr/lib/lv2/TALVO-presets.lv2/manifest.ttl
./usr/lib/lv2/TALVO-presets.lv2/presets.ttl
./usr/lib/lv2/TALVO.lv2/dsp.ttl
./usr/lib/lv2/TALVO.lv2/libTALVO.so
./usr/lib/lv2/TALVO.lv2/manifest.ttl
./usr/lib/lv2/TALVO.lv2/ui.ttl
./usr/lib/vst3/TALVO.vst3/Contents/Resources/moduleinfo.json
./usr/lib/vst3/TALVO.vst3/Contents/x86_64-linux/TALVO.so
./usr/share/applications/talvo.desktop
./usr/share/doc/talvo/changelog.gz
./usr/share/doc/talvo/copyright
./usr/share/icons/hicolor/256x256/apps/talvo.png
./usr/share/lintian/overrides/talvo
./usr/share/man/man1/talvo-render.1.gz
./usr/share/man/man1/talvo.1.gz
./usr/share/vst3/presets/Talvo Audio/TALVO/Air on Top.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Bass Warmth.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Driven Analog.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Drum Bus Colour.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Flat.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Gentle Tilt Down.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Gentle Tilt Up.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Just the Saturation.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Tame Harsh Top.vstpreset
./usr/share/vst3/presets/Talvo Audio/TALVO/Vocal Presence.vstpreset
LIST
)
# dpkg-deb -c: permissions, owner, size, date, time, then the path (which may hold spaces).
files=$(dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}//' | LC_ALL=C sort)
if [ "$files" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$files") >&2 || true
    fail "the package's files differ from the promised list (< promised, > packaged)"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libasound2 libfreetype6 libx11-6; do
    grep -q "\b$library\b" <<< "$depends" || fail "Depends lacks $library: $depends"
done
# JACK's library is recommended, not required: the Standalone opens it only when it is there.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q "\blibjack-jackd2-0\b" <<< "$recommends" || fail "Recommends lacks libjack-jackd2-0: $recommends"
grep -q "libjack" <<< "$depends" && fail "Depends requires JACK's library: $depends"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

"$unpacked/usr/bin/talvo-render" --plot "$unpacked/plot.png" --set lowShelfGain=3 --quiet
[ -s "$unpacked/plot.png" ] || fail "the packaged talvo-render drew no plot"

log="$unpacked/format-tests.log"
if ! TALVO_VST3_BUNDLE="$unpacked/usr/lib/vst3/TALVO.vst3" TALVO_LV2_BUNDLE="$unpacked/usr/lib/lv2/TALVO.lv2" \
    TALVO_VST3_PRESETS="$unpacked/usr/share/vst3/presets" TALVO_LV2_PRESET_BUNDLE="$unpacked/usr/lib/lv2/TALVO-presets.lv2" \
    "$format_tests" --gtest_filter='*PluginFormat.ProcessesLikeTheInProcessProcessorWithTheSameLatency*:*FactoryPresetFiles.*' \
    > "$log" 2>&1; then
    cat "$log" >&2
    fail "the packaged plug-ins failed the format tests"
fi
cat "$log"
# Both formats and both kinds of preset came from the unpacked package, and all four tests ran.
grep -q "loading $unpacked/usr/lib/vst3/TALVO.vst3" "$log" || fail "the VST3 was not loaded from the package"
grep -q "loading $unpacked/usr/lib/lv2/TALVO.lv2" "$log" || fail "the LV2 was not loaded from the package"
grep -q "presets from $unpacked/usr/share/vst3/presets" "$log" || fail "the VST3 presets were not read from the package"
grep -q "presets from $unpacked/usr/lib/lv2/TALVO-presets.lv2" "$log" || fail "the LV2 presets were not read from the package"
grep -q "\[  PASSED  \] 4 tests" "$log" || fail "expected four passing format tests"

# What hosts and saved sessions see of the packaged plug-ins.
if ! "$host_check" --vst3 "$unpacked/usr/lib/vst3/TALVO.vst3" --lv2 "$unpacked/usr/lib/lv2/TALVO.lv2" \
    --check identity --check state > "$log" 2>/dev/null; then
    grep -E '^(FAIL|ok|FAILED)' "$log" >&2
    fail "the packaged plug-ins failed the host check"
fi
grep -c '^ok ' "$log" | grep -qx 4 || fail "expected four checks held by the packaged plug-ins"
echo "package check: $deb passed"
