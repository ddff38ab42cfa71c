#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// 48 kHz, 512-sample stereo blocks of a quiet two-tone signal, the shape of a typical host call.
namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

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

// Reports throughput as samples (per channel) per second.
inline void setSampleCounters (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_sample"] = benchmark::Counter (double (state.iterations() * blockSize),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The benchmark loop shared by every case: each iteration copies one block of the signal,
// lets `beforeBlock` change settings or the block, then processes it with `process`.
template <typename Process, typename BeforeBlock>
void runBlocks (benchmark::State& state, Process&& process, BeforeBlock&& beforeBlock)
{
    juce::AudioBuffer<float> source (channels, blockSize), buffer (channels, blockSize);
    long long position = 0;
    fillSignal (source, position);
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        beforeBlock (buffer);
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    setSampleCounters (state);
}

template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    runBlocks (state, process, [] (juce::AudioBuffer<float>&) {});
}
}
