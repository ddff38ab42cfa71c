#include "BenchSupport.h"
#include "dsp/Bell2kHzStep.h"
#include "dsp/Bell500HzStep.h"
#include "dsp/HiShelfStep.h"
#include "dsp/LowShelfStep.h"
#include "dsp/TiltStep.h"

// The five filter steps at rest (argument: the parameter in dB; 0 is the bypass) and gliding.
template <typename Step>
static void FilterStep_AtRest (benchmark::State& state)
{
    std::atomic<float> db { static_cast<float> (state.range (0)) };
    Step step (&db);
    step.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b) { step.process (b); });
}

template <typename Step>
static void FilterStep_Ramping (benchmark::State& state)
{
    std::atomic<float> db { 6.0f };
    Step step (&db);
    step.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    bool up = false;
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b) { step.process (b); }, [&] (juce::AudioBuffer<float>&)
    {
        // A new target every block keeps the smoother gliding, and between two boosts the bells
        // redesign and run all three of their sets (their most expensive case).
        up = ! up;
        db = up ? 6.0f : 2.0f;
    });
}

BENCHMARK_TEMPLATE (FilterStep_AtRest, LowShelfStep)->Arg (0)->Arg (6);
BENCHMARK_TEMPLATE (FilterStep_Ramping, LowShelfStep);
BENCHMARK_TEMPLATE (FilterStep_AtRest, Bell500HzStep)->Arg (0)->Arg (6);
BENCHMARK_TEMPLATE (FilterStep_Ramping, Bell500HzStep);
BENCHMARK_TEMPLATE (FilterStep_AtRest, Bell2kHzStep)->Arg (0)->Arg (6);
BENCHMARK_TEMPLATE (FilterStep_Ramping, Bell2kHzStep);
BENCHMARK_TEMPLATE (FilterStep_AtRest, HiShelfStep)->Arg (0)->Arg (6);
BENCHMARK_TEMPLATE (FilterStep_Ramping, HiShelfStep);
BENCHMARK_TEMPLATE (FilterStep_AtRest, TiltStep)->Arg (0)->Arg (6);
BENCHMARK_TEMPLATE (FilterStep_Ramping, TiltStep);
