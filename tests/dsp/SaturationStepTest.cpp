#include "dsp/SaturationStep.h"

#include "dsp/AudioUtils.h"
#include "support/AllocationCounter.h"
#include "support/JuceOversamplingOnGrid.h"
#include "support/ReferenceMath.h"
#include "support/ScopedEnvironment.h"
#include "support/Designs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
// Make-up gain minus one: 10^(2.8/20) - 1, about 0.38.
const double makeUp = std::pow (10.0, 2.8 / 20.0) - 1.0;

// The shaper's closed form, in double precision.
// The plug-in's shaper (the widest instruction set here) on one sample.
float shape (float x, float amount)
{
    static const Waveshaper shaper (SaturationStep::shaperConstants());
    shaper.shapeAtRest (&x, 1, amount);
    return x;
}

double referenceShape (double x, double a)
{
    return (1.0 - a) * x
           + a * (1.0 + makeUp * a) * (1.12 * std::tanh ((1.0 + a) * x) / (1.0 + 0.4 * a) - 0.2 * a * x * std::abs (x));
}

// Its slope at 0: the gain a very small signal sees.
double smallSignalGain (double a)
{
    return (1.0 - a) + a * (1.0 + makeUp * a) * 1.12 * (1.0 + a) / (1.0 + 0.4 * a);
}

// Tone shelves at amount a, from the cookbook.
std::vector<ref::Biquad> referenceTone (double fs, double a)
{
    return { ref::lowShelf (fs, 70.0, 0.707, ref::gainToDb ((0.73 - 1.0) * a + 1.0)),
             ref::highShelf (fs, 11500.0, 0.67, ref::gainToDb ((0.66 - 1.0) * a + 1.0)) };
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

struct Harness
{
    std::atomic<float> colour { 0.0f };
    std::atomic<float> analog { 0.0f };
    std::vector<int> reported;
    SaturationStep step { &colour, &analog, [this] (int latency) { reported.push_back (latency); } };

    Harness (float colourValue, float analogValue) : colour (colourValue), analog (analogValue) {}

    void prepare (double rate, int block, int channels)
    {
        step.prepare ({ rate, static_cast<juce::uint32> (block), static_cast<juce::uint32> (channels) });
    }

    // Runs `input` (one channel, copied to every channel) through the step in blocks and
    // returns channel 0 of the output.
    std::vector<float> run (const std::vector<float>& input, int block, int channels)
    {
        std::vector<float> output (input.size());
        juce::AudioBuffer<float> buffer (channels, block);
        for (size_t start = 0; start < input.size(); start += size_t (block))
        {
            const int n = int (std::min (input.size() - start, size_t (block)));
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                std::copy_n (input.data() + start, n, buffer.getWritePointer (ch));
            step.process (buffer);
            std::copy_n (buffer.getReadPointer (0), n, output.data() + start);
        }
        return output;
    }
};

std::vector<float> sine (double frequency, double fs, double amplitude, int length)
{
    std::vector<float> x (size_t (length), 0.0f);
    for (int i = 0; i < length; ++i)
        x[size_t (i)] = float (amplitude * std::sin (2 * ref::pi * frequency * i / fs));
    return x;
}

// Gain in dB and phase delay in samples of `output` against `input` at `frequency`, measured
// over [start, end).
struct ToneTransfer
{
    double gainDb, delaySamples;
};

ToneTransfer transfer (const std::vector<float>& input, const std::vector<float>& output, double frequency,
                       double fs, int start, int end)
{
    const auto in = ref::toneComponent (input.data(), start, end, frequency, fs);
    const auto out = ref::toneComponent (output.data(), start, end, frequency, fs);
    auto phase = std::arg (in) - std::arg (out);
    phase = std::remainder (phase, 2 * ref::pi);
    return { ref::gainToDb (std::abs (out) / std::abs (in)), phase / (2 * ref::pi * frequency / fs) };
}
}

