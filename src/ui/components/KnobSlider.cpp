#include "ui/components/KnobSlider.h"

#include <cmath>

KnobSlider::KnobSlider() : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    // A click must not take the keyboard from the host's window (its transport shortcuts).
    setMouseClickGrabsKeyboardFocus (false);
}

void KnobSlider::mouseDown (const juce::MouseEvent& e)
{
    lastPressWasReset = false;
    press = Press::none;

    if (! isEnabled())
        return;

    if (e.mods.isPopupMenu())
    {
        press = Press::menu;
        if (onContextMenuRequested != nullptr)
            onContextMenuRequested();
        return;
    }

    // The toolkit resets on the double-click that follows the second press, inside the drag
    // that press began: the host would see two nested gestures, and any jitter of the mouse
    // before the button came up would drag the value away from the default again. The reset
    // happens here instead, and the rest of the press moves nothing. Alt-click likewise.
    const bool altClick = e.mods.withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::altModifier);
    if (isDoubleClickReturnEnabled() && (altClick || e.getNumberOfClicks() >= 2))
    {
        press = Press::reset;
        lastPressWasReset = true;
        resetToDefault();
        return;
    }

    juce::Slider::mouseDown (e);

    if (getMinimum() < getMaximum())
    {
        press = Press::dragging;
        anchorDragAt (e.position, valueToProportionOfLength (getValue()), e.mods.isShiftDown());
    }
}

void KnobSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (press != Press::dragging)
        return;

    // Shift went down or up since the last event: the rest of the drag starts from here.
    const bool fine = e.mods.isShiftDown();
    if (fine != anchorIsFine)
        anchorDragAt (lastPosition, lastProportion, fine);

    // Like the toolkit's drag: the total movement since the anchor counts, right and up raise
    // the value, and the result is held inside the range.
    const auto movement = static_cast<double> ((e.position.x - anchorPosition.x) + (anchorPosition.y - e.position.y));
    const double pixels = pixelsForFullRange * (fine ? fineFactor : 1.0);
    const double proportion = juce::jlimit (0.0, 1.0, anchorProportion + movement / pixels);

    setValue (snapValue (proportionOfLengthToValue (proportion), juce::Slider::absoluteDrag),
              juce::sendNotificationSync);

    lastPosition = e.position;
    lastProportion = proportion;
}

void KnobSlider::mouseUp (const juce::MouseEvent& e)
{
    const auto finished = press;
    press = Press::none;

    if (finished == Press::dragging)
        juce::Slider::mouseUp (e);
}

void KnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The press that began this double-click already reset the value.
    if (lastPressWasReset)
    {
        lastPressWasReset = false;
        return;
    }

    juce::Slider::mouseDoubleClick (e);
}

void KnobSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! e.mods.isShiftDown())
    {
        fineWheelRemainder = 0.0;
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    if (! isEnabled() || ! isScrollWheelEnabled() || getMinimum() >= getMaximum() || e.mods.isAnyMouseButtonDown())
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // The toolkit sometimes delivers one wheel event twice.
    if (e.eventTime == lastFineWheelTime)
        return;
    lastFineWheelTime = e.eventTime;

    // A tenth of the toolkit's wheel step (0.15 of the range per unit). The toolkit moves at
    // least one step of the parameter per event, which would make a fine step as large as a
    // plain one; here the small movements add up instead, so ten fine turns go as far as one.
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    const double movement = static_cast<double> (amount) * 0.15 / fineFactor;

    const double current = valueToProportionOfLength (getValue());
    const double target = juce::jlimit (0.0, 1.0, current + fineWheelRemainder + movement);
    auto newValue = snapValue (proportionOfLengthToValue (target), juce::Slider::notDragging);

    // Whether that is another step of the parameter than the one shown.
    const auto step = getInterval();
    const auto stepOf = [this, step] (double value) { return std::round ((value - getMinimum()) / step); };
    newValue = juce::jlimit (getMinimum(), getMaximum(), newValue);
    const bool sameStep = step > 0.0 ? juce::exactlyEqual (stepOf (newValue), stepOf (getValue()))
                                     : juce::exactlyEqual (newValue, getValue());

    if (sameStep)
    {
        // Not yet a whole step: remembered for the next turn, whichever way it goes.
        fineWheelRemainder = target - current;
        return;
    }

    setValueAsOneGesture (newValue);
    fineWheelRemainder = target - valueToProportionOfLength (getValue());
}

bool KnobSlider::keyPressed (const juce::KeyPress& key)
{
    const auto before = getValue();
    const bool used = juce::Slider::keyPressed (key);

    // The toolkit's slider changes its value for the arrow keys without telling anyone that a
    // user did it (no drag notification, unlike the mouse, the wheel and accessibility actions).
    if (used && ! juce::exactlyEqual (before, getValue()) && onValueChangedByKey != nullptr)
        onValueChangedByKey();

    return used;
}

void KnobSlider::setValueAsOneGesture (double newValue)
{
    const juce::Slider::ScopedDragNotification gesture (*this);
    setValue (newValue, juce::sendNotificationSync);
}

void KnobSlider::resetToDefault()
{
    if (isDoubleClickReturnEnabled())
        setValueAsOneGesture (getDoubleClickReturnValue());
}

void KnobSlider::anchorDragAt (juce::Point<float> position, double proportion, bool fine)
{
    anchorPosition = lastPosition = position;
    anchorProportion = lastProportion = proportion;
    anchorIsFine = fine;
}
