/*
 * Implements an image that can carry a link: it animates its drawn scale in answer to the mouse,
 * and opens the link when the mouse is released inside its bounds. The mouse handlers only set a
 * target scale and restart a 33 ms timer. Each tick moves the current scale toward the target, and
 * paint draws the image scaled about its centre. Without a link, every mouse handler returns at
 * once.
 */
#include "ui/components/ExtendedImageComponent.h"

#include <algorithm>

ExtendedImageComponent::ExtendedImageComponent()
{
    setInterceptsMouseClicks (true, false);
}

ExtendedImageComponent::~ExtendedImageComponent()
{
    stopTimer();
}

void ExtendedImageComponent::setResamplingQuality (juce::Graphics::ResamplingQuality quality)
{
    if (quality == resamplingQuality)
        return;

    resamplingQuality = quality;
    repaint();
}

void ExtendedImageComponent::setUrl (const juce::URL& newUrl)
{
    url = newUrl;
    setMouseCursor (url.isEmpty() ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
}

void ExtendedImageComponent::mouseEnter (const juce::MouseEvent&)
{
    if (url.isEmpty())
        return;

    startAnimation (hoverScale);
}

void ExtendedImageComponent::mouseExit (const juce::MouseEvent&)
{
    if (url.isEmpty())
        return;

    startAnimation (1.0f);
}

void ExtendedImageComponent::mouseDown (const juce::MouseEvent&)
{
    if (url.isEmpty())
        return;

    startAnimation (pressedScale);
}

void ExtendedImageComponent::mouseUp (const juce::MouseEvent& e)
{
    if (url.isEmpty())
        return;

    // A release outside the bounds cancels the click: the scale still returns, but no link opens.
    if (getLocalBounds().toFloat().contains (e.getEventRelativeTo (this).position))
        openLink (url);

    startAnimation (hoverScale);
}

void ExtendedImageComponent::startAnimation (float newTargetScale)
{
    targetScale = newTargetScale;
    animationStartMs = clock();
    startTimer (timerIntervalMs); // restarts the countdown when already running
}

void ExtendedImageComponent::timerCallback()
{
    if (! juce::exactlyEqual (currentScale, targetScale))
    {
        const auto elapsedMs = clock() - animationStartMs;
        const float progress = std::min (1.0f, static_cast<float> (elapsedMs) / static_cast<float> (animationDurationMs));
        // Each tick closes this fraction of the remaining gap. Pressing from 1.0 toward 0.95, a
        // tick at 33 ms (progress 0.22) gives about 0.989, and one at 66 ms about 0.972. From 150
        // ms the progress is 1, so the target is reached exactly and the timer stops.
        currentScale = currentScale + (targetScale - currentScale) * progress;
    }

    if (juce::exactlyEqual (currentScale, targetScale))
        stopTimer();

    repaint();
}

void ExtendedImageComponent::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (resamplingQuality);

    const auto& picture = getImage();
    const bool scaled = ! juce::exactlyEqual (currentScale, 1.0f) && picture.isValid();

    if (scaled)
    {
        g.saveState();
        g.addTransform (juce::AffineTransform::scale (currentScale, currentScale,
                                                      static_cast<float> (getWidth()) / 2.0f,
                                                      static_cast<float> (getHeight()) / 2.0f));
    }

    g.setOpacity (1.0f);
    g.drawImage (picture, getLocalBounds().toFloat(), getImagePlacement());

    if (scaled)
        g.restoreState();
}