//==============================================================================
TEST (SaturationShaper, FullAmountIsTheScaledTanhMinusSquareCurve)
{
    for (double x = -3.0; x <= 3.0; x += 0.01)
    {
        const double expected = (1.0 + makeUp) * (0.8 * std::tanh (2.0 * x) - 0.2 * x * std::abs (x));
        ASSERT_NEAR (shape (float (x), 1.0f), expected, 2e-6) << "x = " << x;
    }

    EXPECT_NEAR (shape (1.0e-4f, 1.0f) / 1.0e-4f, 2.21, 0.005);
    EXPECT_NEAR (shape (1.0f, 1.0f), 0.789, 0.0005);

    float peak = 0.0f, peakAt = 0.0f;
    for (float x = 0.0f; x < 2.0f; x += 0.001f)
        if (const auto y = shape (x, 1.0f); y > peak)
        {
            peak = y;
            peakAt = x;
        }
    EXPECT_NEAR (peak, 0.844, 0.0005);
    EXPECT_NEAR (peakAt, 0.74, 0.01);

    // Falls back through zero just below x = 2 and keeps falling.
    EXPECT_GT (shape (1.99f, 1.0f), 0.0f);
    EXPECT_LT (shape (2.01f, 1.0f), 0.0f);
    EXPECT_LT (shape (3.0f, 1.0f), shape (2.5f, 1.0f));
}

TEST (SaturationShaper, MatchesTheClosedFormAtEveryAmount)
{
    for (double a : { 0.05, 0.25, 0.5, 0.75, 0.9 })
        for (double x = -2.5; x <= 2.5; x += 0.01)
            ASSERT_NEAR (shape (float (x), float (a)), referenceShape (x, a), 2e-6)
                << "x = " << x << ", a = " << a;

    EXPECT_NEAR (shape (1.0f, 0.5f), 0.943, 0.0005);
    EXPECT_NEAR (shape (1.0e-4f, 0.5f) / 1.0e-4f, 1.33, 0.005);
}

TEST (SaturationShaper, IsOddAndTheIdentityAtZeroAmount)
{
    for (float a : { 0.0f, 0.1f, 0.5f, 1.0f })
        for (float x = 0.0f; x <= 4.0f; x += 0.013f)
            ASSERT_EQ (shape (-x, a), -shape (x, a)) << "x = " << x << ", a = " << a;

    for (float x = -4.0f; x <= 4.0f; x += 0.013f)
        ASSERT_EQ (shape (x, 0.0f), x);
}

//==============================================================================
class SaturationLatency : public ::testing::TestWithParam<double> {};

