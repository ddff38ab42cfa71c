#include "ui/components/ValueEntryField.h"

#include "ui/components/ValuePopup.h"

#include <cmath>
#include <utility>

namespace
{
// Sizes on the face's design grid, like the value popup's.
constexpr float fontHeight = 22.0f;
constexpr float fieldWidth = 100.0f;
constexpr float verticalPadding = 5.0f;

// Text and frame of a text that was not understood.
const juce::Colour refusedColour { 0xffff5a4a };
} // namespace

// Closes the field when the mouse goes down anywhere outside it, in any of the process's
// windows (the face itself does not take the keyboard on a click, so no focus change would tell).
class ValueEntryField::OutsideClickWatcher final : public juce::MouseListener
{
public:
    explicit OutsideClickWatcher (ValueEntryField& fieldToWatch) : field (fieldToWatch)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }

    ~OutsideClickWatcher() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        auto* clicked = e.originalComponent;
        if (clicked != &field && ! field.isParentOf (clicked))
            field.close();
    }

private:
    ValueEntryField& field;
};

ValueEntryField::ValueEntryField (const StylesStore& stylesToUse) : StyledComponent (stylesToUse)
{
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setEscapeAndReturnKeysConsumed (true);
    setSelectAllWhenFocused (false);
    setPopupMenuEnabled (false);
    setJustification (juce::Justification::centred);
    setFont (getFieldFont());

    // The editor's look makes text fields transparent and frameless (for the About window);
    // this one stands over the face and must look like the value popup it replaces.
    setColour (juce::TextEditor::backgroundColourId, styles.getColour (StylesStore::defaultFill));
    setColour (juce::TextEditor::highlightColourId, styles.getColour (StylesStore::outline));
    setColour (juce::TextEditor::highlightedTextColourId, styles.getColour (StylesStore::defaultText));
    setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    setColour (juce::CaretComponent::caretColourId, styles.getColour (StylesStore::defaultText));
    showRefusal (false);

    onReturnKey = [this] { enter(); };
    onEscapeKey = [this] { close(); };
    onFocusLost = [this] { close(); };
    onTextChange = [this] { showRefusal (false); };
}

ValueEntryField::~ValueEntryField()
{
    close();
}

juce::Font ValueEntryField::getFieldFont() const
{
    return juce::Font (juce::FontOptions (fontHeight * styles.getNumber (StylesStore::uiScale)));
}

void ValueEntryField::openBeside (juce::Component& control, const juce::String& initialText, TextHandler onEnter)
{
    auto* parent = control.getParentComponent();

    if (parent == nullptr)
        return;

    handler = std::move (onEnter);

    if (getParentComponent() != parent)
        parent->addChildComponent (*this);

    const auto font = getFieldFont();
    const int height = static_cast<int> (std::ceil (font.getHeight())) + 2 * styles.scaled (verticalPadding);
    setBounds (ValuePopup::boundsBeside (control, styles.scaled (fieldWidth), height, styles));
    setIndents (0, juce::jmax (0, (height - static_cast<int> (std::ceil (font.getHeight()))) / 2));

    setText (initialText, juce::dontSendNotification);
    showRefusal (false);
    toFront (false);
    setVisible (true);
    selectAll();

    if (outsideClickWatcher == nullptr)
        outsideClickWatcher = std::make_unique<OutsideClickWatcher> (*this);

    // Typing needs the keyboard; a face that is not on the screen has none to give.
    if (isShowing())
        grabKeyboardFocus();
}

void ValueEntryField::close()
{
    if (! isOpen())
        return;

    outsideClickWatcher.reset();
    handler = nullptr;

    // Given up before leaving the parent, which would otherwise pass the keyboard on to a sibling.
    if (hasKeyboardFocus (false))
        giveAwayKeyboardFocus();

    setVisible (false);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    if (onClosed != nullptr)
        onClosed();
}

void ValueEntryField::enter()
{
    if (! isOpen() || handler == nullptr)
        return;

    // The handler may close the field; keep it alive for the call.
    const auto onEnter = handler;
    if (onEnter (getText()))
        close();
    else
        showRefusal (true);
}

void ValueEntryField::showRefusal (bool shouldShow)
{
    refused = shouldShow;
    const auto textColour = shouldShow ? refusedColour : styles.getColour (StylesStore::defaultText);
    const auto frameColour = shouldShow ? refusedColour : styles.getColour (StylesStore::outline);

    setColour (juce::TextEditor::textColourId, textColour);
    setColour (juce::TextEditor::outlineColourId, frameColour);
    setColour (juce::TextEditor::focusedOutlineColourId, frameColour);
    applyColourToAllText (textColour, true);
    repaint();
}
