/*
 * Times GainStep on 48 kHz stereo 512-sample blocks of the shared test signal: held at the
 * argument's level in dB (0 and -6), and with its target flipped between +6 and -6 dB before every
 * block.
 */
#include "BenchSupport.h"
#include "dsp/GainStep.h"

static void GainStep_AtRest (benchmark::State& state)
{
    std::atomic<float> db { static_cast<float> (state.range (0)) };
    GainStep step (&db);
    step.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b) { step.process (b); });
}
BENCHMARK (GainStep_AtRest)->Arg (0)->Arg (-6);

static void GainStep_Ramping (benchmark::State& state)
{
    // Starting at 0 dB means the first block's target of +6 dB already sets the smoother gliding.
    std::atomic<float> db { 0.0f };
    GainStep step (&db);
    step.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    bool up = false;
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b) { step.process (b); }, [&] (juce::AudioBuffer<float>&)
    {
        // A new target every block keeps the smoother gliding.
        up = ! up;
        db = up ? 6.0f : -6.0f;
    });
}
BENCHMARK (GainStep_Ramping);
