/*
 * Builds AppState on a minimal processor and checks the parameter tree it registers. The checks
 * cover eight parameters in host order, with IDs matching ParameterIds::all, version hint 1,
 * linear ranges, step sizes, labels and defaults of 0. Two fixture helpers look parameters up by
 * ParameterID, giving either the parameter object or its plain-unit atomic value. Further tests
 * cover host display texts, snapping to the step grid and range, the mapping of normalised 0.5,
 * and the two level monitors. They also check the wrapper type copied from the processor.
 */
#include "plugin/AppState.h"
#include "plugin/ParameterIds.h"
#include "support/HostProcessor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

// AppState can be neither copied nor moved. Code must hold it in place, for example as a member.
static_assert (! std::is_copy_constructible_v<AppState> && ! std::is_copy_assignable_v<AppState>);
static_assert (! std::is_move_constructible_v<AppState> && ! std::is_move_assignable_v<AppState>);

namespace
{
// The smallest processor the parameter tree can attach to.
using TestProcessor = HostProcessor;

// One row per parameter. minimum, maximum and step are in plain units and are checked only for
// float parameters.
struct Expected
{
    const char* id;
    const char* name;
    bool isBool;
    float minimum, maximum, step;
    const char* label;
};

// What the host lists, in its order.
const Expected expectedParameters[] = {
    { "hiShelfGain", "Hi-shelf Gain", false, -6.0f, 6.0f, 0.1f, "dB" },
    { "lowShelfGain", "Low-shelf Gain", false, -6.0f, 6.0f, 0.1f, "dB" },
    { "bell500HzGain", "Bell 500Hz Gain", false, -6.0f, 6.0f, 0.1f, "dB" },
    { "bell2kHzGain", "Bell 2kHz Gain", false, -6.0f, 6.0f, 0.1f, "dB" },
    { "tiltGain", "Tilt Gain", false, -6.0f, 6.0f, 0.1f, "dB" },
    { "analogEnabled", "Analog", true, 0.0f, 1.0f, 1.0f, "" },
    { "colorAmount", "Color", false, 0.0f, 100.0f, 1.0f, "%" },
    { "outputGain", "Output Gain", false, -10.0f, 10.0f, 0.1f, "dB" },
};

struct AppStateFixture : ::testing::Test
{
    // Declared before state, so the processor is built first and is alive when AppState attaches
    // to it.
    TestProcessor processor;
    AppState state { processor };

    juce::RangedAudioParameter& parameter (const juce::ParameterID& id)
    {
        // Throwing turns a missing ID into a readable test failure instead of a null dereference.
        auto* p = state.parameters.getParameter (id.getParamID());
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.getParamID().toStdString());
        return *p;
    }

    // Reads the raw atomic value, which is in plain units such as dB or percent, not normalised.
    float plain (const juce::ParameterID& id) { return state.parameters.getRawParameterValue (id.getParamID())->load(); }
};
}

TEST_F (AppStateFixture, ListsEightParametersInHostOrderAtTheirDefaults)
{
    const auto& listed = processor.getParameters();
    ASSERT_EQ (listed.size(), 8);

    for (int i = 0; i < 8; ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (listed[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), e.id);
        // The constants code names the parameters by are these same IDs, in the same order.
        EXPECT_EQ (ParameterIds::all[size_t (i)].get().getParamID(), e.id);
        EXPECT_EQ (ParameterIds::all[size_t (i)].get().getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getLabel(), e.label);
        // The object the host lists and the object the tree looks up by ID must be the same one.
        EXPECT_EQ (ranged, state.parameters.getParameter (e.id));

        if (e.isBool)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
        }
        else
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
            const auto& range = ranged->getNormalisableRange();
            EXPECT_EQ (range.start, e.minimum);
            EXPECT_EQ (range.end, e.maximum);
            EXPECT_FLOAT_EQ (range.interval, e.step);
            EXPECT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
        }

        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);

        // Every gain and the switch start at 0 (0 dB, off), and so does the colour amount.
        EXPECT_EQ (state.parameters.getRawParameterValue (e.id)->load(), 0.0f);
        EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue());
        // The default plain value is 0 for every row, including colour, whose range starts at 0.
        EXPECT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), 0.0f);
    }
}

TEST_F (AppStateFixture, TreeHasTheAppParamsTypeAndNoUndoManager)
{
    EXPECT_EQ (state.parameters.state.getType().toString(), "AppParams");
    // Parameter changes made through this tree are not recorded for undo.
    EXPECT_EQ (state.parameters.undoManager, nullptr);
    EXPECT_EQ (&state.parameters.processor, &processor);
    for (const auto& e : expectedParameters)
        EXPECT_NE (state.parameters.getRawParameterValue (e.id), nullptr) << e.id;
}

