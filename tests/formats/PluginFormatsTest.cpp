// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting, as a DAW would, and
// checks their audio against the in-process processor and the cookbook's responses (what a host
// sees of them otherwise is talvo-host-check's).

#include "PluginFormatFixture.h"
#include "../support/ResponseCases.h"
#include "ui/WindowTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
using PluginFormat = PluginFormatFixture;

struct Setting
{
    const char* id;
    const char* name;
    float plain, min, max;
};

// Non-default settings on every control, on each parameter's step grid.
const Setting settings[] = {
    { "hiShelfGain", "Hi-shelf Gain", 4.5f, -6.0f, 6.0f },
    { "lowShelfGain", "Low-shelf Gain", 3.0f, -6.0f, 6.0f },
    { "bell500HzGain", "Bell 500Hz Gain", -4.0f, -6.0f, 6.0f },
    { "bell2kHzGain", "Bell 2kHz Gain", 2.5f, -6.0f, 6.0f },
    { "tiltGain", "Tilt Gain", -1.5f, -6.0f, 6.0f },
    { "analogEnabled", "Analog", 1.0f, 0.0f, 1.0f },
    { "colorAmount", "Color", 70.0f, 0.0f, 100.0f },
    { "outputGain", "Output Gain", -3.0f, -10.0f, 10.0f },
};

struct Reference
{
    int latency = -1;
    std::vector<float> interleaved;
};

Reference renderReference (double rate, int block, int channels, int numBlocks)
{
    const auto out = juce::File::createTempFile (".raw");
    juce::StringArray args { TALVO_REFERENCE_RENDER, out.getFullPathName(), juce::String (rate),
                             juce::String (block), juce::String (channels), juce::String (numBlocks) };
    for (const auto& s : settings)
        args.add (juce::String (s.id) + "=" + juce::String (s.plain));

    juce::ChildProcess child;
    Reference ref;
    if (! child.start (args, juce::ChildProcess::wantStdOut))
        return ref;
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    ref.latency = output.fromFirstOccurrenceOf ("latency ", false, false).getIntValue();

    juce::MemoryBlock data;
    out.loadFileAsData (data);
    out.deleteFile();
    ref.interleaved.resize (data.getSize() / sizeof (float));
    std::memcpy (ref.interleaved.data(), data.getData(), ref.interleaved.size() * sizeof (float));
    return ref;
}
}

TEST_P (PluginFormat, ProcessesLikeTheInProcessProcessorWithTheSameLatency)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, channels = 2, numBlocks = 40;

    const auto reference = renderReference (rate, block, channels, numBlocks);
    ASSERT_GT (reference.latency, 0);
    ASSERT_EQ (reference.interleaved.size(), size_t (block * channels * numBlocks));

    auto instance = load (rate, block);
    ASSERT_NE (instance, nullptr);
    instance->setPlayConfigDetails (channels, channels, rate, block);
    instance->prepareToPlay (rate, block);

    for (const auto& s : settings)
    {
        auto* p = find (*instance, s.name);
        ASSERT_NE (p, nullptr) << s.name;
        p->setValue ((s.plain - s.min) / (s.max - s.min));
    }

    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    double maxError = 0.0, maxLevel = 0.0;
    for (int b = 0; b < numBlocks; ++b)
    {
        testsignal::fill (buffer, rate, (long long) b * block);
        instance->processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < channels; ++ch)
            {
                const double expected = reference.interleaved[size_t ((b * block + i) * channels + ch)];
                maxError = std::max (maxError, std::abs (buffer.getSample (ch, i) - expected));
                maxLevel = std::max (maxLevel, std::abs (expected));
            }
    }
    // Hosts learn the latency from the plug-in (LV2: its latency port, read after a run).
    EXPECT_EQ (instance->getLatencySamples(), reference.latency);
    instance->releaseResources();

    EXPECT_GT (maxLevel, 0.1);        // the comparison saw real audio
    EXPECT_LT (maxError, 1.0e-5) << "largest difference to the in-process processor";
}

