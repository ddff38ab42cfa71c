#pragma once

#include "plugin/AppState.h"
#include "ui/components/HostKeyboardFocus.h"
#include "ui/components/KnobSlider.h"
#include "ui/components/StyledComponent.h"
#include "ui/components/ValueEntryField.h"
#include "ui/components/ValuePopup.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A knob drawn from a filmstrip: one image holding the knob at evenly spaced positions, frame
// after frame. A rotary slider bound to one parameter fills the component; when it paints, the
// frame for its position is cut out of the strip and stretched over the whole knob.
// While the user turns it (drag, wheel, keyboard), a popup beside it shows the parameter's value.
// A right-click opens its menu (the host's for the parameter where there is one) with "Reset to
// default" and "Enter value…", which opens a field beside the knob for typing the value.
class StripImageRotary : public StyledComponent, public juce::Component
{
public:
    // Draws the slider as the strip frame that matches its position, and nothing else.
    class StripImageLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit StripImageLookAndFeel (StripImageRotary* ownerToDrawFor);

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    private:
        StripImageRotary* owner;
    };

    // numFrames must be at least 1 for a valid image. A parameter ID that names no parameter of
    // the tree leaves the knob working but unbound.
    StripImageRotary (AppState& appStateToUse, const StylesStore& stylesToUse, const juce::String& parameterIdToUse,
                      juce::Image stripImageToUse, int numFramesInStrip, bool framesStackedVertically);
    ~StripImageRotary() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // Draws from another strip of the same frames from now on (a finer one, or one prepared for
    // the knob's size).
    void setStripImage (juce::Image newStrip);

    // Opens the field for typing the value beside the knob, holding the current value.
    void openValueEntry();
    // Applies a typed value, clamped to the range, as one change gesture. Returns false, and
    // changes nothing, for a text that is not a number in the parameter's unit.
    bool applyTypedValue (const juce::String& text);
    void resetToDefault();


private:
    void showContextMenu();

    // The value as the parameter prints it, with its unit.
    juce::String valueText() const;
    void showValuePopup();

    AppState& appState;
    juce::String parameterId;
    juce::Image stripImage;
    int numFrames;
    bool verticalStrip;
    std::unique_ptr<KnobSlider> slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    std::unique_ptr<StripImageLookAndFeel> lookAndFeel;
    juce::RangedAudioParameter* parameter = nullptr;
    ValuePopup valuePopup;
    HostKeyboardFocus hostFocus; // outlives the field, which gives it back when it closes
    ValueEntryField valueEntry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripImageRotary)
};
