#include "plugin/StrictNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST (StrictNumber, ReadsDecimalNumbersExactly)
{
    // The nearest double, as a correctly rounding reader gives it.
    const std::pair<const char*, double> cases[] = {
        { "0.1", 0.1 }, { "-2.299999952316284", -2.299999952316284 }, { "+3", 3.0 }, { "1e2", 100.0 },
        { "4.9e-324", 4.9e-324 }, { "1.7976931348623157e308", 1.7976931348623157e308 }, { "-0", -0.0 },
        { "123456789012345678901234567890", 1.2345678901234568e29 },
    };
    for (const auto& [text, expected] : cases)
    {
        const auto value = StrictNumber::parse (text);
        ASSERT_TRUE (value.has_value()) << text;
        EXPECT_EQ (*value, expected) << text;
    }
    EXPECT_TRUE (std::signbit (*StrictNumber::parse ("-0")));
}

TEST (StrictNumber, RefusesEverythingElse)
{
    for (const char* text : { "", "+", "-", "e5", "1e", "1e+", "3dB", " 1", "1 ", "1\n", "0x1p3", "nan", "-nan",
                              "inf", "+inf", "INF", "1e309", "-1e309", "1e-400", "1..2", "1e2e3", "+-1", "++1" })
        EXPECT_FALSE (StrictNumber::parse (text).has_value()) << '"' << text << '"';

    // Text after a zero byte is still text: the whole view must be the number.
    EXPECT_FALSE (StrictNumber::parse (std::string_view ("12\0" "3", 4)).has_value());
}
