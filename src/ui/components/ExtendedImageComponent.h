#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// An image component that can carry a link. With a link it shows a pointing-hand cursor,
// shrinks a little about its centre while pressed (an eased animation) and opens the link in
// the default web browser when released over it. Without a link it is a plain image.
class ExtendedImageComponent : public juce::ImageComponent, private juce::Timer
{
public:
    ExtendedImageComponent();
    ~ExtendedImageComponent() override;

    void setResamplingQuality (juce::Graphics::ResamplingQuality quality);

    // An empty URL removes the link.
    void setUrl (const juce::URL& newUrl);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // How a click opens the link: the default web browser unless replaced.
    std::function<void (const juce::URL&)> openLink = [] (const juce::URL& link) { link.launchInDefaultBrowser(); };

    // The millisecond clock the animation runs on.
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

    // One step of the scale animation (the timer's tick, every 33 ms while it runs).
    void timerCallback() override;

private:
    static constexpr int timerIntervalMs = 33;

    void startAnimation (float newTargetScale);

    juce::Graphics::ResamplingQuality resamplingQuality = juce::Graphics::mediumResamplingQuality;
    juce::URL url;
    float hoverScale = 1.0f;
    float pressedScale = 0.95f;
    int animationDurationMs = 150;
    float currentScale = 1.0f;
    float targetScale = 1.0f;
    juce::int64 animationStartMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtendedImageComponent)
};
