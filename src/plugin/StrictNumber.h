#pragma once

#include <optional>
#include <string_view>

// Reads numbers that come from outside (saved states, command lines) exactly and without
// surprises: JUCE's lenient String/var conversion accepts trailing junk, reads hexadecimal and
// overflows an int on long exponents. The whole text must be one finite decimal number.
namespace StrictNumber
{
    // The value of text if all of it is a decimal number ("-2.5", "+3", "1e2", ".5") that a
    // double holds as a finite value; nothing for anything else: empty text, surrounding space,
    // trailing characters ("3dB"), hexadecimal, "nan", "inf", and magnitudes that overflow or
    // underflow a double.
    std::optional<double> parse (std::string_view text) noexcept;
}
