#include "ui/components/TypedValueReader.h"

#include "plugin/StrictNumber.h"

#include <string>

namespace TypedValueReader
{
std::optional<double> read (const juce::String& text, const juce::String& unit)
{
    constexpr juce::juce_wchar typographicMinus = 0x2212;
    auto number = text.trim().replaceCharacter (typographicMinus, '-');

    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trimEnd();

    // A decimal comma, as many countries write it: one comma and no point.
    if (number.indexOfChar (',') >= 0 && number.indexOfChar (',') == number.lastIndexOfChar (',')
        && ! number.containsChar ('.'))
        number = number.replaceCharacter (',', '.');

    // Whatever is left must be the number alone: no space inside it, nothing after it.
    const std::string utf8 = number.toStdString();
    return StrictNumber::parse (utf8);
}
} // namespace TypedValueReader
