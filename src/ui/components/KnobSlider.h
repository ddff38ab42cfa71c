#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The rotary slider inside a knob. Beyond the toolkit's slider it
// - moves ten times finer while Shift is held (a drag and a wheel step alike); pressing or
//   releasing Shift during a drag carries on from the value reached, without a jump; wheel
//   steps smaller than the parameter's own step add up until they make one;
// - reports a reset by double-click as a single change gesture: the second press of the
//   double-click is the reset, and the rest of that press moves nothing;
// - hands a right-click to its owner instead of starting a drag;
// - reports value changes made with the arrow keys, which the toolkit makes silently;
// - leaves the keyboard focus where it is when it is clicked, so the host keeps its shortcuts.
class KnobSlider final : public juce::Slider
{
public:
    // Combined horizontal and upward movement that sweeps the whole range in a plain drag.
    static constexpr double pixelsForFullRange = 250.0;
    // How much finer a drag or a wheel step is with Shift held.
    static constexpr double fineFactor = 10.0;

    KnobSlider();

    // Called after an arrow key changed the value.
    std::function<void()> onValueChangedByKey;
    // Called for a right-click (or the platform's other popup-menu click).
    std::function<void()> onContextMenuRequested;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Sets the value as one change gesture (begin, change, end), as a host wants a single
    // edit reported.
    void setValueAsOneGesture (double newValue);
    // Returns to the double-click value (the parameter's default), as one gesture; does
    // nothing when the slider has no such value.
    void resetToDefault();

private:
    enum class Press
    {
        none,      // no button down, or a press the toolkit handles alone (an Alt-click reset)
        dragging,  // a drag that this slider moves
        reset,     // the second press of a double-click: the value went to the default
        menu       // a right-click
    };

    // Starts measuring the drag afresh from this position and the value reached.
    void anchorDragAt (juce::Point<float> position, double proportion, bool fine);

    Press press = Press::none;
    bool lastPressWasReset = false;
    juce::Point<float> anchorPosition, lastPosition;
    double anchorProportion = 0.0, lastProportion = 0.0;
    bool anchorIsFine = false;
    double fineWheelRemainder = 0.0; // Shift-wheel movement not yet shown, as a share of the range
    juce::Time lastFineWheelTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobSlider)
};
