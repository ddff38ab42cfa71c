#include "BenchSupport.h"
#include "dsp/SaturationStep.h"
#include "dsp/Waveshaper.h"
#include "support/ReferenceShaper.h"

#include <vector>

// The shaper at amount 1 over a block's four-times oversampled stereo samples: the scalar
// reference (std::tanh per sample, tests/support/ReferenceShaper.h) and the vectorised shaper with the
// baseline registers and with the widest this processor has (its name is in the label).
namespace
{
std::vector<float> oversampledBlock()
{
    juce::AudioBuffer<float> block (bench::channels, bench::blockSize);
    long long position = 0;
    bench::fillSignal (block, position);
    std::vector<float> samples;
    for (int ch = 0; ch < bench::channels; ++ch)
        for (int i = 0; i < bench::blockSize; ++i)
            for (int k = 0; k < 4; ++k)
                samples.push_back (4.0f * block.getSample (ch, i));
    return samples;
}


template <typename Shape>
void run (benchmark::State& state, Shape&& shape)
{
    const auto source = oversampledBlock();
    auto samples = source;
    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), samples.begin());
        shape (samples.data(), samples.size());
        benchmark::DoNotOptimize (samples.data());
    }
    bench::setSampleCounters (state);
}
}

static void Waveshaper_ScalarReference (benchmark::State& state)
{
    const auto constants = SaturationStep::shaperConstants();
    run (state, [&] (float* x, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            x[i] = referenceShape (x[i], 1.0f, constants);
    });
}
BENCHMARK (Waveshaper_ScalarReference);

static void Waveshaper_Vectorised (benchmark::State& state)
{
    const Waveshaper shaper (SaturationStep::shaperConstants(), state.range (0) != 0 ? Waveshaper::InstructionSet::best : Waveshaper::InstructionSet::baseline);
    state.SetLabel (state.range (0) != 0 && KernelChoice::processorRunsAvx2() ? "AVX2 and FMA" : "baseline");
    run (state, [&] (float* x, size_t n) { shaper.shapeAtRest (x, n, 1.0f); });
}
BENCHMARK (Waveshaper_Vectorised)->ArgName ("best")->Arg (0)->Arg (1);
