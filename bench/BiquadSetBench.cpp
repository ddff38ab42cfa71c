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

// The ten sets of the filter steps fully engaged (shelf, bell with companions twice, shelf, tilt
// pair), in 64-sample blocks, stereo or mono: as five passes, one per step, against one pass
// through all ten (each set's output rounded to float either way, so the samples are the same).
namespace
{
std::array<BiquadSet, 10> tenSets (int channels)
{
    std::array<BiquadSet, 10> sets;
    const double frequencies[] = { 80.0, 500.0, 180.0, 1400.0, 2000.0, 900.0, 4500.0, 12000.0, 650.0, 650.0 };
    for (size_t k = 0; k < sets.size(); ++k)
    {
        sets[k].prepare ({ bench::sampleRate, 64, juce::uint32 (channels) });
        sets[k].setCoefficients (designs::peak (bench::sampleRate, frequencies[k], 0.9, AudioUtils::decibelsToDesignGain (k % 2 == 0 ? 3.0 : -1.5)));
    }
    return sets;
}

template <typename Process>
void runTen (benchmark::State& state, Process&& process)
{
    const auto channels = int (state.range (0));
    auto sets = tenSets (channels);
    juce::AudioBuffer<float> source (channels, 64), buffer (channels, 64);
    long long position = 0;
    bench::fillSignal (source, position);
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> block (buffer);
        process (block, sets);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    bench::setSampleCounters (state, 64, "ns_per_frame");
}
}

static void BiquadChain_TenSetsAsFivePasses (benchmark::State& state)
{
    runTen (state, [] (juce::dsp::AudioBlock<float>& block, std::array<BiquadSet, 10>& s)
    {
        BiquadSet::processChain (block, s[0]);
        BiquadSet::processChain (block, s[1], s[2], s[3]);
        BiquadSet::processChain (block, s[4], s[5], s[6]);
        BiquadSet::processChain (block, s[7]);
        BiquadSet::processChain (block, s[8], s[9]);
    });
}
BENCHMARK (BiquadChain_TenSetsAsFivePasses)->ArgName ("channels")->Arg (2)->Arg (1);

static void BiquadChain_TenSetsInOnePass (benchmark::State& state)
{
    runTen (state, [] (juce::dsp::AudioBlock<float>& block, std::array<BiquadSet, 10>& s)
    {
        BiquadSet* sets[10];
        const int* atRest[10] = {};
        float peaks[10] = {};
        for (size_t k = 0; k < 10; ++k)
            sets[k] = &s[k];
        BiquadSet::processChain (block, sets, atRest, 10, peaks);
        benchmark::DoNotOptimize (peaks);
    });
}
BENCHMARK (BiquadChain_TenSetsInOnePass)->ArgName ("channels")->Arg (2)->Arg (1);

// The same ten sets in one pass while they glide: each on parts of 32 samples, as the steps'
// glides cut a block into cells, the parts' designs made beforehand.
static void BiquadChain_TenSetsGlidingInOnePass (benchmark::State& state)
{
    const auto channels = int (state.range (0));
    auto s = tenSets (channels);
    constexpr int block = 512;
    int bounds[block / 32 + 1];
    for (int p = 0; p <= block / 32; ++p)
        bounds[p] = 32 * p;
    for (auto& set : s)
        for (int p = 0; p < block / 32; ++p)
            set.setCoefficients (designs::peak (bench::sampleRate, 300.0 + 10.0 * p, 0.9, AudioUtils::decibelsToDesignGain (3.0)), p);
    for (auto& set : s)
        set.prepare ({ bench::sampleRate, block, juce::uint32 (channels) });
    juce::AudioBuffer<float> source (channels, block), buffer (channels, block);
    long long position = 0;
    bench::fillSignal (source, position);
    BiquadSet* sets[10];
    const int* partBounds[10];
    for (size_t k = 0; k < 10; ++k)
    {
        sets[k] = &s[k];
        partBounds[k] = bounds;
    }
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> b (buffer);
        float peaks[10] = {};
        BiquadSet::processChain (b, sets, state.range (1) != 0 ? partBounds : std::array<const int*, 10> {}.data(), 10, peaks);
        benchmark::DoNotOptimize (peaks);
    }
    bench::setSampleCounters (state, block, "ns_per_frame");
}
BENCHMARK (BiquadChain_TenSetsGlidingInOnePass)->ArgNames ({ "channels", "gliding" })->ArgsProduct ({ { 2, 1 }, { 1, 0 } });
