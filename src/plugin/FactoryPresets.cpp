/*
 * Holds the ten factory presets and looks them up, lists them, or writes them into a parameter
 * tree. all() builds the table once, on its first call, and every other function reads that one
 * table. apply() goes through Preset::values() to pair each column with the parameter ID of the
 * same ParameterTable row.
 */
#include "plugin/FactoryPresets.h"

const std::array<FactoryPresets::Preset, FactoryPresets::numPresets>& FactoryPresets::all()
{
    // clang-format off
    // The columns are ParameterTable's rows:
    //                                   hi-shelf low-shelf 500 Hz  2 kHz    tilt  analog  colour  output
    static const std::array<Preset, numPresets> presets { {
        { "Flat",                           {   0.0f,   0.0f,   0.0f,   0.0f,   0.0f,   0.0f,   0.0f,   0.0f } },
        { "Vocal Presence",                 {   1.5f,  -2.0f,  -1.5f,   2.5f,   0.0f,   1.0f,  15.0f,  -0.5f } },
        { "Air on Top",                     {   3.5f,   0.0f,   0.0f,   0.5f,   0.0f,   0.0f,   0.0f,  -1.0f } },
        { "Bass Warmth",                    {  -1.0f,   3.5f,   1.0f,  -0.5f,  -0.5f,   1.0f,  35.0f,  -2.0f } },
        { "Tame Harsh Top",                 {  -2.5f,   0.5f,   0.0f,  -3.0f,  -0.5f,   1.0f,  10.0f,   0.5f } },
        { "Gentle Tilt Up",                 {   0.0f,   0.0f,   0.0f,   0.0f,   2.0f,   0.0f,   0.0f,  -1.0f } },
        { "Gentle Tilt Down",               {   0.0f,   0.0f,   0.0f,   0.0f,  -2.0f,   0.0f,   0.0f,  -1.0f } },
        { "Drum Bus Colour",                {   2.0f,   2.0f,  -2.0f,   1.5f,   0.0f,   1.0f,  45.0f,  -1.5f } },
        { "Driven Analog",                  {   1.0f,   1.5f,   1.0f,   1.0f,   0.0f,   1.0f,  90.0f,  -4.0f } },
        { "Just the Saturation",            {   0.0f,   0.0f,   0.0f,   0.0f,   0.0f,   1.0f,  25.0f,  -0.5f } },
    } };
    // clang-format on
    return presets;
}

// Column i is paired with row i's ID, so the preset table's columns must stay in ParameterTable's
// row order.
std::array<std::pair<juce::String, float>, ParameterTable::numRows> FactoryPresets::Preset::values() const
{
    std::array<std::pair<juce::String, float>, ParameterTable::numRows> result;
    for (std::size_t row = 0; row < result.size(); ++row)
        result[row] = { ParameterTable::rows[row].id, plain[row] };
    return result;
}

// This is a linear search of all ten presets, and the first name that matches wins. "flat" and
// "FLAT" both find "Flat".
const FactoryPresets::Preset* FactoryPresets::find (const juce::String& name)
{
    for (const auto& preset : all())
        if (name.equalsIgnoreCase (preset.name))
            return &preset;
    return nullptr;
}

// The names come out in table order, which is the order in which they are listed.
juce::StringArray FactoryPresets::names()
{
    juce::StringArray result;
    for (const auto& preset : all())
        result.add (preset.name);
    return result;
}

// Each plain value is mapped into the parameter's 0 to 1 range before it is set. A hi-shelf gain
// of 1.5 dB in -6 to 6 gives (1.5 + 6) / 12 = 0.625, and a colour of 15 % in 0 to 100 gives 0.15.
// The host is told of each change one parameter at a time.
void FactoryPresets::apply (const Preset& preset, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& [id, value] : preset.values())
    {
        auto* parameter = parameters.getParameter (id);
        // The assertion stops only debug builds. In other builds an ID that is not in the tree is
        // skipped and the remaining parameters are still set.
        jassert (parameter != nullptr);
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}
