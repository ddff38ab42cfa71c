/*
 * Paints a meter bar in two passes. First a gradient, laid out in resized for the direction flags,
 * fills the whole component. Then a solid rectangle covers the part beyond the current level. The
 * level is the monitored value turned into decibels and mapped onto minDecibels to maxDecibels.
 * The cover is computed on the bounds grown by one pixel on each side.
 */
#include "ui/viewers/GradientMeterViewer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Nearest integer with halves away from zero.
int roundAway (float x) { return static_cast<int> (std::round (x)); }
}

GradientMeterViewer::GradientMeterViewer (const StylesStore& stylesToUse, ValueARMonitor<float>& monitorToListenTo)
    : ValueMonitorViewer (monitorToListenTo),
      StyledComponent (stylesToUse)
{
}

void GradientMeterViewer::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // Upright and not reversed, the gradient runs from the bottom edge (empty) to the top (full).
    if (vertical)
    {
        gradient.point1 = reversed ? juce::Point<float> (0.0f, 0.0f) : juce::Point<float> (0.0f, h);
        gradient.point2 = reversed ? juce::Point<float> (0.0f, h) : juce::Point<float> (0.0f, 0.0f);
    }
    else
    {
        gradient.point1 = reversed ? juce::Point<float> (w, 0.0f) : juce::Point<float> (0.0f, 0.0f);
        gradient.point2 = reversed ? juce::Point<float> (0.0f, 0.0f) : juce::Point<float> (w, 0.0f);
    }
}

void GradientMeterViewer::paint (juce::Graphics& g)
{
    // Zero, negative and NaN values all fail this test and show an empty bar.
    const float db = value > 0.0f ? std::max (20.0f * std::log10 (value), minDecibels) : minDecibels;
    // Example: a value of 0.1 is −20 dB, so n = 40 / 60 ≈ 0.667.
    const float n = (db - minDecibels) / (maxDecibels - minDecibels); // may exceed 1 above maxDecibels

    g.setGradientFill (gradient);
    g.fillRect (getLocalBounds());

    // The cover is laid out on the bounds grown by one pixel on every side.
    const int extendedWidth = std::max (0, getWidth() + 2);
    const int extendedHeight = std::max (0, getHeight() + 2);
    const auto fullW = static_cast<float> (extendedWidth);
    const auto fullH = static_cast<float> (extendedHeight);

    juce::Rectangle<int> unlit;

    if (vertical && ! reversed)
    {
        // The cover is taken from the top. With a height of 100 (grown to 102) and n ≈ 0.667, it
        // is 34 pixels tall starting at y = −1.
        unlit = { -1, -1, extendedWidth, std::clamp (roundAway ((1.0f - n) * fullH), 0, extendedHeight) };
    }
    else if (vertical)
    {
        // The lit part ends at m, measured from the top, and the cover runs from m to the grown
        // bottom edge. With n ≈ 0.667 and a grown height of 102, m is 68.
        const int m = roundAway (n * fullH);
        unlit = { -1, m, extendedWidth, std::max (0, extendedHeight - 1 - m) };
    }
    else if (! reversed)
    {
        // The same split along the width, with the cover running from m to the grown right edge.
        const int m = roundAway (n * fullW);
        unlit = { m, -1, std::max (0, extendedWidth - 1 - m), extendedHeight };
    }
    else
    {
        // The cover runs from the grown left edge, and the clamp keeps its width between 0 and the
        // grown width.
        unlit = { -1, -1, std::clamp (roundAway ((1.0f - n) * fullW), 0, extendedWidth), extendedHeight };
    }

    g.setColour (backgroundColour);
    g.fillRect (unlit);
}
