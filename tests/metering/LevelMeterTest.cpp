/*
 * Checks that a LevelMeter, fed a juce::AudioBuffer through read(), leaves in its public level
 * field the highest per-channel RMS rather than an average across channels. The expected values
 * come from a double-precision RMS helper over the same samples. Other tests cover buffers with no
 * channels or samples and buffers whose cleared flag is set, all of which must read 0. A single
 * NaN or infinity on any channel must make the reading non-finite.
 */
#include "metering/LevelMeter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Root-mean-square of a run of samples, in double precision throughout.
double rms (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
    // Dividing by a zero count would give NaN, but every call here passes a positive count.
    return std::sqrt (sum / numSamples);
}

void fillSine (float* samples, int numSamples, double frequency, double sampleRate, double amplitude)
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = static_cast<float> (amplitude * std::sin (2.0 * pi * frequency * i / sampleRate));
}

// Puts a non-zero reading into the meter, so that a later reading of 0 shows it was reset.
void readSomethingLoud (LevelMeter& meter)
{
    // A constant 0.8 on every sample has an RMS of exactly 0.8, so the assertion below can be
    // tight.
    juce::AudioBuffer<float> loud (1, 64);
    for (int i = 0; i < 64; ++i)
        loud.setSample (0, i, 0.8f);
    meter.read (loud);
    // An ASSERT in a void helper ends only the helper, not the calling test.
    ASSERT_NEAR (meter.level, 0.8f, 1e-6f);
}
}

TEST (LevelMeter, StartsAtZero)
{
    LevelMeter meter;
    EXPECT_EQ (meter.level, 0.0f);
}

TEST (LevelMeter, ReadsTheLoudestChannelsRmsNotTheAverage)
{
    // 1 kHz at 48 kHz over 480 samples is exactly ten periods: the full-scale sine's RMS is 1/sqrt(2).
    constexpr int numSamples = 480;
    struct Case { int loudChannel; float otherLevel; };

    // Case three has its other channel at a constant 0.5. The channel RMS values are then 0.707
    // and 0.5, whose average of 0.604 would fail where the maximum passes.
    for (auto c : { Case { 0, 0.0f }, Case { 1, 0.0f }, Case { 1, 0.5f } })
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        fillSine (buffer.getWritePointer (c.loudChannel), numSamples, 1000.0, 48000.0, 1.0);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1 - c.loudChannel), c.otherLevel, numSamples);

        LevelMeter meter;
        meter.read (buffer);

        const double expected = rms (buffer.getReadPointer (c.loudChannel), numSamples);
        // Confirms the test's own premise before judging the meter.
        EXPECT_NEAR (expected, 1.0 / std::sqrt (2.0), 1e-7);
        EXPECT_NEAR (meter.level, expected, 1e-6) << "loud channel " << c.loudChannel;
    }
}

TEST (LevelMeter, MatchesDoublePrecisionRmsOfNoiseOnEveryChannelCount)
{
    // A fixed seed makes the noise, and so the expected value, the same on every run.
    juce::Random random (17);
    for (int channels : { 1, 2, 3, 8 })
    {
        constexpr int numSamples = 1031;
        juce::AudioBuffer<float> buffer (channels, numSamples);
        double expected = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            // Each channel gets its own scale in 0.1..1.0, so the loudest channel differs from the
            // others.
            const float scale = 0.1f + 0.9f * random.nextFloat();
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, scale * (random.nextFloat() * 2.0f - 1.0f));
            expected = std::max (expected, rms (buffer.getReadPointer (ch), numSamples));
        }

        LevelMeter meter;
        meter.read (buffer);
        EXPECT_NEAR (meter.level, expected, 1e-6) << channels << " channels";
    }
}

TEST (LevelMeter, EmptyOrClearedBuffersReadZeroWhateverTheirMemoryHolds)
{
    // Buffers over memory of our own, so the samples stay non-zero whatever the buffer's flags say.
    std::array<std::vector<float>, 2> memory { std::vector<float> (256, 0.5f), std::vector<float> (256, -0.5f) };
    std::array<float*, 2> channels { memory[0].data(), memory[1].data() };

    {
        LevelMeter meter;
        readSomethingLoud (meter);
        // The channel pointers are valid, so only the zero channel count can make the reading 0.
        const juce::AudioBuffer<float> noChannels (channels.data(), 0, 256);
        meter.read (noChannels);
        EXPECT_EQ (meter.level, 0.0f) << "no channels";
    }
    {
        LevelMeter meter;
        readSomethingLoud (meter);
        const juce::AudioBuffer<float> noSamples (channels.data(), 2, 0);
        meter.read (noSamples);
        EXPECT_EQ (meter.level, 0.0f) << "no samples";
    }
    {
        LevelMeter meter;
        readSomethingLoud (meter);
        // Both channels are zeroed by clear(). Channel 0 is then refilled with 0.5, while channel
        // 1 stays at 0.
        juce::AudioBuffer<float> cleared (channels.data(), 2, 256);
        cleared.clear();   // zeroes the memory and sets the flag ...
        std::fill (memory[0].begin(), memory[0].end(), 0.5f);   // ... which stays set behind the buffer's back
        ASSERT_TRUE (cleared.hasBeenCleared());
        ASSERT_EQ (cleared.getReadPointer (0)[100], 0.5f);

        // A reading of 0 here shows the meter goes by hasBeenCleared() and does not read the
        // samples.
        meter.read (cleared);
        EXPECT_EQ (meter.level, 0.0f) << "cleared flag";

        cleared.setNotClear();
        meter.read (cleared);
        // Without the flag, channel 0 reads RMS 0.5 and channel 1 reads 0, so the maximum is 0.5.
        EXPECT_NEAR (meter.level, 0.5f, 1e-6f) << "same memory without the flag";
    }
}

TEST (LevelMeter, ANonFiniteSampleMakesTheReadingNonFinite)
{
    // Whichever channel holds it, and whatever the other channels read.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        for (int badChannel = 0; badChannel < 3; ++badChannel)
        {
            juce::AudioBuffer<float> buffer (3, 64);
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 0; i < 64; ++i)
                    buffer.setSample (ch, i, 0.25f * float (ch + 1));
            // The other channels hold 0.25, 0.5 and 0.75, so a louder finite channel must not mask
            // the bad sample.
            buffer.setSample (badChannel, 10, bad);

            LevelMeter meter;
            meter.read (buffer);
            EXPECT_FALSE (std::isfinite (meter.level)) << bad << " on channel " << badChannel;
        }
}
