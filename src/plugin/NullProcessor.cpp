/*
 * Names the inert instance after the project with " (incompatible)" appended.
 */
#include "plugin/NullProcessor.h"

#include "plugin/ProjectInfo.h"

NullProcessor::NullProcessor()
    : juce::AudioProcessor (BusesProperties())
{
}

const juce::String NullProcessor::getName() const
{
    return juce::String (ProjectInfo::projectName) + " (incompatible)";
}
