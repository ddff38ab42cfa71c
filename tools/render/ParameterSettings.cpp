/*
 * Turns command-line ID=VALUE text into checked plain values for the processor's parameters, and
 * formats the parameter list for printing. parse looks the ID up in the processor's app state,
 * validates the value and fills the Setting only on success; apply later maps that plain value to
 * 0..1 and sets it with host notification. describeAll and describeValues walk each ranged
 * parameter, taking ranges, text and units from the parameters themselves.
 */
#include "ParameterSettings.h"

#include "plugin/Processor.h"
#include "plugin/StrictNumber.h"

namespace
{
bool parseNumber (const juce::String& text, double& value)
{
    // Trimmed first, so " -2.5 " parses; text StrictNumber rejects leaves value untouched and
    // returns false.
    const auto parsed = StrictNumber::parse (text.trim().toStdString());
    if (! parsed.has_value())
        return false;
    value = *parsed;
    return true;
}

juce::String unitOf (juce::RangedAudioParameter& p)
{
    // The space is added only with a label, so unitless values get no trailing blank.
    return p.getLabel().isNotEmpty() ? " " + p.getLabel() : juce::String();
}
}

juce::Result ParameterSettings::parse (const juce::String& text, Processor& processor, Setting& result)
{
    if (! text.containsChar ('='))
        return juce::Result::fail ("setting '" + text + "' is not of the form ID=VALUE");

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = processor.getAppState().parameters.getParameter (id);
    if (parameter == nullptr)
        return juce::Result::fail ("unknown parameter '" + id + "' (talvo-render --list shows them)");

    float value = 0.0f;
    // Only the listed words are accepted, compared in lower case: "ON", "Yes" and "1" all give
    // 1.0.
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        const auto lower = valueText.toLowerCase();
        if (lower == "on" || lower == "true" || lower == "yes" || lower == "1")
            value = 1.0f;
        else if (lower == "off" || lower == "false" || lower == "no" || lower == "0")
            value = 0.0f;
        else
            return juce::Result::fail ("value '" + valueText + "' for " + id + " is not on or off");
    }
    else
    {
        double number = 0.0;
        if (! parseNumber (valueText, number))
            return juce::Result::fail ("value '" + valueText + "' for " + id + " is not a number");

        // Checked in double: only a value inside the range is narrowed to float.
        const auto range = parameter->getNormalisableRange();
        // Both ends are inclusive: with a range of -12 to 12, "12" passes and "12.0001" fails.
        if (number < static_cast<double> (range.start) || number > static_cast<double> (range.end))
            return juce::Result::fail ("value " + valueText + " for " + id + " is outside its range "
                                       + juce::String (range.start) + " to " + juce::String (range.end)
                                       + unitOf (*parameter));
        value = static_cast<float> (number);
    }

    // Written only here, so on any failure the caller's Setting keeps its earlier contents.
    result = { id, value };
    return juce::Result::ok();
}

void ParameterSettings::apply (const Setting& setting, Processor& processor)
{
    // An ID the processor lacks is skipped; convertTo0to1 maps the plain value through the
    // parameter's range, skew included.
    if (auto* parameter = processor.getAppState().parameters.getParameter (setting.id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.plainValue));
}

juce::String ParameterSettings::describeAll (Processor& processor)
{
    juce::String text;
    text << juce::String ("ID").paddedRight (' ', 16) << juce::String ("NAME").paddedRight (' ', 18)
         << juce::String ("RANGE").paddedRight (' ', 20) << "DEFAULT\n";

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        juce::String range;
        if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            range = "off | on";
        else
            range = ranged->getText (0.0f, 16) + " .. " + ranged->getText (1.0f, 16) + unitOf (*ranged);

        text << ranged->getParameterID().paddedRight (' ', 16) << ranged->getName (32).paddedRight (' ', 18)
             << range.paddedRight (' ', 20) << ranged->getText (ranged->getDefaultValue(), 16) << unitOf (*ranged)
             << "\n";
    }
    return text;
}

juce::String ParameterSettings::describeValues (Processor& processor)
{
    juce::StringArray parts;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parts.add (ranged->getParameterID() + "=" + ranged->getCurrentValueAsText() + unitOf (*ranged).removeCharacters (" "));
    return parts.joinIntoString (" ");
}
