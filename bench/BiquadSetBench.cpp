#include "BenchSupport.h"
#include "dsp/AudioUtils.h"
#include "support/ScalarBiquadSet.h"
#include "support/Designs.h"

#include <array>

// A bell's three sets (peak and two companions) over a stereo block: one set after another,
// channel by channel (the scalar reference), and as one vectorised chain.
namespace
{
template <typename Set>
std::array<Set, 3> bellSets()
{
    std::array<Set, 3> sets;
    const double frequencies[] = { 500.0, 180.0, 1400.0 };
    const double gains[] = { 6.0, -1.5, -1.5 };
    for (size_t k = 0; k < 3; ++k)
    {
        sets[k].prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
        sets[k].setCoefficients (designs::peak (bench::sampleRate, frequencies[k], 0.9, AudioUtils::decibelsToDesignGain (gains[k])));
    }
    return sets;
}
}

static void BiquadChain_ScalarReference (benchmark::State& state)
{
    auto sets = bellSets<ScalarBiquadSet>();
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        for (auto& set : sets)
            set.process (block);
    });
}
BENCHMARK (BiquadChain_ScalarReference);

static void BiquadChain_Vectorised (benchmark::State& state)
{
    auto sets = bellSets<BiquadSet>();
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        BiquadSet::processChain (block, sets[0], sets[1], sets[2]);
    });
}
BENCHMARK (BiquadChain_Vectorised);
