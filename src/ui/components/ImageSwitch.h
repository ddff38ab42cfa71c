#pragma once

#include "plugin/AppState.h"
#include "ui/components/HostKeyboardFocus.h"
#include "ui/components/StyledComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// An on/off switch drawn as one of two pictures, stretched over the whole switch. A toggle
// button bound to one parameter fills the component. A right-click opens its menu (the host's
// for the parameter where there is one) with "Reset to default"; clicking it leaves the
// keyboard with the host.
class ImageSwitch : public juce::Component, public StyledComponent
{
public:
    // Draws the picture for the button's toggle state; hovering and pressing change nothing.
    class CustomLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit CustomLookAndFeel (ImageSwitch* ownerToDrawFor);

        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    private:
        ImageSwitch* owner;
    };

    // A parameter ID that names no parameter of the tree leaves the switch toggling its picture
    // but bound to nothing.
    ImageSwitch (AppState& appStateToUse, const StylesStore& stylesToUse, const juce::String& parameterIdToUse,
                 juce::Image imageWhenOn, juce::Image imageWhenOff);
    ~ImageSwitch() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Draws from other pictures of the two states from now on (finer ones, say).
    void setImages (juce::Image imageWhenOn, juce::Image imageWhenOff);

    // Returns the parameter to its default as one change gesture.
    void resetToDefault();

private:
    class SwitchButton;

    void showContextMenu();

    AppState& appState;
    juce::String parameterId;
    juce::Image onImage;
    juce::Image offImage;
    std::unique_ptr<CustomLookAndFeel> lookAndFeel;
    std::unique_ptr<SwitchButton> button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;
    HostKeyboardFocus hostFocus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSwitch)
};
