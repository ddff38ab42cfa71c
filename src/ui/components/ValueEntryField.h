#pragma once

#include "ui/components/StyledComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A small text field in which the user types a control's value. It joins the control's parent
// only while it is open, in front of the other children, where the control's value popup would
// stand; it holds the keyboard while it is open. Return hands the text to the owner, which says
// whether it understood it: if so the field closes, if not it stays open and shows the text as
// not understood until the text is changed. Escape, or a click anywhere outside the field,
// closes it and changes nothing.
class ValueEntryField : public StyledComponent, public juce::TextEditor
{
public:
    // Tells whether the text was understood (and applied).
    using TextHandler = std::function<bool (const juce::String&)>;

    explicit ValueEntryField (const StylesStore& stylesToUse);
    ~ValueEntryField() override;

    // Opens beside the control (which must have a parent) holding the text, all of it selected.
    void openBeside (juce::Component& control, const juce::String& initialText, TextHandler onEnter);

    // Closes without applying anything; does nothing when the field is closed.
    void close();

    // Called each time the field closes, applied or not.
    std::function<void()> onClosed;

    bool isOpen() const noexcept { return getParentComponent() != nullptr; }

    juce::Font getFieldFont() const;

private:
    class OutsideClickWatcher;

    void enter();
    void showRefusal (bool shouldShow);

    TextHandler handler;
    bool refused = false;
    std::unique_ptr<OutsideClickWatcher> outsideClickWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntryField)
};
