#include "plugin/AppState.h"

namespace
{
constexpr int parameterVersion = 1;

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float minimum,
                                                      float maximum, float step, const char* label)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, parameterVersion },
        name,
        juce::NormalisableRange<float> (minimum, maximum, step, 1.0f),
        0.0f,
        juce::AudioParameterFloatAttributes().withLabel (label));
}
}

AppState::AppState (juce::AudioProcessor& processor)
    : parameters (processor, nullptr, "AppParams", createParameterLayout()),
      wrapperType (processor.wrapperType)
{
    inputMonitor = std::make_unique<ValueARMonitor<float>>();
    outputMonitor = std::make_unique<ValueARMonitor<float>>();
}

juce::AudioProcessorValueTreeState::ParameterLayout AppState::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The order here is the order in which the host lists the parameters.
    layout.add (makeFloat ("hiShelfGain", "Hi-shelf Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (makeFloat ("lowShelfGain", "Low-shelf Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (makeFloat ("bell500HzGain", "Bell 500Hz Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (makeFloat ("bell2kHzGain", "Bell 2kHz Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (makeFloat ("tiltGain", "Tilt Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "analogEnabled", parameterVersion },
                                                            "Analog", false));
    layout.add (makeFloat ("colorAmount", "Color", 0.0f, 100.0f, 1.0f, "%"));
    layout.add (makeFloat ("outputGain", "Output Gain", -10.0f, 10.0f, 0.1f, "dB"));

    return layout;
}
