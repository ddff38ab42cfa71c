#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// JUCE's LV2 host loads every bundle under ~/.lv2 as well as the one asked for, so a TALVO
// installed there (scripts/run.sh installs one) would stand in for the bundle just built. The
// format tests therefore run with a home folder of their own.
inline void isolateFromInstalledPlugins()
{
    static const bool done = []
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("talvo-format-tests-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        return true;
    }();
    (void) done;
}
