#include "ui/viewers/GradientMeterViewer.h"

#include "ui/UiTestSupport.h"
#include "ui/styles/StylesStore.h"
#include "ui/viewers/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

namespace
{
const juce::Colour coverColour { 0xff0000ff };
const juce::Colour emptyEndColour { 0xff00ff00 };
const juce::Colour fullEndColour { 0xffff0000 };

// A bar in the given direction, green at its empty end and red at its full end, covered in blue.
struct DirectedMeter : GradientMeterViewer
{
    DirectedMeter (const StylesStore& s, ValueARMonitor<float>& m, bool alongHeight, bool fromTheOtherEnd)
        : GradientMeterViewer (s, m)
    {
        vertical = alongHeight;
        reversed = fromTheOtherEnd;
        backgroundColour = coverColour;
        gradient.addColour (0.0, emptyEndColour);
        gradient.addColour (1.0, fullEndColour);
    }
};

struct Direction
{
    bool vertical;
    bool reversed;
    const char* name;
};

void PrintTo (const Direction& d, std::ostream* os) { *os << d.name; }

using MeterCase = std::tuple<Direction, float>;

struct MeterDirections : ::testing::TestWithParam<MeterCase>
{
    metertest::ManualMonitor source;
    StylesStore styles;
};

// The visible pixels the cover hides, from the cover rectangles on the bounds grown by one pixel
// on every side (E = (−1, −1, W, H) with W = width + 2, H = height + 2), computed in double.
std::function<bool (int, int)> coveredPixels (Direction d, double n, int width, int height)
{
    const double fullW = width + 2, fullH = height + 2;

    if (d.vertical && ! d.reversed)
    {
        const long coverHeight = std::lround ((1.0 - n) * fullH); // rows −1 .. coverHeight − 2
        return [=] (int, int y) { return y <= coverHeight - 2; };
    }
    if (d.vertical)
    {
        const long m = std::lround (n * fullH); // rows m .. height
        return [=] (int, int y) { return y >= m; };
    }
    if (! d.reversed)
    {
        const long m = std::lround (n * fullW); // columns m .. width
        return [=] (int x, int) { return x >= m; };
    }
    const long coverWidth = std::lround ((1.0 - n) * fullW); // columns −1 .. coverWidth − 2
    return [=] (int x, int) { return x <= coverWidth - 2; };
}
} // namespace

TEST_P (MeterDirections, CoversThePartBeyondTheLevelAndGrowsFromTheEmptyEnd)
{
    const auto [direction, level] = GetParam();
    const int width = direction.vertical ? 12 : 40;
    const int height = direction.vertical ? 40 : 12;

    source.settle (level);
    DirectedMeter meter (styles, source.monitor, direction.vertical, direction.reversed);
    meter.setBounds (0, 0, width, height);
    const auto picture = uitest::render (meter);

    const double n = level > 0.001f ? (20.0 * std::log10 (static_cast<double> (level)) + 60.0) / 60.0 : 0.0;
    const auto covered = coveredPixels (direction, n, width, height);

    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((picture.getPixelAt (x, y) == coverColour) != covered (x, y))
                ++wrong;
    EXPECT_EQ (wrong, 0);

    // The pixel at the bar's empty end, where it is lit, is (nearly) the gradient's first colour.
    const int emptyX = (! direction.vertical && direction.reversed) ? width - 1 : 0;
    const int emptyY = (direction.vertical && ! direction.reversed) ? height - 1 : 0;
    if (! covered (emptyX, emptyY))
    {
        const auto colour = picture.getPixelAt (emptyX, emptyY);
        EXPECT_GT (colour.getGreen(), 240) << colour.toDisplayString (true);
        EXPECT_LT (colour.getRed(), 15) << colour.toDisplayString (true);
    }
}

INSTANTIATE_TEST_SUITE_P (
    AllDirections, MeterDirections,
    ::testing::Combine (::testing::Values (Direction { true, false, "Up" }, Direction { true, true, "Down" },
                                           Direction { false, false, "Right" }, Direction { false, true, "Left" }),
                        ::testing::Values (0.0f, 0.05f, 0.1f, 0.5f, 0.9f, 1.0f, 2.0f)),
    [] (const auto& info)
    {
        const auto level = std::get<1> (info.param);
        return std::string (std::get<0> (info.param).name) + "Level"
               + std::to_string (static_cast<int> (std::lround (level * 1000.0f)));
    });

// The gradient runs over the whole component, so a colour always sits at the same place: at the
// full bar the middle of a vertical upward bar is half-way between the two colours.
TEST (GradientMeterViewer, GradientSpansTheWholeComponent)
{
    metertest::ManualMonitor source;
    StylesStore styles;
    source.settle (1.0f);
    DirectedMeter meter (styles, source.monitor, true, false);
    meter.setBounds (0, 0, 4, 101);

    const auto picture = uitest::render (meter);
    const auto middle = picture.getPixelAt (2, 50);
    EXPECT_NEAR (middle.getRed(), 128, 4);
    EXPECT_NEAR (middle.getGreen(), 128, 4);
    EXPECT_GT (picture.getPixelAt (2, 0).getRed(), 250);
    EXPECT_GT (picture.getPixelAt (2, 100).getGreen(), 250);
}
