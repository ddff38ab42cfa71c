#include "plugin/FactoryPresets.h"
#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <set>

namespace
{
struct FactoryPresetsFixture : ::testing::Test
{
    StderrCapture quiet;
};
}

TEST_F (FactoryPresetsFixture, FlatIsTheDefaults)
{
    const auto* flat = FactoryPresets::find ("Flat");
    ASSERT_NE (flat, nullptr);
    Processor fresh;
    for (const auto& [id, value] : flat->values())
    {
        auto* parameter = fresh.getAppState().parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_EQ (value, parameter->convertFrom0to1 (parameter->getDefaultValue())) << id;
    }
}

// Applied to a plug-in, every preset's values arrive as written: each is inside its
// parameter's range and on its step grid, where the parameter would otherwise move it.
TEST_F (FactoryPresetsFixture, EveryPresetSetsAllEightParametersToItsOwnValues)
{
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        Processor processor;
        // Start away from every value a preset might hold, so that each parameter has to move.
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (0.123f);

        FactoryPresets::apply (preset, processor.getAppState().parameters);

        const auto values = preset.values();
        ASSERT_EQ (values.size(), ParameterIds::all.size());
        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto& [id, value] = values[i];
            EXPECT_EQ (id, ParameterIds::all[i].get().getParamID());
            EXPECT_EQ (processor.getAppState().parameters.getRawParameterValue (id)->load(), value) << id;
        }
    }
}

TEST_F (FactoryPresetsFixture, NamesAreDistinctFileNamesAndSettingsAreDistinct)
{
    std::set<juce::String> names;
    std::set<std::array<float, 8>> settings;
    for (const auto& preset : FactoryPresets::all())
    {
        const juce::String name (preset.name);
        EXPECT_TRUE (name.isNotEmpty());
        EXPECT_EQ (name, name.trim());
        // Each is also a file name (a VST3 preset) and an LV2 label: nothing a file system or
        // Turtle string would trip over.
        EXPECT_FALSE (name.containsAnyOf ("/\\:*?\"<>|\n")) << name;
        EXPECT_TRUE (names.insert (name.toLowerCase()).second) << "two presets called " << name;

        std::array<float, 8> values {};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = preset.values()[i].second;
        EXPECT_TRUE (settings.insert (values).second) << name << " repeats another preset's settings";
    }
    EXPECT_EQ (FactoryPresets::names().size(), FactoryPresets::numPresets);
}

TEST_F (FactoryPresetsFixture, FindIgnoresLetterCaseAndKnowsNothingElse)
{
    ASSERT_NE (FactoryPresets::find ("air on top"), nullptr);
    EXPECT_STREQ (FactoryPresets::find ("air on top")->name, "Air on Top");
    EXPECT_STREQ (FactoryPresets::find ("DRIVEN ANALOG")->name, "Driven Analog");
    EXPECT_EQ (FactoryPresets::find ("Air"), nullptr);
    EXPECT_EQ (FactoryPresets::find (""), nullptr);
}

// The presets as users have them: saved projects and habits name them, and the LV2 and VST3
// preset files carry these values. Written out here once, by hand, so that a change to a name, a
// value or the order shows up as a failure to be answered for, not as a new expectation.
TEST_F (FactoryPresetsFixture, NamesAndValuesAreTheOnesShipped)
{
    const std::array<const char*, 8> ids { "hiShelfGain", "lowShelfGain", "bell500HzGain", "bell2kHzGain",
                                           "tiltGain",    "analogEnabled", "colorAmount",  "outputGain" };
    struct Shipped
    {
        const char* name;
        std::array<float, 8> values;   // in the order of ids
    };
    // clang-format off
    //                                  hi-shelf low-shelf    500 Hz   2 kHz   tilt analog  colour  output
    const Shipped shipped[] {
        { "Flat",                      { {  0.0f,     0.0f,     0.0f,   0.0f,  0.0f,  0.0f,   0.0f,   0.0f } } },
        { "Vocal Presence",            { {  1.5f,    -2.0f,    -1.5f,   2.5f,  0.0f,  1.0f,  15.0f,  -0.5f } } },
        { "Air on Top",                { {  3.5f,     0.0f,     0.0f,   0.5f,  0.0f,  0.0f,   0.0f,  -1.0f } } },
        { "Bass Warmth",               { { -1.0f,     3.5f,     1.0f,  -0.5f, -0.5f,  1.0f,  35.0f,  -2.0f } } },
        { "Tame Harsh Top",            { { -2.5f,     0.5f,     0.0f,  -3.0f, -0.5f,  1.0f,  10.0f,   0.5f } } },
        { "Gentle Tilt Up",            { {  0.0f,     0.0f,     0.0f,   0.0f,  2.0f,  0.0f,   0.0f,  -1.0f } } },
        { "Gentle Tilt Down",          { {  0.0f,     0.0f,     0.0f,   0.0f, -2.0f,  0.0f,   0.0f,  -1.0f } } },
        { "Drum Bus Colour",           { {  2.0f,     2.0f,    -2.0f,   1.5f,  0.0f,  1.0f,  45.0f,  -1.5f } } },
        { "Driven Analog",             { {  1.0f,     1.5f,     1.0f,   1.0f,  0.0f,  1.0f,  90.0f,  -4.0f } } },
        { "Just the Saturation",       { {  0.0f,     0.0f,     0.0f,   0.0f,  0.0f,  1.0f,  25.0f,  -0.5f } } },
    };
    // clang-format on

    const auto& presets = FactoryPresets::all();
    ASSERT_EQ (presets.size(), std::size (shipped));
    for (size_t p = 0; p < presets.size(); ++p)
    {
        SCOPED_TRACE (shipped[p].name);
        EXPECT_STREQ (presets[p].name, shipped[p].name) << "preset " << p;

        const auto values = presets[p].values();
        for (size_t i = 0; i < ids.size(); ++i)
        {
            EXPECT_EQ (values[i].first, ids[i]);
            EXPECT_EQ (values[i].second, shipped[p].values[i]) << ids[i];
        }
    }
}
