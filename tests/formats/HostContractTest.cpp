// The contract with saved sessions: what a host sees of the built VST3 and LV2 plug-ins (loaded
// through JUCE's hosting) against tests/formats/host-contract.json. Hosts store parameters by
// these IDs and URIs and find the plug-in by these class IDs and URI; a session saved with one
// release must load in the next. A difference fails here.

#include "PluginFormatFixture.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter")
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

namespace
{
constexpr const char* brokenContract =
    "The plug-in no longer matches tests/formats/host-contract.json: a session saved with an earlier release "
    "may no longer load. Changing that file is a deliberate decision (and a new major version), never a "
    "side effect of another change.";

juce::String hex (const void* data, size_t size)
{
    return juce::String::toHexString (data, (int) size, 0).toUpperCase();
}

// The class IDs a VST3 host finds: the audio component's, as the SDK's preset-file code writes it
// into the header of a preset that the host saves (bytes 8 to 40, 32 hexadecimal digits), and
// the edit controller's, as the component names it.
struct Vst3ClassIds
{
    juce::String component, controller;
};

Vst3ClassIds classIdsOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        Vst3ClassIds ids;
        void visitVST3Client (const VST3Client& client) override
        {
            const auto preset = client.getPreset();
            if (preset.getSize() >= 40)
                ids.component = juce::String::fromUTF8 (static_cast<const char*> (preset.getData()) + 8, 32);
            if (auto* component = client.getIComponentPtr())
            {
                Steinberg::TUID controller {};
                if (component->getControllerClassId (controller) == Steinberg::kResultOk)
                    ids.controller = hex (controller, sizeof (controller));
            }
        }
    } visitor;
    instance.getExtensions (visitor);
    return visitor.ids;
}

class HostContract : public PluginFormatFixture
{
protected:
    static juce::String hostIdsOf (juce::AudioPluginInstance& instance)
    {
        juce::StringArray ids;
        for (auto* p : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                ids.add (hosted->getParameterID());
        return ids.joinIntoString (", ");
    }
};
}

TEST_P (HostContract, ThePlugInIsTheOneSavedSessionsName)
{
    SCOPED_TRACE (brokenContract);
    const auto contract = loadHostContract();
    ASSERT_TRUE (contract.isObject()) << "cannot read " << TALVO_HOST_CONTRACT;
    const auto plugin = contract["plugin"];

    EXPECT_EQ (description.name, plugin["name"].toString());
    EXPECT_EQ (description.manufacturerName, plugin["vendor"].toString());
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), plugin["name"].toString());

    if (isVst3())
    {
        const auto ids = classIdsOf (*instance);
        EXPECT_EQ (ids.component, contract["vst3"]["componentClassId"].toString());
        EXPECT_EQ (ids.controller, contract["vst3"]["controllerClassId"].toString());
        // JUCE derives both from the manufacturer and plug-in codes, which also name the plug-in
        // to Audio Unit hosts: the last eight bytes of each ID are the two codes.
        const auto codes = plugin["manufacturerCode"].toString() + plugin["pluginCode"].toString();
        const auto codesHex = hex (codes.toRawUTF8(), 8);
        EXPECT_TRUE (ids.component.endsWith (codesHex)) << ids.component << " does not end in " << codesHex;
        EXPECT_TRUE (ids.controller.endsWith (codesHex)) << ids.controller << " does not end in " << codesHex;
    }
    else
    {
        EXPECT_EQ (description.fileOrIdentifier, contract["lv2"]["uri"].toString());
    }
}

TEST_P (HostContract, TheParametersAreTheOnesSavedSessionsName)
{
    SCOPED_TRACE (brokenContract);
    const auto contract = loadHostContract();
    const auto* parameters = contract["parameters"].getArray();
    ASSERT_NE (parameters, nullptr) << "cannot read the parameters of " << TALVO_HOST_CONTRACT;
    ASSERT_EQ (parameters->size(), 8);

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    // Each format adds a bypass parameter of its own after ours.
    ASSERT_EQ (instance->getParameters().size(), parameters->size() + 1);

    for (int index = 0; index < parameters->size(); ++index)
    {
        const auto& entry = parameters->getReference (index);
        const auto id = entry["id"].toString();
        SCOPED_TRACE (id);
        const auto hostId = hostIdOf (entry);
        auto* p = byHostId (*instance, hostId);
        ASSERT_NE (p, nullptr) << "no parameter a host knows as " << hostId << "; it knows " << hostIdsOf (*instance);

        const double minimum = entry["minimum"], maximum = entry["maximum"], defaultValue = entry["default"];
        const bool isSwitch = entry["kind"].toString() == "switch";
        EXPECT_EQ (p->getName (100), entry["name"].toString());
        EXPECT_NEAR (p->getDefaultValue(), (defaultValue - minimum) / (maximum - minimum), 1.0e-6);
        EXPECT_TRUE (p->isAutomatable());

        if (isVst3())
        {
            // VST3 keeps the plug-in's order, label, step count and texts.
            EXPECT_EQ (p, instance->getParameters()[index]);
            EXPECT_EQ (p->getLabel(), entry["label"].toString());
            // A VST3 host sees a step count of 0 for a continuous parameter (JUCE reports steps
            // only for discrete ones) and 1 for a switch.
            const int stepCount = entry["vst3StepCount"];
            EXPECT_EQ (p->getNumSteps(), stepCount == 0 ? juce::AudioProcessor::getDefaultNumParameterSteps() : stepCount + 1);
            // The plug-in keeps values on its step grid: 1.4 steps above the minimum shows as 1.
            if (! isSwitch)
            {
                const double step = entry["step"];
                EXPECT_NEAR (p->getText (float (1.4 * step / (maximum - minimum)), 100).getDoubleValue(), minimum + step, 1.0e-6);
            }
        }

        for (const auto& point : *entry["texts"].getArray())
        {
            const float normalised = point[0];
            const auto text = point[1].toString();
            // An LV2 host formats the plain numbers itself; the switch it shows by its labels.
            if (isVst3() || isSwitch)
                EXPECT_EQ (p->getText (normalised, 100), text) << "at " << normalised;
            else
                EXPECT_NEAR (p->getText (normalised, 100).getDoubleValue(), text.getDoubleValue(), 1.0e-4) << "at " << normalised;
        }
        if (! isSwitch)
        {
            EXPECT_NEAR (p->getText (0.0f, 100).getDoubleValue(), minimum, 1.0e-4);
            EXPECT_NEAR (p->getText (1.0f, 100).getDoubleValue(), maximum, 1.0e-4);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostContract, TALVO_BOTH_FORMATS);
