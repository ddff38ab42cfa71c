#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the editor places its children on the 540 x 1024 background, in design units (the
// background's own pixels), and what each knob controls.
namespace Layout
{
constexpr int backgroundWidth = 540;
constexpr int backgroundHeight = 1024;
constexpr int stripFrameSize = 145;
constexpr int stripFrames = 100;
constexpr float uiScale = 0.57f;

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

inline const std::array<Knob, 7>& knobs()
{
    static const std::array<Knob, 7> table { {
        { "bell2kHzKnobStrip", { 107, 337, 140, 140 }, Accent::eq, Scale::plusMinus6dB, "2 kHz", "", 0.5f },
        { "hiShelfKnobStrip", { 27, 136, 140, 140 }, Accent::eq, Scale::plusMinus6dB, "HIGH", "12 kHz", 0.5f },
        { "lowShelfKnobStrip", { 107, 747, 140, 140 }, Accent::eq, Scale::plusMinus6dB, "LOW", "80 Hz", 0.5f },
        { "bell500HzKnobStrip", { 27, 556, 140, 140 }, Accent::eq, Scale::plusMinus6dB, "500 Hz", "", 0.5f },
        { "colorAmountKnobStrip", { 291, 264, 140, 140 }, Accent::colour, Scale::percent, "COLOR", "", 0.0f },
        { "outputGainKnobStrip", { 324, 748, 140, 140 }, Accent::output, Scale::plusMinus10dB, "OUTPUT", "", 0.5f },
        { "tiltKnobStrip", { 325, 478, 140, 140 }, Accent::tilt, Scale::plusMinus6dB, "TILT", "", 0.5f },
    } };
    return table;
}

const juce::Rectangle<int> analogSwitch { 292, 176, 120, 50 };
const juce::Point<int> infoButton { 496, 16 };
const juce::Rectangle<int> inputMeter { 33, 300, 41, 222 };
const juce::Rectangle<int> outputMeter { 460, 90, 41, 222 };

// The background is transparent over these, so the meters behind it show.
const juce::Rectangle<int> inputWindow { 35, 302, 38, 216 };
const juce::Rectangle<int> outputWindow { 464, 106, 35, 184 };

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
