#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// 48 kHz stereo blocks of a quiet two-tone signal, the shape of a typical host call: 512 samples,
// or the block size a benchmark takes as its argument.
namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

// The block sizes the whole processor runs at, from a small host buffer to the usual one: the
// cost per frame at each shows what each block costs beside its samples.
constexpr int processorBlockSizes[] = { 16, 32, 64, 512 };

// Registers a benchmark once per block size, its argument named "block".
inline void overBlockSizes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("block");
    for (const auto size : processorBlockSizes)
        b->Arg (size);
}

inline void fillSignal (juce::AudioBuffer<float>& buffer, long long& position)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = double (position + i) / sampleRate;
            buffer.setSample (ch, i, float (0.25 * std::sin (2 * 3.141592653589793 * 220.0 * t)
                                            + 0.1 * std::sin (2 * 3.141592653589793 * 3100.0 * t)));
        }
    position += buffer.getNumSamples();
}

// Reports throughput as samples (per channel) per second, and the time per sample (per channel)
// under the given counter name.
inline void setSampleCounters (benchmark::State& state, int samplesPerIteration = blockSize,
                               const char* counterName = "ns_per_sample")
{
    const auto samples = state.iterations() * samplesPerIteration;
    state.SetItemsProcessed (samples);
    state.counters[counterName] = benchmark::Counter (double (samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The benchmark loop shared by every case, in blocks of `size` samples: each iteration copies one
// block of the signal, lets `beforeBlock` change settings or the block, then processes it with
// `process`. Sets no counters.
template <typename Process, typename BeforeBlock>
void runBlocksOfSize (benchmark::State& state, int size, Process&& process, BeforeBlock&& beforeBlock)
{
    juce::AudioBuffer<float> source (channels, size), buffer (channels, size);
    long long position = 0;
    fillSignal (source, position);
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        beforeBlock (buffer);
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// The same loop in 512-sample blocks, with the sample counters.
template <typename Process, typename BeforeBlock>
void runBlocks (benchmark::State& state, Process&& process, BeforeBlock&& beforeBlock)
{
    runBlocksOfSize (state, blockSize, process, beforeBlock);
    setSampleCounters (state);
}

template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    runBlocks (state, process, [] (juce::AudioBuffer<float>&) {});
}
}
