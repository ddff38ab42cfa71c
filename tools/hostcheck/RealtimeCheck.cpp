// The real-time monitor watches the processor's audio calls in every check. This check adds a
// schedule of its own that walks the audio paths a session takes in small blocks: gliding
// parameters on every block, the Analog path switched, the host's bypass in and out, silence
// after sound. Any heap, lock or blocking call inside the processor's calls fails it; the block
// times are printed (never asserted: this machine's load is not the plug-in's).

#include "HostCheck.h"
#include "RealtimeMonitor.h"

void runRealtimeCheck (CheckRun& run)
{
    // The processor's calls are found by name in the binary's symbol table: a stripped binary
    // leaves nothing to watch, and that must not pass for a clean result.
    run.step ("the processor's audio calls in " + run.plugin.bundle.getFileName());
    if (auto probe = run.create (48000.0, 64))
        run.expect (RealtimeMonitor::watchBundle (run.plugin.bundle) > 0,
                    "cannot find the processor's audio calls in the bundle's symbol table: nothing can be watched");
    for (int round = 0; round < run.rounds; ++round)
    {
        for (const int block : { 32, 64, 512 })
        {
            run.step ("two seconds at 48000 Hz in blocks of " + juce::String (block) + ", every path");
            auto instance = run.create (48000.0, block);
            if (instance == nullptr || ! prepareInstance (run, *instance, 48000.0, block, 2))
                return;
            auto* bypass = instance->getBypassParameter();
            juce::AudioBuffer<float> buffer (2, block);
            const int blocks = 96000 / block;
            for (int b = 0; b < blocks; ++b)
            {
                // Every parameter moves every few blocks, so glides never settle.
                if (b % 4 == 0)
                    for (const auto& p : run.contract.parameters)
                        run.setPlain (*instance, p, run.randomOnGrid (p));
                if (bypass != nullptr && b % 200 == 100)
                    bypass->setValueNotifyingHost (bypass->getValue() < 0.5f ? 1.0f : 0.0f);
                if (b > blocks * 3 / 4)
                    buffer.clear();
                else
                    fillSignal (buffer, 48000.0, (long long) b * block);
                run.process (*instance, buffer);
            }
            if (bypass != nullptr)
                bypass->setValueNotifyingHost (0.0f);
            instance->releaseResources();
        }
    }
}
