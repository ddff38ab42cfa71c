#include "dsp/KernelChoice.h"
#include "plugin/Processor.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The processor's output, frozen: two minutes of a fixed stereo signal (noise, sweeps, bursts at
// full scale, silence after loud audio, input at the edge of the subnormal range) with parameters
// that jump, glide, are moved again before their glide ends, and the host's bypass toggled, at
// 44.1, 48 and 96 kHz in blocks of 64 and 4096. The render must stay the same to the bit: a change
// to the processing code that is meant to keep the output (a reorganisation, a faster loop) is
// held to it. Each render is kept as a digest of every sample and a few hundred samples spread
// over it (to show where a difference starts) in golden-render.txt.
//
// The file holds what this build gives on x86-64 with the widest registers the machine runs; the
// comparison runs in optimised builds without sanitizers. To write the file anew, after a change
// that is meant to change the output:
//   TALVO_WRITE_GOLDEN_RENDER=1 build/release/tests/talvo_tests --gtest_filter='GoldenRender.*'
namespace
{
constexpr int renderSeconds = 120;
constexpr int checkpointsPerRender = 500;

// The signal: eight fifteen-second stretches of different kinds, the same for every rate.
float sourceSample (int channel, double t, juce::Random& rng)
{
    const auto stretch = static_cast<int> (t / 15.0) % 8;
    const auto local = std::fmod (t, 15.0);
    const auto pi = juce::MathConstants<double>::pi;
    const auto sweep = [&] (double from, double to)
    {
        const auto k = std::log (to / from) / 15.0;
        return std::sin (2.0 * pi * from * (std::exp (k * local) - 1.0) / k + 0.3 * channel);
    };

    switch (stretch)
    {
        case 0: return 0.25f * (rng.nextFloat() * 2.0f - 1.0f);                               // noise
        case 1: return static_cast<float> (0.5 * sweep (20.0, 20000.0));                        // rising sweep
        case 2: return std::fmod (local, 1.0) < 0.2 ? (std::sin (2.0 * pi * 110.0 * local) >= 0.0 ? 1.0f : -1.0f) : 0.0f;   // full-scale bursts, silence between
        case 3: return local < 3.0 ? 0.8f * (rng.nextFloat() * 2.0f - 1.0f) : 0.0f;           // loud, then silence: the tails
        case 4: return 1.0e-37f * (rng.nextFloat() * 2.0f - 1.0f);                             // at the edge of the subnormal range
        case 5: return static_cast<float> (0.9 * sweep (18000.0, 30.0));                        // falling sweep
        case 6: return static_cast<float> (0.3 * std::sin (2.0 * pi * 60.0 * local) + 0.2 * std::sin (2.0 * pi * 2500.0 * local)); // tones
        default: return local < 7.0 ? 0.1f * (rng.nextFloat() * 2.0f - 1.0f) : 0.0f;          // quiet noise, then silence
    }
}

juce::AudioBuffer<float> makeSignal (double rate)
{
    const auto length = static_cast<int> (renderSeconds * rate);
    juce::AudioBuffer<float> signal (2, length);
    juce::Random rng (20261213);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample (ch, i, sourceSample (ch, i / rate, rng));
    return signal;
}

// What happens to the parameters, in seconds: a new value every 0.4 s on average (full jumps
// across the range among them), now and then a second change 10 to 40 ms after the first,
// before its glide has ended, and the bypass toggled every few seconds.
struct Event
{
    double time;
    int parameter;   // index into the processor's parameters, or -1 for the bypass
    float normalised;
};

std::vector<Event> makeEvents()
{
    std::vector<Event> events;
    juce::Random rng (777);
    bool bypassed = false;
    double nextBypass = 5.0;
    for (double t = 0.5; t < renderSeconds; t += 0.1 + 0.6 * rng.nextDouble())
    {
        const auto parameter = rng.nextInt (8);
        const auto value = rng.nextInt (4) == 0 ? static_cast<float> (rng.nextInt (2)) : rng.nextFloat();
        events.push_back ({ t, parameter, value });
        if (rng.nextInt (3) == 0)
            events.push_back ({ t + 0.01 + 0.03 * rng.nextDouble(), parameter, rng.nextFloat() });
        if (t >= nextBypass)
        {
            bypassed = ! bypassed;
            events.push_back ({ t, -1, bypassed ? 1.0f : 0.0f });
            nextBypass = t + (bypassed ? 1.0 : 4.0) + 3.0 * rng.nextDouble();
        }
    }
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.time < b.time; });
    return events;
}

struct Render
{
    std::uint64_t digest = 0;
    std::vector<std::uint32_t> checkpoints;   // bit patterns of samples spread over the render
};

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

