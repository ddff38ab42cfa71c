/*
 * Draws a knob as one frame of a strip image, chosen from the slider's position. A `KnobSlider`
 * fills the component and is bound to the parameter when the ID resolves. Drag gestures show
 * `valuePopup` beside the knob, updated on each value change and hidden soon after the gesture
 * ends. The context menu offers a reset and typed entry. Typed entry borrows `hostFocus` until
 * `valueEntry` closes, and `TypedValueReader` parses the typed text.
 */
#include "ui/components/StripImageRotary.h"

#include "ui/components/ParameterContextMenu.h"
#include "ui/components/TypedValueReader.h"

#include <cmath>
#include <functional>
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

    // Rounded to the nearest frame. With 64 frames and a position of 0.5, 63 × 0.5 = 31.5 rounds
    // to 32, and the offset is 32 frame sizes; positions 0 and 1 give the first and last frames.
    const auto index = static_cast<int> (std::lroundf (static_cast<float> (frames - 1) * sliderPosProportional));
    const int offset = index * step;

    // One frame's rectangle of the strip is stretched over the slider's bounds.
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
      verticalStrip (framesStackedVertically),
      valuePopup (stylesToUse),
      valueEntry (stylesToUse)
{
    lookAndFeel = std::make_unique<StripImageLookAndFeel> (this);

    slider = std::make_unique<KnobSlider>();
    // An arrow key starts no drag, so no drag end will hide the popup; it is scheduled to hide at
    // once.
    slider->onValueChangedByKey = [this]
    {
        showValuePopup();
        valuePopup.hideSoon();
    };
    slider->onContextMenuRequested = [this] { showContextMenu(); };
    // Balances the borrow made in `openValueEntry`. With no borrow running (the knob was not
    // showing), `giveBack` does nothing.
    valueEntry.onClosed = [this] { hostFocus.giveBack(); };
    // A click does not jump the value to the pointer; only movement changes it.
    slider->setSliderSnapsToMousePosition (false);
    slider->setLookAndFeel (lookAndFeel.get());
    addAndMakeVisible (*slider);

    // An ID that names no parameter leaves the knob unbound (JUCE's attachment asserts on it).
    parameter = appState.parameters.getParameter (parameterId);

    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (appState.parameters,
                                                                                              parameterId, *slider);

    // Mouse drags, wheel steps, double-clicks and accessibility actions all come as drag
    // gestures; the value shown follows every change while the popup is up (the host's too).
    slider->onDragStart = [this] { showValuePopup(); };
    slider->onDragEnd = [this] { valuePopup.hideSoon(); };
    slider->onValueChange = [this]
    {
        if (valuePopup.isShown())
            valuePopup.setText (valueText());
    };
}

StripImageRotary::~StripImageRotary()
{
    // A slider destroyed in the middle of a drag ends it, after the popup is gone.
    slider->onDragStart = nullptr;
    slider->onDragEnd = nullptr;
    slider->onValueChange = nullptr;
    slider->onContextMenuRequested = nullptr;
    valueEntry.close();
    valuePopup.hideNow();
    // The slider stops drawing with this knob's look-and-feel before the knob goes.
    slider->setLookAndFeel (nullptr);
}

void StripImageRotary::paint (juce::Graphics&)
{
}

void StripImageRotary::setStripImage (juce::Image newStrip)
{
    stripImage = std::move (newStrip);
    repaint();
}

void StripImageRotary::resized()
{
    slider->setBounds (0, 0, getWidth(), getHeight());
}

void StripImageRotary::parentHierarchyChanged()
{
    // A popup left in a former parent would stay there, beside nothing.
    if (valuePopup.isShown() && valuePopup.getParentComponent() != getParentComponent())
        valuePopup.hideNow();

    // The open entry field is closed for the same reason.
    if (valueEntry.isOpen() && valueEntry.getParentComponent() != getParentComponent())
        valueEntry.close();
}

juce::String StripImageRotary::valueText() const
{
    // With a parameter, the text is the parameter's own for the normalised value, with its unit
    // after a space, for example "3.5" and "dB" giving "3.5 dB".
    const auto value = static_cast<float> (slider->getValue());

    if (parameter == nullptr)
        return slider->getTextFromValue (value);

    const auto text = parameter->getText (parameter->convertTo0to1 (value), 0);
    const auto unit = parameter->getLabel();
    return unit.isEmpty() ? text : text + " " + unit;
}

void StripImageRotary::showValuePopup()
{
    valuePopup.showBeside (*this, valueText());
}

void StripImageRotary::openValueEntry()
{
    valuePopup.hideNow();

    // Returning before the borrow keeps one borrow for each `onClosed`.
    if (valueEntry.isOpen())
        return;

    // Typing needs the keyboard; it goes back where it came from when the field closes.
    if (isShowing())
        hostFocus.borrow (*this);

    // The callback reports whether the text was read and applied.
    valueEntry.openBeside (*this, valueText(), [this] (const juce::String& text) { return applyTypedValue (text); });
}

bool StripImageRotary::applyTypedValue (const juce::String& text)
{
    const auto unit = parameter != nullptr ? parameter->getLabel() : juce::String();
    const auto typed = TypedValueReader::read (text, unit);

    if (! typed.has_value())
        return false;

    // Clamped to the slider's range, so typing 150 on a 0 to 100 knob sets 100, as one gesture.
    slider->setValueAsOneGesture (juce::jlimit (slider->getMinimum(), slider->getMaximum(), *typed));
    return true;
}

void StripImageRotary::resetToDefault()
{
    slider->resetToDefault();
}

void StripImageRotary::showContextMenu()
{
    // The item's action runs after the menu closes, when the knob may already be destroyed.
    juce::Component::SafePointer<StripImageRotary> self (this);
    juce::PopupMenu items;
    ParameterContextMenu::addResetItem (items, *this);
    items.addItem (juce::String::fromUTF8 ("Enter value\xe2\x80\xa6"), [self]
    {
        if (self != nullptr)
            self->openValueEntry();
    });
    ParameterContextMenu::show (*this, hostFocus, parameter, items);
}