TEST_P (SaturationLatency, ReportedLatencyIsTheMeasuredDelayAndTheResponseIsFlat)
{
    const double fs = GetParam();
    Harness h (100.0f, 0.0f);   // colour up, switch off: a = 0
    h.prepare (fs, 512, 2);
    ASSERT_EQ (h.reported.size(), 1u);
    const int latency = h.reported.front();
    EXPECT_GT (latency, 0);

    const int length = int (fs);   // one second; analysed over the second half
    for (double f : { 100.0, 1000.0, 5000.0, 10000.0, 16000.0 })
    {
        h.step.reset();
        const auto input = sine (f, fs, 0.5, length);
        const auto output = h.run (input, 512, 2);
        const auto t = transfer (input, output, f, fs, length / 2, length);
        EXPECT_NEAR (t.gainDb, 0.0, 0.001) << f << " Hz at " << fs;
        if (f == 100.0)
        {
            EXPECT_NEAR (t.delaySamples, latency, 0.01) << "at " << fs;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, SaturationLatency, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string (int (info.param)); });

TEST (SaturationStep, LatencyIsReportedAtEveryPrepareWhateverTheParameters)
{
    struct Case
    {
        float colour, analog;
    };
    std::vector<int> all;
    for (const auto c : { Case { 0, 0 }, Case { 100, 1 }, Case { 37, 1 }, Case { 100, notANumber }, Case { 100, 0 } })
    {
        Harness h (c.colour, c.analog);
        h.prepare (48000.0, 512, 2);
        h.prepare (44100.0, 256, 1);   // again, at another rate, size and width
        h.prepare (96000.0, 1024, 2);
        ASSERT_EQ (h.reported.size(), 3u);
        all.insert (all.end(), h.reported.begin(), h.reported.end());
    }
    for (auto latency : all)
        EXPECT_EQ (latency, all.front());

    // A step without a callback prepares all the same.
    std::atomic<float> colour { 100.0f }, analog { 1.0f };
    SaturationStep silentStep (&colour, &analog, {});
    silentStep.prepare ({ 48000.0, 512, 2 });
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    silentStep.process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

//==============================================================================
TEST (SaturationStep, ZeroAmountIsOnlyTheOversamplingFilters)
{
    struct Case
    {
        const char* name;
        float colour, analog;
    };
    const Case cases[] = { { "switch off, colour 100", 100.0f, 0.0f },
                           { "switch on, colour 0", 0.0f, 1.0f },
                           { "switch just below on", 100.0f, 0.49f },
                           { "switch not a number", 100.0f, notANumber } };

    // A stereo signal with different content per channel and blocks of varying size.
    const int blockSizes[] = { 512, 100, 512, 1, 333, 512, 64 };
    juce::Random rng (11);

    for (const auto& c : cases)
    {
        // Held to the baseline, whose oversampler computes as Oversampling does, to the bit (the
        // fused one is held to it in PolyphaseOversamplerTest).
        std::optional<ScopedEnvironment> baseline;
        baseline.emplace ("TALVO_INSTRUCTION_SET", "baseline");
        Harness h (c.colour, c.analog);
        baseline.reset();
        h.prepare (48000.0, 512, 2);

        JuceOversamplingOnGrid reference (2, 512);

        for (int round = 0; round < 4; ++round)
            for (int n : blockSizes)
            {
                juce::AudioBuffer<float> buffer (2, n);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, (rng.nextFloat() * 2.0f - 1.0f) * (ch == 0 ? 1.5f : 0.3f));
                juce::AudioBuffer<float> expected (buffer);

                h.step.process (buffer);
                juce::dsp::AudioBlock<float> block (expected);
                reference.processSamplesUp (block);
                reference.processSamplesDown (block);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i))
                            << c.name << ", channel " << ch << ", sample " << i;
            }
    }
}

//==============================================================================
// A sine shaped at a steady amount: the fundamental and the odd harmonics follow from the
// closed-form shaper (Fourier series computed here in double) and the cookbook tone shelves;
// even harmonics and DC are absent.
TEST (SaturationStep, SteadyAmountGivesOddHarmonicsOfTheClosedFormShaper)
{
    const double fs = 48000.0, f0 = 1000.0, amplitude = 0.5;
    const int length = 48000;

    for (double a : { 1.0, 0.5 })
    {
        Harness h (float (100.0 * a), 1.0f);
        h.prepare (fs, 512, 2);
        const auto output = h.run (sine (f0, fs, amplitude, length), 512, 2);
        const int start = length / 2;   // 500 whole periods from here to the end

        const auto fundamental = std::abs (ref::toneComponent (output.data(), start, length, f0, fs));
        const auto tone = referenceTone (fs, a);

        for (int k = 1; k <= 7; k += 2)
        {
            // Sine coefficient of shape(A sin t) at harmonic k.
            double coefficient = 0.0;
            const int steps = 1 << 14;
            for (int i = 0; i < steps; ++i)
            {
                const double t = 2 * ref::pi * (i + 0.5) / steps;
                coefficient += referenceShape (amplitude * std::sin (t), a) * std::sin (k * t);
            }
            coefficient *= 2.0 / steps;

            const double expectedDb = ref::gainToDb (std::abs (coefficient)) + ref::cascadeDb (tone, k * f0, fs);
            const double measuredDb = ref::gainToDb (std::abs (ref::toneComponent (output.data(), start, length, k * f0, fs)));
            EXPECT_NEAR (measuredDb, expectedDb, k == 1 ? 0.01 : 0.05) << "harmonic " << k << ", a = " << a;
        }

        for (int k = 2; k <= 8; k += 2)
        {
            const auto even = std::abs (ref::toneComponent (output.data(), start, length, k * f0, fs));
            EXPECT_LT (ref::gainToDb (even / fundamental), -110.0) << "harmonic " << k << ", a = " << a;
        }

        // Odd shaping adds no DC; what remains is the rounding of the single-precision 70 Hz
        // shelf, whose poles sit close to z = 1 (about -90 dB here).
        double mean = 0.0;
        for (int i = start; i < length; ++i)
            mean += output[size_t (i)];
        mean /= (length - start);
        EXPECT_LT (ref::gainToDb (std::abs (mean) / fundamental), -80.0) << "a = " << a;
    }
}

