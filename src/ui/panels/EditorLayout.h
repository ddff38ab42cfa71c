#pragma once

#include "plugin/ParameterIds.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the editor's children lie on the 540 x 1024 background picture, in design units (the
// picture's own pixels; the editor scales them by uiScale). The editor places its children from
// this table, the artwork tool draws the background's legends and meter windows from it, and the
// tests check the one against the other.
namespace EditorLayout
{
constexpr int backgroundWidth = 540;
constexpr int backgroundHeight = 1024;

struct Knob
{
    const juce::ParameterID& parameter;
    const char* resourceName; // the embedded knob strip, also its file name without extension
    juce::Rectangle<int> box;
};

// In the order the editor adds them, back to front.
inline const std::array<Knob, 7> knobs { {
    { ParameterIds::bell2kHzGain, "bell2kHzKnobStrip", { 107, 337, 140, 140 } },
    { ParameterIds::hiShelfGain, "hiShelfKnobStrip", { 27, 136, 140, 140 } },
    { ParameterIds::lowShelfGain, "lowShelfKnobStrip", { 107, 747, 140, 140 } },
    { ParameterIds::bell500HzGain, "bell500HzKnobStrip", { 27, 556, 140, 140 } },
    { ParameterIds::colorAmount, "colorAmountKnobStrip", { 291, 264, 140, 140 } },
    { ParameterIds::outputGain, "outputGainKnobStrip", { 324, 748, 140, 140 } },
    { ParameterIds::tiltGain, "tiltKnobStrip", { 325, 478, 140, 140 } },
} };

inline const juce::ParameterID& analogSwitchParameter = ParameterIds::analogEnabled;
inline const juce::Rectangle<int> analogSwitch { 292, 176, 120, 50 };

// The info button's top left corner; its size is its picture's.
inline const juce::Point<int> infoButton { 496, 16 };

inline const juce::Rectangle<int> inputMeter { 33, 300, 41, 222 };
inline const juce::Rectangle<int> outputMeter { 460, 90, 41, 222 };

// The background is transparent over these, so the meters behind it show.
inline const juce::Rectangle<int> inputWindow { 35, 302, 38, 216 };
inline const juce::Rectangle<int> outputWindow { 464, 106, 35, 184 };
} // namespace EditorLayout
