#pragma once

#include "metering/ValueARMonitor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The application state of one plug-in instance: the parameter tree with the eight parameters,
// the input and output level monitors, and the plug-in format the instance was created for.
class AppState
{
public:
    explicit AppState (juce::AudioProcessor& processor);

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<ValueARMonitor<float>> inputMonitor;
    std::unique_ptr<ValueARMonitor<float>> outputMonitor;
    juce::AudioProcessor::WrapperType wrapperType;

private:
    JUCE_DECLARE_NON_COPYABLE (AppState)
    JUCE_DECLARE_NON_MOVEABLE (AppState)
};
