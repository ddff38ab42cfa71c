#include "BenchSupport.h"
#include "dsp/SaturationStep.h"

// Colour 100 with the switch off (a = 0: up- and down-sampling only) and on (a = 1: shaper
// and tone shelves as well).
static void SaturationStep_AtRest (benchmark::State& state)
{
    std::atomic<float> colour { 100.0f }, analog { static_cast<float> (state.range (0)) };
    SaturationStep step (&colour, &analog, {});
    step.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b) { step.process (b); });
}
BENCHMARK (SaturationStep_AtRest)->ArgName ("analog")->Arg (0)->Arg (1);

static void SaturationStep_Ramping (benchmark::State& state)
{
    std::atomic<float> colour { 100.0f }, analog { 0.0f };
    SaturationStep step (&colour, &analog, {});
    step.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    bool on = false;
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b) { step.process (b); }, [&] (juce::AudioBuffer<float>&)
    {
        // Flipping the switch every block keeps the amount gliding (per-sample amounts, shaper
        // and a tone redesign in every block).
        on = ! on;
        analog = on ? 1.0f : 0.0f;
    });
}
BENCHMARK (SaturationStep_Ramping);
