#include "ui/components/ValuePopup.h"

#include <cmath>

namespace
{
// Sizes on the face's design grid, scaled like every other part of the face.
constexpr float fontHeight = 22.0f;
constexpr float horizontalPadding = 10.0f;
constexpr float verticalPadding = 5.0f;
constexpr float gapToControl = 6.0f;
} // namespace

ValuePopup::ValuePopup (const StylesStore& stylesToUse) : StyledComponent (stylesToUse)
{
    // The popup only reports; wheel and clicks go to whatever lies beneath it.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
}

ValuePopup::~ValuePopup()
{
    stopTimer();
}

juce::Font ValuePopup::getFont() const
{
    return juce::Font (juce::FontOptions (fontHeight * styles.getNumber (StylesStore::uiScale)));
}

void ValuePopup::showBeside (juce::Component& control, const juce::String& textToShow)
{
    auto* parent = control.getParentComponent();

    if (parent == nullptr)
        return;

    stopTimer();
    text = textToShow;
    setTitle (text);   // what a screen reader says of the popup
    shownBeside = &control;

    if (getParentComponent() != parent)
        parent->addChildComponent (*this);

    toFront (false);
    placeBeside (control);
    setVisible (true);
    repaint();
}

void ValuePopup::setText (const juce::String& textToShow)
{
    if (! isShown() || text == textToShow)
        return;

    text = textToShow;
    setTitle (text);   // what a screen reader says of the popup

    if (shownBeside != nullptr)
        placeBeside (*shownBeside);

    repaint();
}

void ValuePopup::hideSoon()
{
    if (isShown())
        startTimer (lingerMilliseconds);
}

void ValuePopup::hideNow()
{
    stopTimer();
    setVisible (false);
    shownBeside = nullptr;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void ValuePopup::timerCallback()
{
    hideNow();
}

juce::Rectangle<int> ValuePopup::boundsBeside (const juce::Component& control, int width, int height,
                                               const StylesStore& styles)
{
    const auto* parent = control.getParentComponent();

    if (parent == nullptr)
        return {};

    // Right of a control in the left half of the parent, left of one in the right half.
    const int gap = styles.scaled (gapToControl);
    const auto target = control.getBounds();
    const bool onTheRight = target.getCentreX() < parent->getWidth() / 2;
    const int x = onTheRight ? target.getRight() + gap : target.getX() - gap - width;
    const int y = target.getCentreY() - height / 2;

    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parent->getLocalBounds());
}

void ValuePopup::placeBeside (const juce::Component& control)
{
    if (getParentComponent() == nullptr)
        return;

    const auto font = getFont();
    const int width = static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (font, text)))
                      + 2 * styles.scaled (horizontalPadding);
    const int height = static_cast<int> (std::ceil (font.getHeight())) + 2 * styles.scaled (verticalPadding);

    setBounds (boundsBeside (control, width, height, styles));
}

void ValuePopup::paint (juce::Graphics& g)
{
    g.fillAll (styles.getColour (StylesStore::defaultFill));
    g.setColour (styles.getColour (StylesStore::outline));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (styles.getColour (StylesStore::defaultText));
    g.setFont (getFont());
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
