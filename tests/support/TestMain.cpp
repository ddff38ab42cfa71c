#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test runs on a thread that owns JUCE's message manager, as a plug-in's message thread
// does, so components, timers and the parameter tree can be used as in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
