#!/usr/bin/env bash
# Builds pluginval (once, cached) from PLUGINVAL_SOURCES against a copy of the JUCE at JUCE_ROOT
# with one fix in JUCE's VST3 hosting, and prints the binary's path.
#   scripts/build-pluginval.sh PLUGINVAL_SOURCES JUCE_ROOT
#
# The fix: JUCE 8.0.6's VST3 host shares one run loop between plug-in instances and frees it with
# the last instance, while the Linux event loop may still call a callback of it that it gathered
# in the same round (the message that deletes the instance and a ready plug-in descriptor come
# out of one poll). pluginval then crashes, now and then, reading the freed handler map, often
# while merely opening and closing the plug-in. Here the run loop lives as long as the program.
# The plug-in itself is built from the unchanged JUCE.
set -euo pipefail
sources=${1:?usage: scripts/build-pluginval.sh PLUGINVAL_SOURCES JUCE_ROOT}
juce=${2:?usage: scripts/build-pluginval.sh PLUGINVAL_SOURCES JUCE_ROOT}
cache="${TALVO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/talvo}"
patched="$cache/juce8-pluginval"
host_file=usr/share/juce/modules/juce_audio_processors/format_types/juce_VST3PluginFormat.cpp

if ! grep -q 'talvo: run loop for the program' "$patched/$host_file" 2>/dev/null; then
    rm -rf "$patched" "$patched.tmp"
    cp -al "$juce" "$patched.tmp"
    rm "$patched.tmp/$host_file"
    sed 's|^    SharedResourcePointer<Impl> impl;\r*$|    static Impl* programImpl() { static auto* i = new Impl(); return i; }   // talvo: run loop for the program\n    Impl* impl = programImpl();|' \
        "$juce/$host_file" > "$patched.tmp/$host_file"
    grep -q 'talvo: run loop for the program' "$patched.tmp/$host_file" \
        || { echo "build-pluginval: JUCE's VST3 host is not as expected; not patched" >&2; exit 1; }
    mv "$patched.tmp" "$patched"
fi

PLUGINVAL_BUILD_DIR="$cache/pluginval-build" bash "$sources/build.sh" "$patched"