TEST_F (AppStateFixture, HostShowsDefaultTextsWithLabels)
{
    struct Case { const juce::ParameterID& id; const char* text; const char* label; };
    for (auto c : { Case { ParameterIds::hiShelfGain, "0.0", "dB" }, Case { ParameterIds::outputGain, "0.0", "dB" },
                    Case { ParameterIds::colorAmount, "0", "%" }, Case { ParameterIds::analogEnabled, "Off", "" } })
    {
        auto& p = parameter (c.id);
        // The tests expect one decimal for the 0.1-step dB gains, none for the 1-step colour, and
        // Off/On for the switch.
        EXPECT_EQ (p.getText (p.getValue(), 1024), c.text) << c.id.getParamID();
        EXPECT_EQ (p.getLabel(), c.label) << c.id.getParamID();
    }

    auto& analog = parameter (ParameterIds::analogEnabled);
    analog.setValueNotifyingHost (1.0f);
    EXPECT_EQ (analog.getText (analog.getValue(), 1024), "On");
    EXPECT_EQ (plain (ParameterIds::analogEnabled), 1.0f);

    auto& tilt = parameter (ParameterIds::tiltGain);
    EXPECT_EQ (tilt.getText (tilt.convertTo0to1 (-2.5f), 1024), "-2.5");
    // Parsing "1.7" and mapping back gives 1.7 dB, not a value snapped elsewhere.
    EXPECT_NEAR (tilt.convertFrom0to1 (tilt.getValueForText ("1.7")), 1.7f, 1e-6f);
}

TEST_F (AppStateFixture, PlainValuesSnapToTheStepGridAndTheRange)
{
    struct Case { const juce::ParameterID& id; float requested, expected; };
    // Snapping examples: 2.345 goes to 2.3, 49.6 to 50, 49.4 to 49, -9.96 to -10, and 5.55 to 5.6.
    // 7 is outside ±6 and clamps to 6. -0.04 rounds to 0.
    for (auto c : { Case { ParameterIds::tiltGain, 2.345f, 2.3f }, Case { ParameterIds::colorAmount, 49.6f, 50.0f },
                    Case { ParameterIds::colorAmount, 49.4f, 49.0f }, Case { ParameterIds::outputGain, -9.96f, -10.0f },
                    Case { ParameterIds::hiShelfGain, 7.0f, 6.0f }, Case { ParameterIds::lowShelfGain, -0.04f, 0.0f },
                    Case { ParameterIds::bell2kHzGain, 5.55f, 5.6f } })
    {
        auto& p = parameter (c.id);
        p.setValueNotifyingHost (p.convertTo0to1 (c.requested));
        EXPECT_NEAR (plain (c.id), c.expected, 1e-5f) << c.id.getParamID() << " set to " << c.requested;
    }
}

TEST_F (AppStateFixture, NormalisedMiddleIsZeroDecibelsAndHalfColour)
{
    using namespace ParameterIds;
    // Each range is linear and symmetric about 0, so 0.5 normalised maps to 0: for example -6 +
    // 0.5 × 12 = 0, and -10 + 0.5 × 20 = 0.
    for (const auto* id : { &hiShelfGain, &lowShelfGain, &bell500HzGain, &bell2kHzGain, &tiltGain, &outputGain })
    {
        auto& p = parameter (*id);
        p.setValueNotifyingHost (0.5f);
        EXPECT_NEAR (plain (*id), 0.0f, 1e-6f) << id->getParamID();
    }

    auto& colour = parameter (ParameterIds::colorAmount);
    colour.setValueNotifyingHost (0.5f);
    // The colour range is 0..100, so 0.5 normalised maps to 50 exactly.
    EXPECT_EQ (plain (ParameterIds::colorAmount), 50.0f);
}

TEST_F (AppStateFixture, OwnsTwoSeparateLevelMonitors)
{
    ASSERT_NE (state.inputMonitor, nullptr);
    ASSERT_NE (state.outputMonitor, nullptr);
    EXPECT_NE (state.inputMonitor.get(), state.outputMonitor.get());

    float heard = -1.0f;
    const auto id = state.inputMonitor->addListener ([&] (const float& v) { heard = v; });
    // The immediate callback from addListener reports 0, since nothing has been read yet.
    EXPECT_EQ (heard, 0.0f);
    state.inputMonitor->removeListener (id);
}

TEST (AppState, CopiesTheProcessorsWrapperType)
{
    for (auto type : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3,
                       juce::AudioProcessor::wrapperType_AudioUnit })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        TestProcessor processor;
        // The type is reset at once, so processors made later in the run are not affected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, type);

        AppState state (processor);
        EXPECT_EQ (state.wrapperType, type);
    }
}