//==============================================================================
// A small signal, where the shaper is linear: the step's gain is the shaper's slope times the
// two cookbook shelves. Prepared again at each rate, the shelves follow the new rate.
TEST (SaturationStep, ToneShelvesAtFullAmountMatchTheCookbook)
{
    Harness h (100.0f, 1.0f);

    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        h.prepare (fs, 480, 2);
        const int length = int (1.5 * fs);
        const double slopeDb = ref::gainToDb (smallSignalGain (1.0));
        const auto tone = referenceTone (fs, 1.0);

        for (double f : { 10.0, 40.0, 70.0, 300.0, 1000.0, 5000.0, 11500.0, 15000.0 })
        {
            h.step.reset();
            const auto input = sine (f, fs, 1.0e-4, length);
            const auto output = h.run (input, 480, 2);
            const auto measured = transfer (input, output, f, fs, int (0.5 * fs), length).gainDb - slopeDb;
            // Below 100 Hz the single-precision low shelf (corner under 0.1 % of the rate at
            // 96 kHz) sits a few hundredths of a dB off the exact design.
            EXPECT_NEAR (measured, ref::cascadeDb (tone, f, fs), f <= 100.0 ? 0.08 : 0.02) << f << " Hz at " << fs;

            // The shelves' far ends: -2.7 dB below 70 Hz, -3.6 dB above 11.5 kHz.
            if (f == 10.0)
            {
                EXPECT_NEAR (measured, ref::gainToDb (0.73), 0.1);
            }
        }
        if (fs == 96000.0)
        {
            h.step.reset();
            const auto input = sine (30000.0, fs, 1.0e-4, length);
            const auto output = h.run (input, 480, 2);
            const auto measured = transfer (input, output, 30000.0, fs, int (0.5 * fs), length).gainDb - slopeDb;
            EXPECT_NEAR (measured, ref::gainToDb (0.66), 0.15);
        }
    }
}

