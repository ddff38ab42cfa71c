#include "plugin/FactoryPresets.h"
#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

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
