// Everything a busy host does at once, through the built VST3 and LV2 bundles: audio on its
// own thread with awkward block sizes, automation of every parameter from another thread, state
// saved and restored and the editor opened and closed on the message thread, across sample
// rates and layouts with re-preparation in between. Bounded in time and count.

#include "IsolatedHome.h"
#include "TestSignal.h"
#include "../support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
struct Bundle
{
    const char* name;
    const char* path;
};

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const Bundle& bundle, double rate, int block)
{
    isolateFromInstalledPlugins();
    std::unique_ptr<juce::AudioPluginFormat> format;
    if (std::string (bundle.name) == "VST3")
        format = std::make_unique<juce::VST3PluginFormat>();
    else
        format = std::make_unique<juce::LV2PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, bundle.path);
    if (found.isEmpty())
        return {};
    juce::String error;
    return format->createInstanceFromDescription (*found[0], rate, block, error);
}

class HostTorture : public ::testing::TestWithParam<Bundle> {};
}

TEST_P (HostTorture, SurvivesABusyHost)
{
    constexpr int maxBlock = 4096;
    const int blockSizes[] = { 1, 7, 64, 511, 512, 4096, -1 };   // -1: a varying size
    auto instance = loadBundle (GetParam(), 48000.0, maxBlock);
    ASSERT_NE (instance, nullptr);

    int configurations = 0;
    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels");
            juce::AudioProcessor::BusesLayout layout;
            const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            if (! instance->setBusesLayout (layout))
                continue;   // a format whose host side cannot change layout keeps its default
            instance->prepareToPlay (rate, maxBlock);
            ++configurations;

            std::atomic<bool> running { true };
            std::atomic<long long> nonFinite { 0 }, changedInPassThrough { 0 }, allocations { 0 };
            std::atomic<int> blocksDone { 0 }, roundsDone { 0 };
            constexpr int minimumRounds = 4;   // state and editor rounds that overlap the audio

            std::thread automation ([&]
            {
                juce::Random rng (int (rate) + channels);
                const auto& params = instance->getParameters();
                while (running.load())
                {
                    params[rng.nextInt (params.size() - 1)]->setValue (rng.nextFloat());   // not the format's bypass
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                }
            });

            std::thread audio ([&]
            {
                juce::Random rng (7);
                juce::AudioBuffer<float> buffer (channels, maxBlock), input (channels, maxBlock);
                juce::MidiBuffer midi;
                long long position = 0;
                const auto totalSamples = (long long) (rate * 0.3);
                // At least 0.3 s of audio, and on until the message thread has had its rounds
                // (bounded by a wall-clock limit should it stall).
                const auto deadline = juce::Time::getMillisecondCounter() + 20000;
                for (int b = 0; position < totalSamples
                                || (roundsDone.load() < minimumRounds && juce::Time::getMillisecondCounter() < deadline);
                     ++b)
                {
                    const int chosen = blockSizes[b % 7];
                    const int n = chosen > 0 ? chosen : 1 + rng.nextInt (maxBlock);
                    input.setSize (channels, n, false, false, true);
                    testsignal::fill (input, rate, position);
                    buffer.makeCopyOf (input, true);

                    {
                        AllocationCounter counter;
                        instance->processBlock (buffer, midi);
                        allocations += (long long) counter.newCalls();
                    }

                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < n; ++i)
                        {
                            const auto y = buffer.getSample (ch, i);
                            nonFinite += std::isfinite (y) ? 0 : 1;
                            if (rate < 44100.0 && y != input.getSample (ch, i))
                                ++changedInPassThrough;
                        }
                    position += n;
                    ++blocksDone;
                }
                running = false;
            });

            // The message thread: state and editor while audio runs.
            int editorsOpened = 0;
            for (int round = 0; running.load(); ++round)
            {
                juce::MemoryBlock state;
                instance->getStateInformation (state);
                instance->setStateInformation (state.getData(), (int) state.getSize());
                // JUCE's LV2 host embeds plug-in UIs through X11 atoms that a bare virtual display
                // lacks (it fails with BadAtom), so the editor is cycled through VST3 here.
                if (round % 3 == 0 && std::string (GetParam().name) == "VST3")
                {
                    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
                    if (editor != nullptr)
                    {
                        ++editorsOpened;
                        editor->setVisible (true);
                        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                        instance->editorBeingDeleted (editor.get());
                    }
                }
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                ++roundsDone;
            }

            audio.join();
            automation.join();
            instance->releaseResources();

            EXPECT_GT (blocksDone.load(), 7);
            EXPECT_GE (roundsDone.load(), minimumRounds);
            if (std::string (GetParam().name) == "VST3")
                EXPECT_GE (editorsOpened, 2);
            EXPECT_EQ (nonFinite.load(), 0);
            EXPECT_EQ (changedInPassThrough.load(), 0);
            // Allocations are counted around the host's whole call into the plug-in, so they
            // include the hosting and plug-in wrappers' own work. Only operator new is counted
            // here: JUCE's plug-in wrappers lock the processor's callback lock around every
            // block, its LV2 wrapper can grow its own buffers with malloc, and with the editor
            // open a parameter change from the host posts to the message queue, which can grow.
            // The processor's own audio calls do none of that (the in-process tests count every
            // heap call and lock there).
            EXPECT_EQ (allocations.load(), 0);
        }

    EXPECT_GE (configurations, 6);
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostTorture,
                          ::testing::Values (Bundle { "VST3", TALVO_VST3_BUNDLE }, Bundle { "LV2", TALVO_LV2_BUNDLE }),
                          [] (const auto& info) { return std::string (info.param.name); });
