#pragma once

#include "ui/panels/EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <stdexcept>

// What the artwork is drawn around: where the editor places its children on the 540 x 1024
// background (EditorLayout, in design units: the background's own pixels), and how each knob
// looks.
namespace Layout
{
constexpr int backgroundWidth = EditorLayout::backgroundWidth;
constexpr int backgroundHeight = EditorLayout::backgroundHeight;
constexpr int stripFrameSize = 145;
constexpr int stripFrames = 100;
constexpr float uiScale = 0.57f;

// The fine set, for screens that show the face at more than one pixel to the face's pixel: each
// picture drawn at twice the face's size (the background 2 x 308 x 584, a knob frame twice
// the knob's 80-pixel box), so that at 200 % on a plain screen it lies pixel on pixel.
constexpr float fineScale = 2.0f * uiScale;
constexpr int fineBackgroundWidth = 2 * static_cast<int> (backgroundWidth * uiScale + 0.5f);
constexpr int fineBackgroundHeight = 2 * static_cast<int> (backgroundHeight * uiScale + 0.5f);
constexpr int fineStripFrameSize = 2 * static_cast<int> (140 * uiScale + 0.5f);
static_assert (fineBackgroundWidth == 616 && fineBackgroundHeight == 1168 && fineStripFrameSize == 160);

// Rotary arc of every knob, clockwise from straight up, in degrees.
constexpr float arcStartDegrees = -150.0f;
constexpr float arcEndDegrees = 150.0f;

enum class Accent
{
    eq,
    tilt,
    colour,
    output
};

enum class Scale
{
    plusMinus6dB,
    percent,
    plusMinus10dB
};

struct Knob
{
    const char* resourceName; // file name without extension, also the embedded role
    juce::Rectangle<int> box;
    Accent accent;
    Scale scale;
    const char* legend;
    const char* detail; // printed after the legend in a lighter weight, may be empty
    float defaultProportion;
};

// The knob's colour, by what it shapes.
constexpr Accent accentOf (ParameterTable::Row row)
{
    switch (row)
    {
        case ParameterTable::tilt: return Accent::tilt;
        case ParameterTable::colour: return Accent::colour;
        case ParameterTable::output: return Accent::output;
        default: return Accent::eq;
    }
}

// The scale printed around a knob, from its range.
inline Scale scaleOf (const ParameterTable::Parameter& p)
{
    if (juce::String (p.unit) == "%")
        return Scale::percent;
    if (juce::exactlyEqual (p.maximum, 10.0f))
        return Scale::plusMinus10dB;
    if (! juce::exactlyEqual (p.maximum, 6.0f))
        throw std::logic_error ("no printed scale for a knob's range");
    return Scale::plusMinus6dB;
}

// Where a parameter's default lies in its range, from 0 (minimum) to 1 (maximum).
constexpr float defaultProportion (const ParameterTable::Parameter& p) { return (p.defaultValue - p.minimum) / (p.maximum - p.minimum); }

// The editor's knobs (EditorLayout::knobs, in its order), each with its look.
inline const std::array<Knob, 7>& knobs()
{
    static const std::array<Knob, 7> table = []
    {
        std::array<Knob, 7> made {};
        for (size_t i = 0; i < made.size(); ++i)
        {
            const auto row = EditorLayout::knobOrder[i];
            const auto& p = ParameterTable::rows[row];
            made[i] = { p.resourceName, EditorLayout::knobs[i].box, accentOf (row), scaleOf (p), p.legend, p.legendDetail,
                        defaultProportion (p) };
        }
        return made;
    }();
    return table;
}

inline const juce::Rectangle<int>& analogSwitch = EditorLayout::analogSwitch;
inline const juce::Point<int>& infoButton = EditorLayout::infoButton;
inline const juce::Rectangle<int>& inputMeter = EditorLayout::inputMeter;
inline const juce::Rectangle<int>& outputMeter = EditorLayout::outputMeter;

// The background is transparent over these, so the meters behind it show.
inline const juce::Rectangle<int>& inputWindow = EditorLayout::inputWindow;
inline const juce::Rectangle<int>& outputWindow = EditorLayout::outputWindow;

constexpr float meterMinDecibels = -60.0f;
constexpr float meterMaxDecibels = 0.0f;

inline float angleForProportion (float proportion)
{
    return juce::degreesToRadians (arcStartDegrees + (arcEndDegrees - arcStartDegrees) * proportion);
}

inline float frameProportion (int frame) { return static_cast<float> (frame) / static_cast<float> (stripFrames - 1); }

// The meter bar's decibel scale spans the meter's whole rectangle.
inline float meterY (const juce::Rectangle<int>& meter, float decibels)
{
    const auto n = (decibels - meterMinDecibels) / (meterMaxDecibels - meterMinDecibels);
    return static_cast<float> (meter.getY()) + (1.0f - n) * static_cast<float> (meter.getHeight());
}
} // namespace Layout
