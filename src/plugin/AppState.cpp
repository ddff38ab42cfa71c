#include "plugin/AppState.h"

#include "plugin/ParameterIds.h"

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::ParameterID& id, const char* name, float minimum,
                                                      float maximum, float step, const char* label)
{
    return std::make_unique<juce::AudioParameterFloat> (
        id,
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
    layout.add (makeFloat (ParameterIds::hiShelfGain, "Hi-shelf Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (makeFloat (ParameterIds::lowShelfGain, "Low-shelf Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (makeFloat (ParameterIds::bell500HzGain, "Bell 500Hz Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (makeFloat (ParameterIds::bell2kHzGain, "Bell 2kHz Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (makeFloat (ParameterIds::tiltGain, "Tilt Gain", -6.0f, 6.0f, 0.1f, "dB"));
    layout.add (std::make_unique<juce::AudioParameterBool> (ParameterIds::analogEnabled,
                                                            "Analog", false));
    layout.add (makeFloat (ParameterIds::colorAmount, "Color", 0.0f, 100.0f, 1.0f, "%"));
    layout.add (makeFloat (ParameterIds::outputGain, "Output Gain", -10.0f, 10.0f, 0.1f, "dB"));

    return layout;
}
