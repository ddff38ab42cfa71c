#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads a value that a user typed for a parameter: what a person writes, never more. Space
// around the text and between the number and the unit is allowed, a typographic minus (U+2212)
// counts as a minus, a decimal comma as a decimal point ("-3,5"), and the parameter's unit may follow the number ("2 dB", "2dB", "65 %");
// the number itself is read strictly (StrictNumber), so "nan", "inf", hexadecimal and any other
// trailing text are refused.
namespace TypedValueReader
{
// The number in text, or nothing when the text is not a number optionally followed by unit
// (compared without regard to case). An empty unit allows no unit at all.
std::optional<double> read (const juce::String& text, const juce::String& unit);
} // namespace TypedValueReader
