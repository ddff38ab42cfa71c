#pragma once

#include "plugin/ParameterIds.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the editor's children lie on the 540 x 1024 background picture, in design units (the
// picture's own pixels; the editor scales them by uiScale). The controls' boxes come from
// ParameterTable; the rest of the face is here. The editor places its children from this, the
// artwork tool draws the background's legends and meter windows from it, so the two always agree.
namespace EditorLayout
{
constexpr int backgroundWidth = 540;
constexpr int backgroundHeight = 1024;

inline juce::Rectangle<int> boxOf (const ParameterTable::Parameter& p)
{
    return { p.control.x, p.control.y, p.control.width, p.control.height };
}

struct Knob
{
    const juce::ParameterID& parameter;
    const char* resourceName; // the embedded knob strip, also its file name without extension
    juce::Rectangle<int> box;
};

// The knobs in the order the editor adds them, back to front.
constexpr std::array<ParameterTable::Row, 7> knobOrder { ParameterTable::bell2kHz, ParameterTable::hiShelf,
                                                         ParameterTable::lowShelf, ParameterTable::bell500Hz,
                                                         ParameterTable::colour,   ParameterTable::output,
                                                         ParameterTable::tilt };

inline const std::array<Knob, 7> knobs = []
{
    auto knobAt = [] (ParameterTable::Row row)
    { return Knob { ParameterIds::all[row].get(), ParameterTable::rows[row].resourceName, boxOf (ParameterTable::rows[row]) }; };
    return std::array<Knob, 7> { knobAt (knobOrder[0]), knobAt (knobOrder[1]), knobAt (knobOrder[2]), knobAt (knobOrder[3]),
                                 knobAt (knobOrder[4]), knobAt (knobOrder[5]), knobAt (knobOrder[6]) };
}();

inline const juce::ParameterID& analogSwitchParameter = ParameterIds::analogEnabled;
inline const juce::Rectangle<int> analogSwitch = boxOf (ParameterTable::rows[ParameterTable::analog]);

// The info button's top left corner; its size is its picture's.
inline const juce::Point<int> infoButton { 496, 16 };

inline const juce::Rectangle<int> inputMeter { 33, 300, 41, 222 };
inline const juce::Rectangle<int> outputMeter { 460, 90, 41, 222 };

// The background is transparent over these, so the meters behind it show.
inline const juce::Rectangle<int> inputWindow { 35, 302, 38, 216 };
inline const juce::Rectangle<int> outputWindow { 464, 106, 35, 184 };
} // namespace EditorLayout
