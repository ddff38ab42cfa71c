#include "ui/components/ImageSwitch.h"

#include <utility>

ImageSwitch::CustomLookAndFeel::CustomLookAndFeel (ImageSwitch* ownerToDrawFor)
    : owner (ownerToDrawFor)
{
}

void ImageSwitch::CustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool, bool)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto& image = toggle.getToggleState() ? owner->onImage : owner->offImage;

    if (image.isNull())
        return;

    g.drawImage (image, toggle.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

ImageSwitch::ImageSwitch (AppState& appStateToUse, const StylesStore& stylesToUse,
                          const juce::String& parameterIdToUse, juce::Image imageWhenOn, juce::Image imageWhenOff)
    : StyledComponent (stylesToUse),
      appState (appStateToUse),
      parameterId (parameterIdToUse),
      onImage (std::move (imageWhenOn)),
      offImage (std::move (imageWhenOff))
{
    lookAndFeel = std::make_unique<CustomLookAndFeel> (this);

    button = std::make_unique<juce::ToggleButton>();
    button->setClickingTogglesState (true);
    button->setAlwaysOnTop (true);
    button->setOpaque (false);
    button->setLookAndFeel (lookAndFeel.get());
    addAndMakeVisible (*button);

    // An ID that names no parameter leaves the switch unbound (JUCE's attachment asserts on it).
    if (appState.parameters.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (appState.parameters,
                                                                                              parameterId, *button);
}

ImageSwitch::~ImageSwitch()
{
    button->setLookAndFeel (nullptr);
}

void ImageSwitch::paint (juce::Graphics&)
{
}

void ImageSwitch::resized()
{
    button->setBounds (0, 0, getWidth(), getHeight());
}
