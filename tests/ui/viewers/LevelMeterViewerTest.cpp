#include "ui/viewers/LevelMeterViewer.h"

#include "ui/UiTestSupport.h"
#include "ui/styles/StylesStore.h"
#include "ui/viewers/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int meterWidth = 23;
constexpr int meterHeight = 127;

const juce::Colour lightGrey { 0xfff1f1f1 };
const juce::Colour red { 0xffe10000 };

struct LevelMeterFixture : ::testing::Test
{
    metertest::ManualMonitor source;
    StylesStore styles;
    const juce::Colour background = styles.getColour (StylesStore::meterBackground);

    // The meter as the editor draws it, showing `level`.
    juce::Image renderAt (float level)
    {
        source.settle (level);
        LevelMeterViewer meter (styles, source.monitor);
        meter.setBounds (0, 0, meterWidth, meterHeight);
        return uitest::render (meter);
    }

    // Rows whose every pixel has the background colour, counted from the top.
    int coveredRows (const juce::Image& picture) const
    {
        int rows = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
        {
            bool covered = true;
            for (int x = 0; x < picture.getWidth(); ++x)
                covered = covered && picture.getPixelAt (x, y) == background;
            if (! covered)
                break;
            ++rows;
        }
        return rows;
    }

    // No pixel below the covered rows has the background colour.
    bool litBelow (const juce::Image& picture, int firstLitRow) const
    {
        for (int y = firstLitRow; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (picture.getPixelAt (x, y) == background)
                    return false;
        return true;
    }
};
} // namespace

// 0.5 is −6.02 dB: n = 53.979 / 60 = 0.89966, and the cover on the grown rectangle
// (H = 129) is (−1, −1, 25, round (0.10034 × 129) = 13), so rows 0 to 11 are covered.
TEST_F (LevelMeterFixture, HalfLevelCoversTheTopTwelveRows)
{
    ASSERT_EQ (background, juce::Colour (0xff282828));

    const double n = (20.0 * std::log10 (0.5) + 60.0) / 60.0;
    ASSERT_EQ (std::lround ((1.0 - n) * (meterHeight + 2)), 13);

    const auto picture = renderAt (0.5f);
    EXPECT_EQ (coveredRows (picture), 12);
    EXPECT_TRUE (litBelow (picture, 12));
}

TEST_F (LevelMeterFixture, CoveredRowsFollowTheLevel)
{
    const struct
    {
        float level;
        int rows;
    } cases[] = {
        { 0.0f, meterHeight },      // silence: nothing lit
        { 0.001f, meterHeight },    // −60 dB: nothing lit
        { 0.0005f, meterHeight },   // below the range
        { -0.5f, meterHeight },     // not a level
        { 1.0f, 0 },                // 0 dB: the full bar
        { 2.0f, 0 },                // +6 dB: still the full bar
        { 0.01f, 0 },               // −40 dB, computed below
        { 0.1f, 0 },                // −20 dB
        { 0.7f, 0 },                // −3.1 dB
    };

    for (const auto& c : cases)
    {
        int rows = c.rows;
        if (c.level > 0.001f && c.level < 1.0f)
        {
            const double n = (20.0 * std::log10 (static_cast<double> (c.level)) + 60.0) / 60.0;
            rows = static_cast<int> (std::lround ((1.0 - n) * (meterHeight + 2))) - 1;
        }

        SCOPED_TRACE (c.level);
        const auto picture = renderAt (c.level);
        EXPECT_EQ (coveredRows (picture), rows);
        EXPECT_TRUE (litBelow (picture, rows));
    }
}

// The full bar shows the colour marks of the −60..0 dB range: light grey up to −6 dB (row
// 12.7 from the top), a blend up to −5 dB (row 10.6), red above.
TEST_F (LevelMeterFixture, FullBarIsLightGreyToMinusSixAndRedFromMinusFiveDecibels)
{
    const auto picture = renderAt (1.0f);

    for (int y = 0; y < meterHeight; ++y)
    {
        const auto colour = picture.getPixelAt (meterWidth / 2, y);
        const double decibels = -60.0 * (y + 0.5) / meterHeight;

        if (decibels > -4.8)
            EXPECT_EQ (colour, red) << "row " << y;
        else if (decibels < -6.2)
            EXPECT_EQ (colour, lightGrey) << "row " << y;
        else
            EXPECT_TRUE (colour.getRed() >= red.getRed() && colour.getRed() <= lightGrey.getRed()
                         && colour.getGreen() <= lightGrey.getGreen() && colour.getAlpha() == 255)
                << "row " << y << " is " << colour.toDisplayString (true);
    }

    for (int x = 0; x < meterWidth; ++x)
        EXPECT_EQ (picture.getPixelAt (x, 0), picture.getPixelAt (meterWidth / 2, 0));
}
