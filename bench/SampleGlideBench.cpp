#include "BenchSupport.h"
#include "dsp/SampleGlide.h"

#include <vector>

// The saturation's amounts while Colour glides: one value per oversampled sample of a block
// (four times the block), the target moving every block as in the gliding benchmarks.
static void SampleGlide_FillRamping (benchmark::State& state)
{
    constexpr int oversampledBlock = 4 * bench::blockSize;
    SampleGlide smoother;
    smoother.reset (static_cast<int> (4 * 0.05 * bench::sampleRate));
    smoother.setCurrentAndTargetValue (1.0f);
    std::vector<float> values (oversampledBlock);
    bool second = false;
    for (auto _ : state)
    {
        second = ! second;
        smoother.setTargetValue (second ? 0.6f : 1.0f);
        smoother.fill (values.data(), values.size());
        benchmark::DoNotOptimize (values.data());
    }
    bench::setSampleCounters (state);
}
BENCHMARK (SampleGlide_FillRamping);
