#include "plugin/StrictNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace StrictNumber
{
std::optional<double> parse (std::string_view text) noexcept
{
    // std::from_chars takes no '+'; one is allowed before a digit or a point.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix (1);

    // Only decimal digits, a point, a sign and an exponent: this keeps out the "nan" and "inf"
    // spellings that from_chars would read.
    for (const auto c : text)
        if (! ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;

    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
}