[[maybe_unused]] Render render (double rate, int blockSize)
{
    StderrCapture quiet;
    Processor processor;
    processor.prepareToPlay (rate, blockSize);
    auto& parameters = processor.getParameters();
    const auto events = makeEvents();
    auto signal = makeSignal (rate);
    const auto length = signal.getNumSamples();

    juce::MidiBuffer midi;
    bool bypassed = false;
    size_t next = 0;
    for (int start = 0; start < length; start += blockSize)
    {
        const auto numSamples = std::min (blockSize, length - start);
        // Changes take effect at the start of the block they fall in, as a host's would.
        for (; next < events.size() && events[next].time * rate < start + numSamples; ++next)
        {
            if (events[next].parameter < 0)
                bypassed = events[next].normalised > 0.5f;
            else
                parameters[events[next].parameter]->setValueNotifyingHost (events[next].normalised);
        }
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, numSamples);
        bypassed ? processor.processBlockBypassed (block, midi) : processor.processBlock (block, midi);
    }

    // FNV-1a over every sample's bits, channel by channel.
    Render result;
    result.digest = 1469598103934665603ull;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            auto bits = bitsOf (signal.getSample (ch, i));
            for (int byte = 0; byte < 4; ++byte, bits >>= 8)
                result.digest = (result.digest ^ (bits & 0xffu)) * 1099511628211ull;
        }
    for (int k = 0; k < checkpointsPerRender; ++k)
    {
        const auto index = static_cast<int> ((static_cast<long long> (k) * 7919 + 13) % length);
        result.checkpoints.push_back (bitsOf (signal.getSample (k % 2, index)));
    }
    return result;
}

[[maybe_unused]] std::string keyOf (double rate, int blockSize) { return std::to_string (static_cast<int> (rate)) + "/" + std::to_string (blockSize); }

[[maybe_unused]] std::map<std::string, Render> readFile (const char* path)
{
    std::map<std::string, Render> renders;
    std::ifstream in (path);
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string key, digest;
        fields >> key >> digest;
        Render& r = renders[key];
        r.digest = std::stoull (digest, nullptr, 16);
        std::string sample;
        while (fields >> sample)
            r.checkpoints.push_back (static_cast<std::uint32_t> (std::stoul (sample, nullptr, 16)));
    }
    return renders;
}

[[maybe_unused]] std::string hex (std::uint64_t value, int digits)
{
    std::ostringstream s;
    s << std::hex << std::setw (digits) << std::setfill ('0') << value;
    return s.str();
}

const std::pair<double, int> renders[] = { { 44100.0, 64 }, { 44100.0, 4096 }, { 48000.0, 64 },
                                           { 48000.0, 4096 }, { 96000.0, 64 }, { 96000.0, 4096 } };
}

TEST (GoldenRender, OutputIsTheSameToTheBit)
{
#if ! TALVO_GOLDEN_RENDER_COMPARED
    GTEST_SKIP() << "the frozen render is compared in optimised builds without sanitizers only";
#else
    if (! KernelChoice::processorRunsAvx2())
        GTEST_SKIP() << "the frozen render was made with AVX2, which this machine does not run";

    if (std::getenv ("TALVO_WRITE_GOLDEN_RENDER") != nullptr)
    {
        std::ofstream out (TALVO_GOLDEN_RENDER_FILE);
        out << "# The processor's frozen output (tests/plugin/GoldenRenderTest.cpp): per render, rate/block,\n"
               "# the FNV-1a digest of every sample, then the bits of "
            << checkpointsPerRender << " samples spread over it.\n";
        for (const auto& [rate, blockSize] : renders)
        {
            const auto r = render (rate, blockSize);
            out << keyOf (rate, blockSize) << " " << hex (r.digest, 16);
            for (auto bits : r.checkpoints)
                out << " " << hex (bits, 8);
            out << "\n";
        }
        GTEST_SKIP() << "wrote " << TALVO_GOLDEN_RENDER_FILE;
    }

    const auto expected = readFile (TALVO_GOLDEN_RENDER_FILE);
    ASSERT_EQ (expected.size(), std::size (renders)) << "no frozen render in " << TALVO_GOLDEN_RENDER_FILE;
    for (const auto& [rate, blockSize] : renders)
    {
        SCOPED_TRACE (keyOf (rate, blockSize));
        const auto& frozen = expected.at (keyOf (rate, blockSize));
        const auto actual = render (rate, blockSize);
        ASSERT_EQ (actual.checkpoints.size(), frozen.checkpoints.size());
        for (size_t k = 0; k < frozen.checkpoints.size(); ++k)
            ASSERT_EQ (hex (actual.checkpoints[k], 8), hex (frozen.checkpoints[k], 8)) << "checkpoint " << k;
        EXPECT_EQ (hex (actual.digest, 16), hex (frozen.digest, 16)) << "the output changed between the checkpoints";
    }
#endif
}
