#include "BenchSupport.h"
#include "dsp/GainStep.h"

static void GainStep_AtRest (benchmark::State& state)
{
    std::atomic<float> db { static_cast<float> (state.range (0)) };
    GainStep step (&db);
    step.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    juce::AudioBuffer<float> source (bench::channels, bench::blockSize), buffer (bench::channels, bench::blockSize);
    long long position = 0;
    bench::fillSignal (source, position);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        step.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    bench::setSampleCounters (state);
}
BENCHMARK (GainStep_AtRest)->Arg (0)->Arg (-6);

static void GainStep_Ramping (benchmark::State& state)
{
    std::atomic<float> db { 0.0f };
    GainStep step (&db);
    step.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    juce::AudioBuffer<float> source (bench::channels, bench::blockSize), buffer (bench::channels, bench::blockSize);
    long long position = 0;
    bench::fillSignal (source, position);
    bool up = false;

    for (auto _ : state)
    {
        // A new target every block keeps the smoother ramping.
        up = ! up;
        db = up ? 6.0f : -6.0f;
        buffer.makeCopyOf (source, true);
        step.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    bench::setSampleCounters (state);
}
BENCHMARK (GainStep_Ramping);
