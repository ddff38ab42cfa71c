#pragma once

#include "IsolatedHome.h"
#include "TestSignal.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>

// The built VST3 or LV2 bundle, found and loaded through JUCE's own plug-in hosting as a DAW
// would: the fixture of the tests that run with each format (TEST_P over FormatCase).
struct FormatCase
{
    const char* name;
    const char* bundlePath;
};

// The bundle under test: the one just built, unless TALVO_VST3_BUNDLE / TALVO_LV2_BUNDLE in the
// environment names another (the package check loads the bundles unpacked from the .deb).
inline juce::String bundleUnderTest (const FormatCase& c)
{
    if (const auto* path = std::getenv ((juce::String ("TALVO_") + c.name + "_BUNDLE").toRawUTF8()); path != nullptr && *path != 0)
    {
        std::cout << "loading " << path << std::endl;
        return path;
    }
    return c.bundlePath;
}

inline std::unique_ptr<juce::AudioPluginFormat> makeFormat (const std::string& name)
{
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();
    return std::make_unique<juce::LV2PluginFormat>();
}

class PluginFormatFixture : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        isolateFromInstalledPlugins();
        format = makeFormat (GetParam().name);
        juce::OwnedArray<juce::PluginDescription> found;
        const auto bundle = bundleUnderTest (GetParam());
        format->findAllTypesForFile (found, bundle);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << bundle;
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // As in a running session: parameter changes reach an LV2 plug-in through its control ports
    // when it runs, so an instance processes a block after its parameters change.
    static void runOnce (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        testsignal::fill (buffer, 48000.0, 0);
        instance.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    bool isVst3() const { return GetParam().name == std::string ("VST3"); }

    // What a host stores a parameter under, from its entry in the contract: its VST3 parameter
    // ID (a number) or its LV2 URI, as JUCE's hosting reports them (its LV2 host puts "des:"
    // before the URI of a parameter, "sym:" before the symbol of a port).
    juce::String hostIdOf (const juce::var& contractEntry) const
    {
        return isVst3() ? contractEntry["vst3ParameterId"].toString() : "des:" + contractEntry["lv2Uri"].toString();
    }

    static juce::AudioProcessorParameter* byHostId (juce::AudioPluginInstance& instance, const juce::String& hostId)
    {
        for (auto* p : instance.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); hosted != nullptr && hosted->getParameterID() == hostId)
                return p;
        return nullptr;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

// tests/formats/host-contract.json: what saved sessions depend on (talvo-host-check holds the
// plug-in to it).
inline juce::var loadHostContract()
{
    return juce::JSON::parse (juce::File (TALVO_HOST_CONTRACT));
}

// Both formats, as this build made them (the test program's compile definitions name the bundles).
#define TALVO_BOTH_FORMATS                                                                                              \
    ::testing::Values (FormatCase { "VST3", TALVO_VST3_BUNDLE }, FormatCase { "LV2", TALVO_LV2_BUNDLE }),               \
        [] (const auto& info) { return std::string (info.param.name); }
