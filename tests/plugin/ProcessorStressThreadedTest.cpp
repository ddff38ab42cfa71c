// Automation from a second thread while blocks of random sizes run, with the plug-in prepared
// again and again at different rates and layouts, as hosts do. Run under ThreadSanitizer too
// (it carries the "threaded" label).

#include "plugin/Processor.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (ProcessorThreaded, AutomationWhileProcessingWithRepreparation)
{
    StderrCapture quiet;
    Processor processor;
    auto& params = processor.getParameters();

    std::atomic<bool> running { true };
    std::atomic<int> automationSteps { 0 };
    std::thread automation ([&]
    {
        juce::Random rng (99);
        while (running.load())
        {
            params[rng.nextInt (params.size())]->setValueNotifyingHost (rng.nextFloat());
            automationSteps.fetch_add (1);
            std::this_thread::yield();
        }
    });

    juce::Random rng (7);
    juce::MidiBuffer midi;
    int nonFinite = 0;
    long long blocks = 0;
    struct Setup { double rate; int channels; int maxBlock; };
    for (int round = 0; round < 3; ++round)
        for (const auto setup : { Setup { 44100.0, 2, 512 }, Setup { 48000.0, 1, 256 }, Setup { 96000.0, 2, 1024 },
                                  Setup { 48000.0, 2, 64 } })
        {
            juce::AudioProcessor::BusesLayout layout;
            const auto set = setup.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            ASSERT_TRUE (processor.setBusesLayout (layout));
            processor.prepareToPlay (setup.rate, setup.maxBlock);

            juce::AudioBuffer<float> buffer (setup.channels, setup.maxBlock);
            for (int b = 0; b < 150; ++b)
            {
                const int n = 1 + rng.nextInt (setup.maxBlock);
                buffer.setSize (setup.channels, n, false, false, true);
                for (int ch = 0; ch < setup.channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, (rng.nextFloat() - 0.5f) * 1.5f);

                // Let the automation thread make progress between blocks however busy the
                // machine is, so parameter changes really land among the blocks.
                if (b % 10 == 0)
                    for (const auto seen = automationSteps.load(); automationSteps.load() == seen;)
                        std::this_thread::yield();

                if (b % 10 == 9)
                    processor.processBlockBypassed (buffer, midi);
                else
                    processor.processBlock (buffer, midi);

                for (int ch = 0; ch < setup.channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
                ++blocks;
            }
            processor.releaseResources();
        }

    running = false;
    automation.join();
    EXPECT_EQ (nonFinite, 0);
    EXPECT_EQ (blocks, 3 * 4 * 150);
}
