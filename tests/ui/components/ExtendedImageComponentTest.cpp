#include "ui/components/ExtendedImageComponent.h"

#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
const juce::Colour imageColour { 0xff3060a0 };
constexpr int size = 100;

// How closely drawnScale reads the scale: the two anti-aliased edges, to a fraction of a pixel
// of the 100-pixel picture.
constexpr double drawnScaleTolerance = 2.0e-4;

struct ImageComponentFixture : ::testing::Test
{
    juce::int64 nowMs = 10000;
    std::vector<juce::URL> opened;
    const juce::URL link { "https://example.com/talvo" };
    ExtendedImageComponent component;

    ImageComponentFixture()
    {
        component.clock = [this] { return nowMs; };
        component.openLink = [this] (const juce::URL& u) { opened.push_back (u); };
        component.setImage (uitest::solidImage (size, size, imageColour));
        component.setImagePlacement (juce::RectanglePlacement::stretchToFit);
        component.setBounds (0, 0, size, size);
    }

    juce::MouseEvent at (float x, float y) { return uitest::mouseEventAt (component, { x, y }); }

    // The scale the picture is drawn at, from the drawing: the solid picture's covered width
    // along the middle row, over the component's width (edges count by their coverage).
    float drawnScale()
    {
        const auto picture = uitest::render (component);
        double covered = 0.0;
        for (int x = 0; x < size; ++x)
            covered += picture.getPixelAt (x, size / 2).getFloatAlpha();
        return float (covered / size);
    }

    // One tick of the animation's timer, 33 ms on.
    void tick()
    {
        nowMs += 33;
        component.timerCallback();
    }

    // Ticks every 33 ms, ten times (longer than any animation); returns the drawn scale after
    // each tick.
    std::vector<float> runAnimation()
    {
        std::vector<float> scales;
        for (int i = 0; i < 10; ++i)
        {
            tick();
            scales.push_back (drawnScale());
        }
        return scales;
    }

    // The drawn scales follow `expected` tick by tick, then stay at its last value.
    static void expectScales (const std::vector<float>& scales, const std::vector<double>& expected)
    {
        ASSERT_GE (scales.size(), expected.size());
        for (std::size_t i = 0; i < scales.size(); ++i)
            EXPECT_NEAR (scales[i], expected[std::min (i, expected.size() - 1)], drawnScaleTolerance) << "tick " << i + 1;
    }

    static bool allAtFullSize (const std::vector<float>& scales)
    {
        return std::all_of (scales.begin(), scales.end(), [] (float s) { return s == 1.0f; });
    }

    bool drawnAtFullSize()
    {
        const auto picture = uitest::render (component);
        return picture.getPixelAt (0, 0) == imageColour && picture.getPixelAt (size - 1, size - 1) == imageColour;
    }
};

// Scale after each 33 ms tick of an animation from `from` towards `to` over 150 ms: each tick
// closes the elapsed fraction of the remaining gap.
std::vector<double> expectedScales (double from, double to, int ticks)
{
    std::vector<double> scales;
    double s = from;
    for (int i = 1; i <= ticks; ++i)
    {
        const double progress = std::min (1.0, 33.0 * i / 150.0);
        s += (to - s) * progress;
        scales.push_back (s);
    }
    return scales;
}
} // namespace

TEST_F (ImageComponentFixture, PressShrinksToPressedScaleWithinTheAnimationTime)
{
    component.setUrl (link);
    component.mouseDown (at (50.0f, 50.0f));

    // The fifth tick, 165 ms in, lands on 0.95, where the scale stays.
    expectScales (runAnimation(), expectedScales (1.0, 0.95, 5));

    // Drawn at 95 % about the centre: the image covers 2.5 .. 97.5 on both axes.
    const auto picture = uitest::render (component);
    for (int p : { 0, 1, 98, 99 })
        EXPECT_EQ (picture.getPixelAt (p, p).getAlpha(), 0) << p;
    for (int p : { 3, 50, 96 })
        EXPECT_EQ (picture.getPixelAt (p, p), imageColour) << p;
    EXPECT_EQ (picture.getPixelAt (50, 1).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (50, 3), imageColour);
    EXPECT_TRUE (opened.empty());
}

