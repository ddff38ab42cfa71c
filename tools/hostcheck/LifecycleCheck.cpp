// An instance's life as hosts lead it: preparation, release and reset over and over at changing
// rates and sizes, the latency reported again whenever it changes (it is zero below the lowest
// processing rate), the host's bypass switched at random blocks (once its crossfade is over, the
// output is the input delayed by the latency, to the bit), many instances at once, and instances
// made and destroyed over and over, their editors closed first.

#include "HostCheck.h"

#include <cmath>

namespace
{
int expectedLatency (const CheckRun& run, double rate)
{
    return rate >= run.contract.minimumProcessingRate ? run.contract.latencySamples : 0;
}

void randomSettings (CheckRun& run, juce::AudioPluginInstance& instance)
{
    for (const auto& p : run.contract.parameters)
        run.setPlain (instance, p, run.randomOnGrid (p));
}
}

void runLifecycleCheck (CheckRun& run)
{
    const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    for (int round = 0; round < run.rounds; ++round)
    {
        auto instance = run.create (48000.0, 512);
        if (instance == nullptr)
            return;

        // Preparation cycles, with the latency read after each as a host reads it (after a run),
        // crossing the lowest processing rate both ways.
        double previousRate = 48000.0;
        for (int cycle = 0; cycle < 12; ++cycle)
        {
            const double rate = cycle % 3 == 1 ? (previousRate >= 44100.0 ? 32000.0 : 48000.0)
                                               : rates[run.random().nextInt ((int) std::size (rates))];
            const int block = 1 + run.random().nextInt (2048);
            const int action = run.random().nextInt (3);
            run.step ("prepare at " + juce::String (rate) + " Hz for " + juce::String (block) + " samples"
                      + (action == 1 ? ", reset" : action == 2 ? ", then prepared again without release" : ""));
            prepareInstance (run, *instance, rate, block, 2);
            randomSettings (run, *instance);
            juce::AudioBuffer<float> buffer (2, block);
            for (int b = 0; b < 3; ++b)
            {
                fillSignal (buffer, rate, (long long) b * block);
                run.process (*instance, buffer);
            }
            run.expect (instance->getLatencySamples() == expectedLatency (run, rate),
                        "latency " + juce::String (instance->getLatencySamples()) + " at " + juce::String (rate)
                            + " Hz (after " + juce::String (previousRate) + " Hz), not " + juce::String (expectedLatency (run, rate)));
            if (action == 1)
            {
                instance->reset();
                run.process (*instance, buffer);
            }
            if (action != 2)
                instance->releaseResources();
            previousRate = rate;
        }
        instance->releaseResources();

        // The host's bypass at random blocks.
        run.step ("the host's bypass switched at random blocks");
        prepareInstance (run, *instance, 48000.0, 256, 2);
        randomSettings (run, *instance);
        auto* bypass = instance->getBypassParameter();
        if (run.expect (bypass != nullptr, "no bypass parameter for the host"))
        {
            // An LV2 host learns the latency after a run.
            juce::AudioBuffer<float> first (2, 64);
            first.clear();
            run.process (*instance, first);
            const int latency = instance->getLatencySamples();
            run.expect (latency == expectedLatency (run, 48000.0), "latency " + juce::String (latency) + " before the bypass");
            const int fade = (int) std::ceil (run.contract.bypassFadeSeconds * 48000.0);
            std::vector<float> history (64, 0.0f);   // the left input, to delay
            bool bypassed = false, reported = false;
            int bypassedFor = 0, checkedBlocks = 0;
            juce::AudioBuffer<float> buffer (2, 256), input (2, 256);
            for (int b = 0; b < 400; ++b)
            {
                if (run.random().nextInt (12) == 0)
                {
                    bypassed = ! bypassed;
                    bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
                    bypassedFor = 0;
                }
                const int n = 1 + run.random().nextInt (256);
                input.setSize (2, n, false, false, true);
                fillSignal (input, 48000.0, (long long) history.size());
                buffer.makeCopyOf (input, true);
                history.insert (history.end(), input.getReadPointer (0), input.getReadPointer (0) + n);
                run.process (*instance, buffer);
                // The block after the switch starts the fade; once it and the delay are through,
                // the output is the dry input, delayed.
                if (bypassed && bypassedFor > fade + latency + 256)
                {
                    ++checkedBlocks;
                    const auto start = (int) history.size() - n - latency;
                    for (int i = 0; i < n; ++i)
                    {
                        const float dry = start + i >= 0 ? history[(size_t) (start + i)] : 0.0f;
                        if (buffer.getSample (0, i) != dry && ! reported)
                        {
                            reported = true;
                            run.fail ("bypassed for " + juce::String (bypassedFor) + " samples, the output is not the input "
                                      + juce::String (latency) + " samples late");
                            break;
                        }
                    }
                }
                if (bypassed)
                    bypassedFor += n;
            }
            bypass->setValueNotifyingHost (0.0f);
            run.expect (checkedBlocks > 0, "the schedule never stayed bypassed long enough to compare");
        }
        instance->releaseResources();
        instance.reset();

        // Many at once, destroyed in a random order.
        run.step ("sixteen instances at once");
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> many;
        for (int i = 0; i < 16; ++i)
            if (auto one = run.create (48000.0, 256); one != nullptr && prepareInstance (run, *one, 48000.0, 256, 2))
            {
                randomSettings (run, *one);
                many.push_back (std::move (one));
            }
        juce::AudioBuffer<float> buffer (2, 256);
        for (int b = 0; b < 20; ++b)
            for (auto& one : many)
            {
                fillSignal (buffer, 48000.0, (long long) b * 256);
                run.process (*one, buffer);
            }
        while (! many.empty())
        {
            const auto which = (size_t) run.random().nextInt ((int) many.size());
            many[which]->releaseResources();
            many.erase (many.begin() + (std::ptrdiff_t) which);
        }

        // Made and destroyed over and over, with the editor (where a display is) closed first.
        const bool display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
        for (int i = 0; i < 10; ++i)
        {
            run.step ("instance " + juce::String (i) + " made, " + (display && i % 2 == 0 ? "its editor opened and closed, " : "")
                      + "destroyed");
            auto one = run.create (44100.0, 128);
            if (one == nullptr || ! prepareInstance (run, *one, 44100.0, 128, 2))
                continue;
            juce::AudioBuffer<float> small (2, 128);
            fillSignal (small, 44100.0, 0);
            if (display && i % 2 == 0)
            {
                const std::unique_ptr<juce::AudioProcessorEditor> editor (one->createEditorIfNeeded());
                if (run.expect (editor != nullptr, "the host got no editor"))
                {
                    const HostEditorWindow window (*editor);
                    serviceMessages (20);
                    run.process (*one, small);
                }
            }
            run.process (*one, small);
            serviceMessages (2);
            one->releaseResources();
        }
    }
}
