/*
 * Builds one instance's state: a parameter tree whose layout comes row by row from ParameterTable,
 * and two level monitors that each start their own timer when they are constructed.
 */
#include "plugin/AppState.h"

#include "plugin/ParameterIds.h"

AppState::AppState (juce::AudioProcessor& processor)
    : parameters (processor, nullptr, "AppParams", createParameterLayout()),
      wrapperType (processor.wrapperType)
{
    // Both monitors are created at once, so each runs its message-thread timer from the moment the
    // instance exists.
    inputMonitor = std::make_unique<ValueARMonitor<float>>();
    outputMonitor = std::make_unique<ValueARMonitor<float>>();
}

juce::AudioProcessorValueTreeState::ParameterLayout AppState::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The table's order is the order in which the host lists the parameters.
    for (std::size_t row = 0; row < ParameterTable::numRows; ++row)
    {
        const auto& p = ParameterTable::rows[row];
        const auto& id = ParameterIds::all[row].get();
        // A switch becomes a boolean parameter that is on only when its default is at least 0.5,
        // so the analog row's 0.0 starts off.
        if (p.isSwitch)
            layout.add (std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue >= 0.5f));
        else
            layout.add (std::make_unique<juce::AudioParameterFloat> (
                id, p.name, juce::NormalisableRange<float> (p.minimum, p.maximum, p.step, 1.0f), p.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (p.unit)));
    }
    return layout;
}
