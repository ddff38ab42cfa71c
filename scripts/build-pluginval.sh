#!/usr/bin/env bash
# Builds pluginval (once, cached) from PLUGINVAL_SOURCES against a copy of the JUCE at JUCE_ROOT
# with two fixes in JUCE's plug-in hosting, and prints the binary's path.
#   scripts/build-pluginval.sh PLUGINVAL_SOURCES JUCE_ROOT
#
# The VST3 fix: JUCE 8.0.6's VST3 host shares one run loop between plug-in instances and frees it
# with the last instance, while the Linux event loop may still call a callback of it that it
# gathered in the same round (the message that deletes the instance and a ready plug-in descriptor
# come out of one poll). pluginval then crashes, now and then, reading the freed handler map, often
# while merely opening and closing the plug-in. Here the run loop lives as long as the program.
#
# The LV2 fix: JUCE's LV2 host queues the messages for plug-in views (the plug-in's output events
# and parameter values) from the audio thread into a byte vector that the message thread empties
# 60 times a second. Its room (8 KiB, shared by all instances) is reserved up front, but a write
# that does not fit grows the vector, an allocation on the audio thread, whenever the message
# thread is late (pluginval's allocation test saw it in about one LV2 run in seven: "Illegal
# allocation of 16368 bytes"). Here such a message is dropped instead, as the queue already drops
# one when the message thread holds its lock.
# The plug-in itself is built from the unchanged JUCE.
set -euo pipefail
sources=${1:?usage: scripts/build-pluginval.sh PLUGINVAL_SOURCES JUCE_ROOT}
juce=${2:?usage: scripts/build-pluginval.sh PLUGINVAL_SOURCES JUCE_ROOT}
cache="${TALVO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/talvo}"
patched="$cache/juce8-pluginval"
formats=usr/share/juce/modules/juce_audio_processors/format_types
vst3_host=$formats/juce_VST3PluginFormat.cpp
lv2_host=$formats/juce_LV2PluginFormat.cpp

if ! grep -q 'talvo: run loop for the program' "$patched/$vst3_host" 2>/dev/null \
    || ! grep -q 'talvo: no allocation on the audio thread' "$patched/$lv2_host" 2>/dev/null; then
    rm -rf "$patched" "$patched.tmp" "$cache/pluginval-build"
    cp -al "$juce" "$patched.tmp"
    rm "$patched.tmp/$vst3_host" "$patched.tmp/$lv2_host"
    sed 's|^    SharedResourcePointer<Impl> impl;\r*$|    static Impl* programImpl() { static auto* i = new Impl(); return i; }   // talvo: run loop for the program\n    Impl* impl = programImpl();|' \
        "$juce/$vst3_host" > "$patched.tmp/$vst3_host"
    grep -q 'talvo: run loop for the program' "$patched.tmp/$vst3_host" \
        || { echo "build-pluginval: JUCE's VST3 host is not as expected; not patched" >&2; exit 1; }
    sed 's|^\( *\)const auto bufferAsChars = static_cast<const char\*> (buffer);\r*$|&\n\1if (std::is_same_v<LockTraits, RealtimeWriteTrait> \&\& data.size() + chars.size() + size > data.capacity()) return;   // talvo: no allocation on the audio thread|' \
        "$juce/$lv2_host" > "$patched.tmp/$lv2_host"
    [ "$(grep -c 'talvo: no allocation on the audio thread' "$patched.tmp/$lv2_host")" -eq 1 ] \
        || { echo "build-pluginval: JUCE's LV2 host is not as expected; not patched" >&2; exit 1; }
    mv "$patched.tmp" "$patched"
fi

PLUGINVAL_BUILD_DIR="$cache/pluginval-build" bash "$sources/build.sh" "$patched"
