#pragma once

#include <array>
#include <cstddef>

// The eight parameters, each described once: what hosts and saved states know of it (ID, name,
// range, step, default, unit), where its control lies on the face and how the artwork labels it.
// Everything else derives from this table: ParameterIds, the parameter tree's layout (AppState),
// the editor's layout (EditorLayout), the artwork tool's legends, the factory presets' columns and
// talvo-render's --set names (which it reads from the parameter tree). Rows are in the order hosts
// list the parameters, which saved automation depends on.
namespace ParameterTable
{
// A rectangle on the 540 x 1024 background picture, in its pixels (the face's design units).
struct Box
{
    int x, y, width, height;
};

struct Parameter
{
    const char* id;             // in every saved state and host automation: never change
    const char* name;           // as hosts show it
    float minimum, maximum;     // plain values; a switch is 0 (off) to 1 (on)
    float step;
    float defaultValue;
    const char* unit;           // shown by hosts after the value; empty for the switch
    bool isSwitch;              // on and off instead of a range
    Box control;                // the knob's or the switch's box on the face
    const char* resourceName;   // the knob's embedded picture strip; the switch's pictures are its own
    const char* legend;         // printed under the knob in the artwork, in bold
    const char* legendDetail;   // printed after the legend in a lighter weight; may be empty
};

// Row numbers, by role.
enum Row : std::size_t
{
    hiShelf,
    lowShelf,
    bell500Hz,
    bell2kHz,
    tilt,
    analog,
    colour,
    output,
    numRows
};

// clang-format off
inline constexpr std::array<Parameter, numRows> rows { {
    //  ID               name               min     max    step  default unit  switch  control on the face     knob strip               legend    detail
    { "hiShelfGain",   "Hi-shelf Gain",   -6.0f,   6.0f, 0.1f, 0.0f,  "dB", false, {  27, 136, 140, 140 }, "hiShelfKnobStrip",     "HIGH",   "12 kHz" },
    { "lowShelfGain",  "Low-shelf Gain",  -6.0f,   6.0f, 0.1f, 0.0f,  "dB", false, { 107, 747, 140, 140 }, "lowShelfKnobStrip",    "LOW",    "80 Hz" },
    { "bell500HzGain", "Bell 500Hz Gain", -6.0f,   6.0f, 0.1f, 0.0f,  "dB", false, {  27, 556, 140, 140 }, "bell500HzKnobStrip",   "500 Hz", "" },
    { "bell2kHzGain",  "Bell 2kHz Gain",  -6.0f,   6.0f, 0.1f, 0.0f,  "dB", false, { 107, 337, 140, 140 }, "bell2kHzKnobStrip",    "2 kHz",  "" },
    { "tiltGain",      "Tilt Gain",       -6.0f,   6.0f, 0.1f, 0.0f,  "dB", false, { 325, 478, 140, 140 }, "tiltKnobStrip",        "TILT",   "" },
    { "analogEnabled", "Analog",           0.0f,   1.0f, 1.0f, 0.0f,  "",   true,  { 292, 176, 120,  50 }, nullptr,                "",       "" },
    { "colorAmount",   "Color",            0.0f, 100.0f, 1.0f, 0.0f,  "%",  false, { 291, 264, 140, 140 }, "colorAmountKnobStrip", "COLOR",  "" },
    { "outputGain",    "Output Gain",    -10.0f,  10.0f, 0.1f, 0.0f,  "dB", false, { 324, 748, 140, 140 }, "outputGainKnobStrip",  "OUTPUT", "" },
} };
// clang-format on
} // namespace ParameterTable