TEST_P (PluginFormat, EqResponsesMatchTheCookbookAtEverySampleRate)
{
    // The same table of settings as the in-process response test, through the built plug-in: the
    // impulse response with the settings over the one at the defaults (where only the
    // oversampling filters act) is the EQ's own response, within 0.01 dB of the cookbook.
    auto impulseResponse = [this] (double fs, const std::vector<responses::Setting>& settings)
    {
        constexpr int block = 4096;
        auto instance = load (fs, block);
        std::vector<float> h;
        if (instance == nullptr)
            return h;
        instance->setPlayConfigDetails (2, 2, fs, block);
        instance->prepareToPlay (fs, block);
        for (const auto& s : settings)
            if (auto* p = find (*instance, s.name))
                p->setValue ((s.plain - s.min) / (s.max - s.min));

        // The host hands the new values over with the next blocks, and the plug-in glides to
        // them over 50 ms: 0.1 s of silence first.
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int warmUp = 0; warmUp < int (0.1 * fs); warmUp += block)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
        }

        const auto length = responses::impulseLength (fs);
        for (int start = 0; start < length; start += block)
        {
            buffer.clear();
            if (start == 0)
                buffer.setSample (0, 0, 1.0f);
            instance->processBlock (buffer, midi);
            h.insert (h.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + std::min (block, length - start));
        }
        instance->releaseResources();
        return h;
    };

    for (const auto fs : responses::sampleRates())
    {
        const auto frequencies = responses::checkFrequencies (fs);
        const auto flat = impulseResponse (fs, {});
        ASSERT_EQ (flat.size(), size_t (responses::impulseLength (fs)));
        for (const auto& c : responses::cases())
        {
            const auto h = impulseResponse (fs, c.settings);
            const auto expected = responses::expected (c, fs);
            double worst = 0.0;
            for (const auto f : frequencies)
                worst = std::max (worst, std::abs (responses::magnitudeDb (h, f, fs) - responses::magnitudeDb (flat, f, fs)
                                                   - expected.magnitudeDb (f, fs)));
            EXPECT_LT (worst, 0.01) << c.name << " at " << fs << " Hz";
        }
    }
}

// The scale a host sends (VST3's content scale, LV2's ui:scaleFactor, through JUCE's hosting)
// reaches the editor after it opened and multiplies the user's zoom: the host's window takes the
// new size. The zoom comes from the user's settings file, here in the tests' own home folder.
TEST_P (PluginFormat, TheHostsScaleMultipliesTheZoomAfterOpening)
{
    const auto settings = juce::File ("~/.config/TALVO/editor.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<PROPERTIES>\n  <VALUE name=\"zoomPercent\" val=\"125\"/>\n</PROPERTIES>\n"));
    struct Remove
    {
        juce::File file;
        ~Remove() { file.deleteFile(); }
    } remove { settings };

    ASSERT_TRUE (uitest::tolerateMissingWindowManagerAtoms()) << "this test needs an X display";
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditor());
    ASSERT_NE (window, nullptr);
    window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window->setVisible (true);

    const auto settle = [&] (int width, int height)
    {
        for (int i = 0; i < 100 && (std::abs (window->getWidth() - width) > 1 || std::abs (window->getHeight() - height) > 1); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };

    // 308 x 584 at 125 %, each side rounded: 385 x 730.
    settle (385, 730);
    EXPECT_NEAR (window->getWidth(), 385, 1);
    EXPECT_NEAR (window->getHeight(), 730, 1);

    // The host's 1.25 on top: 481.25 x 912.5 (still within the tests' 1280 x 1024 screen).
    window->setScaleFactor (1.25f);
    settle (481, 913);
    EXPECT_NEAR (window->getWidth(), 481, 1);
    EXPECT_NEAR (window->getHeight(), 913, 1);

    // And back to the host's 1.
    window->setScaleFactor (1.0f);
    settle (385, 730);
    EXPECT_NEAR (window->getWidth(), 385, 1);
    EXPECT_NEAR (window->getHeight(), 730, 1);

    window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

INSTANTIATE_TEST_SUITE_P (Bundles, PluginFormat, TALVO_BOTH_FORMATS);
