#include "ui/components/StripImageRotary.h"

#include <cmath>
#include <utility>

StripImageRotary::StripImageLookAndFeel::StripImageLookAndFeel (StripImageRotary* ownerToDrawFor)
    : owner (ownerToDrawFor)
{
}

void StripImageRotary::StripImageLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width,
                                                                int height, float sliderPosProportional, float,
                                                                float, juce::Slider&)
{
    const auto& image = owner->stripImage;

    if (! image.isValid())
        return;

    const int frames = owner->numFrames;
    const bool vertical = owner->verticalStrip;

    // Every frame has the truncated size; pixels left over at the end of the strip are never shown.
    const int frameWidth = vertical ? image.getWidth() : image.getWidth() / frames;
    const int frameHeight = vertical ? image.getHeight() / frames : image.getHeight();
    const int step = vertical ? frameHeight : frameWidth;

    const auto index = static_cast<int> (std::lroundf (static_cast<float> (frames - 1) * sliderPosProportional));
    const int offset = index * step;

    if (vertical)
        g.drawImage (image, x, y, width, height, 0, offset, frameWidth, frameHeight, false);
    else
        g.drawImage (image, x, y, width, height, offset, 0, frameWidth, frameHeight, false);
}

StripImageRotary::StripImageRotary (AppState& appStateToUse, const StylesStore& stylesToUse,
                                    const juce::String& parameterIdToUse, juce::Image stripImageToUse,
                                    int numFramesInStrip, bool framesStackedVertically)
    : StyledComponent (stylesToUse),
      appState (appStateToUse),
      parameterId (parameterIdToUse),
      stripImage (std::move (stripImageToUse)),
      numFrames (numFramesInStrip),
      verticalStrip (framesStackedVertically)
{
    lookAndFeel = std::make_unique<StripImageLookAndFeel> (this);

    slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider->setSliderSnapsToMousePosition (false);
    slider->setLookAndFeel (lookAndFeel.get());
    addAndMakeVisible (*slider);

    // An ID that names no parameter leaves the knob unbound (JUCE's attachment asserts on it).
    if (appState.parameters.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (appState.parameters,
                                                                                              parameterId, *slider);
}

StripImageRotary::~StripImageRotary()
{
    slider->setLookAndFeel (nullptr);
}

void StripImageRotary::paint (juce::Graphics&)
{
}

void StripImageRotary::resized()
{
    slider->setBounds (0, 0, getWidth(), getHeight());
}