//==============================================================================
// Switching the analogue mode off at colour 100 and on again. The expected output is built
// from the library's oversampler, the shaper checked above, amounts from a linear smoother of
// 8820 steps (50 ms at 4 x 44100 Hz) advanced once per oversampled sample, and tone shelves
// that follow the same glide at the host rate (2205 samples), redesigned every 32 samples from
// the glide's start, from the amount at the end of those 32 samples, and run while the amount
// glides or rests above 0.
TEST (SaturationStep, SwitchingRampsTheAmountOverFiftyMillisecondsOfOversampledSamples)
{
    const double fs = 44100.0;
    const int block = 441;   // 1764 oversampled samples: a full ramp ends with the fifth block

    Harness h (100.0f, 1.0f);
    h.prepare (fs, block, 1);

    juce::dsp::Oversampling<float> oversampler (1, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true);
    oversampler.setUsingIntegerLatency (true);
    oversampler.initProcessing (size_t (block));
    juce::SmoothedValue<float> amount;
    amount.reset (8820);
    amount.setCurrentAndTargetValue (1.0f);
    BiquadSet low, high;
    low.prepare ({ fs, juce::uint32 (block), 1 });
    high.prepare ({ fs, juce::uint32 (block), 1 });
    const auto designTone = [&] (float a)
    {
        low.setCoefficients (designs::lowShelf (fs, 70.0, 0.707, (0.73 - 1.0) * a + 1.0));
        high.setCoefficients (designs::highShelf (fs, 11500.0, 0.67, (0.66 - 1.0) * a + 1.0));
    };
    designTone (1.0f);

    long long position = 0;
    struct Phase
    {
        float analog;
        int blocks;
        std::vector<float> endAmounts;   // the straight line of the ramp at each block's end
    };
    const Phase phases[] = { { 1.0f, 6, { 1, 1, 1, 1, 1, 1 } },
                             { 0.0f, 7, { 0.8f, 0.6f, 0.4f, 0.2f, 0, 0, 0 } },
                             { 1.0f, 7, { 0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 1 } } };
    constexpr int toneGlideLength = 2205;
    float toneStart = 1.0f, toneTarget = 1.0f;
    int tonePosition = toneGlideLength;

    for (const auto& phase : phases)
    {
        h.analog = phase.analog;
        if (phase.analog != amount.getTargetValue())
        {
            toneStart = amount.getCurrentValue();
            toneTarget = phase.analog;
            tonePosition = 0;
        }
        amount.setTargetValue (phase.analog);

        for (int b = 0; b < phase.blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (1, block);
            for (int i = 0; i < block; ++i)
            {
                const double t = double (position + i) / fs;
                buffer.setSample (0, i, float (0.6 * std::sin (2 * ref::pi * 45.0 * t) + 0.3 * std::sin (2 * ref::pi * 1300.0 * t)));
            }
            position += block;
            juce::AudioBuffer<float> expected (buffer);
            h.step.process (buffer);

            juce::dsp::AudioBlock<float> view (expected);
            auto up = oversampler.processSamplesUp (view);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                if (const auto a = amount.getNextValue(); a > 0.0f)
                    up.getChannelPointer (0)[i] = shape (up.getChannelPointer (0)[i], a);
            oversampler.processSamplesDown (view);

            const auto endAmount = amount.getCurrentValue();
            ASSERT_NEAR (endAmount, phase.endAmounts[size_t (b)], 1e-3) << "block " << b;
            const auto runTone = [&] (int from, int length)
            {
                auto part = view.getSubBlock (size_t (from), size_t (length));
                low.process (part);
                high.process (part);
            };
            int done = 0;
            while (done < block && tonePosition < toneGlideLength)
            {
                const int cellEnd = (tonePosition / 32 + 1) * 32;
                if (tonePosition % 32 == 0)
                    designTone (cellEnd >= toneGlideLength
                                    ? toneTarget
                                    : toneStart + (toneTarget - toneStart) * float (cellEnd) / float (toneGlideLength));
                const int length = std::min ({ block - done, 32 - tonePosition % 32, toneGlideLength - tonePosition });
                runTone (done, length);
                done += length;
                tonePosition += length;
            }
            if (done < block && toneTarget > 0.0f)
                runTone (done, block - done);

            for (int i = 0; i < block; ++i)
                ASSERT_NEAR (buffer.getSample (0, i), expected.getSample (0, i), 1e-5)
                    << "analog " << phase.analog << ", block " << b << ", sample " << i;
        }
    }
}

//==============================================================================
TEST (SaturationStep, ResetClearsTheFilterMemory)
{
    Harness h (100.0f, 1.0f);
    h.prepare (48000.0, 512, 2);
    h.run (sine (60.0, 48000.0, 0.8, 4096), 512, 2);

    const std::vector<float> silence (2048, 0.0f);
    const auto ringing = h.run (silence, 512, 2);
    float ringingPeak = 0.0f;
    for (auto y : ringing)
        ringingPeak = std::max (ringingPeak, std::abs (y));
    EXPECT_GT (ringingPeak, 1e-3f);

    h.run (sine (60.0, 48000.0, 0.8, 4096), 512, 2);
    h.step.reset();
    const auto afterReset = h.run (silence, 512, 2);
    for (auto y : afterReset)
        ASSERT_EQ (y, 0.0f);
}

TEST (SaturationStep, ProcessDoesNotAllocate)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in this build";

    Harness h (100.0f, 0.0f);
    h.prepare (48000.0, 512, 2);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> shorter (2, 100);

    AllocationCounter counter;
    for (int i = 0; i < 40; ++i)
    {
        // At rest at 0, gliding up, at rest at 1, gliding down, and changes in mid-ramp.
        if (i == 2 || i == 20 || i == 27)
            h.analog = 1.0f;
        if (i == 14 || i == 24 || i == 30)
            h.analog = 0.0f;
        ref::fillSine (buffer, 440.0, 48000.0, 0.7, i * 512);
        h.step.process (buffer);
        ref::fillSine (shorter, 440.0, 48000.0, 0.7);
        h.step.process (shorter);
    }
    h.step.reset();
    h.step.process (buffer);
    EXPECT_EQ (counter.count(), 0u);
}
