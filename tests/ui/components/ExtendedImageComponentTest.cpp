#include "ui/components/ExtendedImageComponent.h"

#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// Runs an animation tick and reads the animation state without a message loop.
struct ExtendedImageComponentTestAccess
{
    static void tick (ExtendedImageComponent& c) { c.timerCallback(); }
    static float scale (const ExtendedImageComponent& c) { return c.currentScale; }
    static bool animating (const ExtendedImageComponent& c) { return c.isTimerRunning(); }
};

namespace
{
using Access = ExtendedImageComponentTestAccess;

const juce::Colour imageColour { 0xff3060a0 };
constexpr int size = 100;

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

    // Ticks every 33 ms until the animation stops; returns the scales seen, one per tick.
    std::vector<float> runAnimation()
    {
        std::vector<float> scales;
        for (int i = 0; i < 100 && Access::animating (component); ++i)
        {
            nowMs += 33;
            Access::tick (component);
            scales.push_back (Access::scale (component));
        }
        return scales;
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
    ASSERT_TRUE (Access::animating (component));

    const auto scales = runAnimation();
    const auto expected = expectedScales (1.0, 0.95, 5); // the fifth tick, 165 ms in, lands

    ASSERT_EQ (scales.size(), expected.size());
    for (std::size_t i = 0; i < scales.size(); ++i)
        EXPECT_NEAR (scales[i], expected[i], 1.0e-6) << "tick " << i + 1;
    EXPECT_EQ (scales.back(), 0.95f);
    EXPECT_FALSE (Access::animating (component));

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

    const auto scales = runAnimation();
    EXPECT_EQ (scales.back(), 1.0f);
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
        EXPECT_TRUE (Access::animating (component));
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
    nowMs += 33;
    Access::tick (component);
    const float reached = Access::scale (component);
    ASSERT_LT (reached, 1.0f);
    ASSERT_GT (reached, 0.95f);

    nowMs += 10;
    component.mouseUp (at (50.0f, 50.0f));
    const auto scales = runAnimation();
    const auto expected = expectedScales (reached, 1.0, 5);

    ASSERT_EQ (scales.size(), expected.size());
    for (std::size_t i = 0; i < scales.size(); ++i)
        EXPECT_NEAR (scales[i], expected[i], 1.0e-6) << "tick " << i + 1;
    EXPECT_EQ (scales.back(), 1.0f);
}

// With the default hover scale of 1.0, entering starts the timer, which stops on its first tick
// with nothing changed.
TEST_F (ImageComponentFixture, HoverAtDefaultScaleStopsAtOnceWithoutChange)
{
    component.setUrl (link);
    component.mouseEnter (at (10.0f, 10.0f));
    EXPECT_TRUE (Access::animating (component));

    EXPECT_EQ (runAnimation(), std::vector<float> { 1.0f });
    EXPECT_FALSE (Access::animating (component));

    component.mouseExit (at (-5.0f, 10.0f));
    EXPECT_EQ (runAnimation(), std::vector<float> { 1.0f });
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
        EXPECT_FALSE (Access::animating (component));
        nowMs += 200;
        EXPECT_TRUE (drawnAtFullSize());
        component.mouseUp (at (50.0f, 50.0f));
        component.mouseExit (at (-5.0f, 50.0f));

        EXPECT_FALSE (Access::animating (component));
        EXPECT_EQ (Access::scale (component), 1.0f);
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