TEST_F (ImageComponentFixture, ReleaseInsideOpensTheLinkOnceAndReturnsToFullSize)
{
    component.setUrl (link);
    component.mouseDown (at (50.0f, 50.0f));
    runAnimation();

    component.mouseUp (at (99.5f, 0.0f));
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened.front(), link);

    EXPECT_EQ (runAnimation().back(), 1.0f);
    EXPECT_EQ (opened.size(), 1u);
    EXPECT_TRUE (drawnAtFullSize());
}

TEST_F (ImageComponentFixture, ReleaseOutsideOpensNothingButReturnsToFullSize)
{
    component.setUrl (link);

    const juce::Point<float> outside[] = { { 100.0f, 50.0f }, { 50.0f, -0.5f }, { 250.0f, 250.0f } };
    for (auto p : outside)
    {
        component.mouseDown (at (50.0f, 50.0f));
        runAnimation();
        component.mouseUp (at (p.x, p.y));
        EXPECT_EQ (runAnimation().back(), 1.0f);
    }

    EXPECT_TRUE (opened.empty());
    EXPECT_TRUE (drawnAtFullSize());
}

// A release before the shrink has finished continues from the scale reached, towards full size.
TEST_F (ImageComponentFixture, InterruptedPressContinuesFromTheScaleReached)
{
    component.setUrl (link);
    component.mouseDown (at (50.0f, 50.0f));
    tick();
    const float reached = drawnScale();
    ASSERT_LT (reached, 1.0f);
    ASSERT_GT (reached, 0.95f);

    nowMs += 10;
    component.mouseUp (at (50.0f, 50.0f));
    // The first two ticks (the picture does not show the last tenths of a pixel of the way).
    const auto scales = runAnimation();
    const auto expected = expectedScales (reached, 1.0, 5);
    EXPECT_NEAR (scales[0], expected[0], drawnScaleTolerance);
    EXPECT_NEAR (scales[1], expected[1], drawnScaleTolerance);
    EXPECT_EQ (scales.back(), 1.0f);
}

// With the default hover scale of 1.0, entering and leaving change nothing that is drawn.
TEST_F (ImageComponentFixture, HoverAtDefaultScaleChangesNothing)
{
    component.setUrl (link);
    component.mouseEnter (at (10.0f, 10.0f));
    EXPECT_TRUE (allAtFullSize (runAnimation()));
    EXPECT_TRUE (drawnAtFullSize());

    component.mouseExit (at (-5.0f, 10.0f));
    EXPECT_TRUE (allAtFullSize (runAnimation()));
    EXPECT_TRUE (drawnAtFullSize());
}

TEST_F (ImageComponentFixture, UnlinkedComponentIgnoresPointerEvents)
{
    // Never linked, then linked and cleared again.
    for (bool linkCleared : { false, true })
    {
        if (linkCleared)
        {
            component.setUrl (link);
            EXPECT_TRUE (component.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
            component.setUrl (juce::URL());
        }

        EXPECT_TRUE (component.getMouseCursor() == juce::MouseCursor::NormalCursor);

        component.mouseEnter (at (50.0f, 50.0f));
        component.mouseDown (at (50.0f, 50.0f));
        EXPECT_TRUE (allAtFullSize (runAnimation()));
        EXPECT_TRUE (drawnAtFullSize());
        component.mouseUp (at (50.0f, 50.0f));
        component.mouseExit (at (-5.0f, 50.0f));

        EXPECT_TRUE (allAtFullSize (runAnimation()));
        EXPECT_TRUE (opened.empty());
        EXPECT_TRUE (drawnAtFullSize());
    }
}

// Without an image nothing is drawn, even while scaled.
TEST_F (ImageComponentFixture, WithoutAnImageDrawsNothing)
{
    component.setUrl (link);
    component.setImage (juce::Image());
    component.mouseDown (at (50.0f, 50.0f));
    runAnimation();

    const auto picture = uitest::render (component);
    EXPECT_EQ (picture.getPixelAt (50, 50).getAlpha(), 0);
}
