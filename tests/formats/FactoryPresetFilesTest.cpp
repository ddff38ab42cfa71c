// The factory presets as hosts get them: every LV2 preset of the generated bundle, chosen through
// JUCE's LV2 hosting (which offers a plug-in's presets as its programs), and every .vstpreset
// file, loaded through JUCE's VST3 hosting, sets the eight parameters of the built plug-in to the
// values of the table in src/plugin/FactoryPresets.

#include "PluginFormatFixture.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
// The files under test: the ones this build generated, unless TALVO_LV2_PRESET_BUNDLE /
// TALVO_VST3_PRESETS in the environment name others (the package check's unpacked ones).
juce::File presetsUnderTest (const char* variable, const char* built)
{
    if (const auto* path = std::getenv (variable); path != nullptr && *path != 0)
    {
        std::cout << "presets from " << path << std::endl;
        return juce::File (path);
    }
    return juce::File (built);
}

// As a host loads a .vstpreset: JUCE's VST3 hosting hands it to the SDK's PresetFile::loadPreset
// (the same call as VST3PluginFormat::setStateFromVSTPresetFile, which JUCE 8 deprecates in
// favour of this way to it).
bool loadVst3Preset (juce::AudioPluginInstance& instance, const juce::MemoryBlock& data)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        const juce::MemoryBlock& data;
        bool loaded = false;
        explicit Visitor (const juce::MemoryBlock& d) : data (d) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }
    } visitor { data };
    instance.getExtensions (visitor);
    return visitor.loaded;
}

class FactoryPresetFiles : public PluginFormatFixture
{
protected:
    void SetUp() override
    {
        PluginFormatFixture::SetUp();
        contract = loadHostContract();
        ASSERT_NE (contract["parameters"].getArray(), nullptr) << "cannot read " << TALVO_HOST_CONTRACT;
    }

    // The contract's entry for a parameter ID (its range, what a host calls it).
    const juce::var* entryFor (const juce::String& id) const
    {
        for (const auto& e : *contract["parameters"].getArray())
            if (e["id"].toString() == id)
                return &e;
        return nullptr;
    }

    // Moves every parameter away from the preset's values (the switch to the other side), so that
    // each has to be set by the preset.
    void moveAwayFrom (juce::AudioPluginInstance& instance, const FactoryPresets::Preset& preset)
    {
        for (const auto& [id, value] : preset.values())
            if (const auto* entry = entryFor (id))
                if (auto* p = byHostId (instance, hostIdOf (*entry)))
                    p->setValue ((*entry)["kind"].toString() == "switch" ? (value > 0.5f ? 0.0f : 1.0f) : 0.123f);
        runOnce (instance);
    }

    void expectHoldsThePreset (juce::AudioPluginInstance& instance, const FactoryPresets::Preset& preset)
    {
        for (const auto& [id, value] : preset.values())
        {
            const auto* entry = entryFor (id);
            ASSERT_NE (entry, nullptr) << id << " is not in the contract";
            auto* p = byHostId (instance, hostIdOf (*entry));
            ASSERT_NE (p, nullptr) << id;
            const double minimum = (*entry)["minimum"], maximum = (*entry)["maximum"];
            EXPECT_NEAR (p->getValue(), (value - minimum) / (maximum - minimum), 1.0e-4) << id;
        }
    }

    juce::var contract;
};
}

TEST_P (FactoryPresetFiles, EveryPresetSetsTheEightParametersToTheTablesValues)
{
    if (isVst3())
    {
        const auto folder = presetsUnderTest ("TALVO_VST3_PRESETS", TALVO_VST3_PRESETS)
                                .getChildFile (contract["plugin"]["vendor"].toString())
                                .getChildFile (contract["plugin"]["name"].toString());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), FactoryPresets::numPresets)
            << folder.getFullPathName();

        auto instance = load();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 512);
        for (const auto& preset : FactoryPresets::all())
        {
            SCOPED_TRACE (preset.name);
            juce::MemoryBlock data;
            ASSERT_TRUE (folder.getChildFile (juce::String (preset.name) + ".vstpreset").loadFileAsData (data));
            moveAwayFrom (*instance, preset);
            ASSERT_TRUE (loadVst3Preset (*instance, data));
            runOnce (*instance);
            expectHoldsThePreset (*instance, preset);
        }
        return;
    }

    // LV2: a host that knows the preset bundle lists its presets among the plug-in's programs.
    const auto bundle = presetsUnderTest ("TALVO_LV2_PRESET_BUNDLE", TALVO_LV2_PRESET_BUNDLE);
    ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").existsAsFile()) << bundle.getFullPathName();
    juce::OwnedArray<juce::PluginDescription> noPlugins;
    format->findAllTypesForFile (noPlugins, bundle.getFullPathName());
    EXPECT_EQ (noPlugins.size(), 0);

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    juce::StringArray programs;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        programs.add (instance->getProgramName (i));
    // The factory presets, and the one program that the plug-in itself offers.
    EXPECT_EQ (programs.size(), FactoryPresets::numPresets + 1) << programs.joinIntoString (", ");

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto program = programs.indexOf (preset.name);
        ASSERT_GE (program, 0) << "not among the programs: " << programs.joinIntoString (", ");
        moveAwayFrom (*instance, preset);
        instance->setCurrentProgram (program);
        runOnce (*instance);
        expectHoldsThePreset (*instance, preset);
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, FactoryPresetFiles, TALVO_BOTH_FORMATS);
