#pragma once

#include "ui/components/StyledComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A small label that shows a control's value beside the control while the user changes it.
// It joins the control's parent only while it is shown, in front of the other children, and
// leaves it again a moment after the change has ended, so the face at rest is untouched.
class ValuePopup : public StyledComponent, public juce::Component, private juce::Timer
{
public:
    // How long the popup stays after the change that showed it has ended.
    static constexpr int lingerMilliseconds = 800;

    explicit ValuePopup (const StylesStore& stylesToUse);
    ~ValuePopup() override;

    // Shows the text beside the control and keeps it there until hideSoon() or hideNow().
    // Does nothing for a control without a parent.
    void showBeside (juce::Component& control, const juce::String& textToShow);

    // Changes the text of a popup that is being shown; a hidden popup stays hidden.
    void setText (const juce::String& textToShow);

    // Hides the popup once the linger time has passed without another showBeside().
    void hideSoon();

    // Hides the popup and takes it out of its parent at once.
    void hideNow();

    // Where a box of this size stands beside the control, in the control's parent: on the side
    // with more room, centred on the control vertically, kept inside the parent.
    static juce::Rectangle<int> boundsBeside (const juce::Component& control, int width, int height,
                                              const StylesStore& styles);

    bool isShown() const noexcept { return getParentComponent() != nullptr; }
    juce::Font getFont() const;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;
    void placeBeside (const juce::Component& control);

    juce::String text;
    juce::Component::SafePointer<juce::Component> shownBeside;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValuePopup)
};
