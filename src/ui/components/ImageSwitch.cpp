/*
 * Shows an on/off parameter as one of two pictures. A `SwitchButton` fills the component and does
 * the clicking and toggling. `CustomLookAndFeel` draws it from the owner's `onImage` or
 * `offImage`. Where the parameter ID resolves, a button attachment ties the toggle state to the
 * parameter. A right-click goes from the button's callback to `showContextMenu`, which borrows
 * `hostFocus` while the menu is shown.
 */
#include "ui/components/ImageSwitch.h"

#include "ui/components/ParameterContextMenu.h"

#include <functional>
#include <utility>

// The toggle button of the switch. A right-click opens the menu instead of toggling (the
// toolkit's button toggles for any mouse button), and a click leaves the keyboard focus where
// it is: the host's window keeps its shortcuts.
class ImageSwitch::SwitchButton final : public juce::ToggleButton
{
public:
    SwitchButton()
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }

    std::function<void()> onContextMenuRequested;

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Remembered for the whole press, so the drag and release of a menu press are also kept
        // from the base button; its `mouseUp` would otherwise toggle the switch after the menu
        // opened.
        menuPress = e.mods.isPopupMenu();

        if (! menuPress)
        {
            juce::ToggleButton::mouseDown (e);
            return;
        }

        // A disabled switch opens no menu, but the press is still kept from the toggle.
        if (isEnabled() && onContextMenuRequested != nullptr)
            onContextMenuRequested();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! menuPress)
            juce::ToggleButton::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // Clears the flag on every release, so the next press starts without it.
        if (! std::exchange (menuPress, false))
            juce::ToggleButton::mouseUp (e);
    }

private:
    bool menuPress = false;
};

ImageSwitch::CustomLookAndFeel::CustomLookAndFeel (ImageSwitch* ownerToDrawFor)
    : owner (ownerToDrawFor)
{
}

void ImageSwitch::CustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool, bool)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The owner's pictures are read at each paint, which is why `setImages` only needs a repaint;
    // a null picture draws nothing over the non-opaque button.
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
    // The attachment is declared after the button, so it is destroyed before the button it
    // watches.
    lookAndFeel = std::make_unique<CustomLookAndFeel> (this);

    button = std::make_unique<SwitchButton>();
    button->onContextMenuRequested = [this] { showContextMenu(); };
    // A left click flips the toggle state; the attachment turns that into the parameter's change.
    button->setClickingTogglesState (true);
    button->setAlwaysOnTop (true);
    button->setOpaque (false);
    button->setLookAndFeel (lookAndFeel.get());
    addAndMakeVisible (*button);

    // An ID that names no parameter leaves the switch unbound (JUCE's attachment asserts on it).
    parameter = appState.parameters.getParameter (parameterId);
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (appState.parameters,
                                                                                              parameterId, *button);
}

ImageSwitch::~ImageSwitch()
{
    // The menu callback and the look-and-feel are dropped before the members go. `hostFocus`, the
    // last member, is destroyed first and gives back any borrow still running.
    button->onContextMenuRequested = nullptr;
    button->setLookAndFeel (nullptr);
}

// The button covers the whole component and draws everything.
void ImageSwitch::paint (juce::Graphics&)
{
}

void ImageSwitch::setImages (juce::Image imageWhenOn, juce::Image imageWhenOff)
{
    onImage = std::move (imageWhenOn);
    offImage = std::move (imageWhenOff);
    repaint();
}

void ImageSwitch::resized()
{
    button->setBounds (0, 0, getWidth(), getHeight());
}

void ImageSwitch::resetToDefault()
{
    if (parameter == nullptr)
        return;

    // Begin, set and end, so the host records the reset as a single edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->getDefaultValue());
    parameter->endChangeGesture();
}

void ImageSwitch::showContextMenu()
{
    juce::PopupMenu items;
    // Only the reset item is ours; `show` puts the host's items for the parameter above it where
    // there are any.
    ParameterContextMenu::addResetItem (items, *this);
    ParameterContextMenu::show (*this, hostFocus, parameter, items);
}
