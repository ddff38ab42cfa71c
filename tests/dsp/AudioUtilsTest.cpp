#include "dsp/AudioUtils.h"
#include "support/ReferenceMath.h"

#include <gtest/gtest.h>

namespace
{
ref::Biquad toRef (const AudioUtils::Biquad& b) { return { b[0], b[1], b[2], b[3], b[4], b[5] }; }

struct DesignCase
{
    const char* name;
    AudioUtils::Biquad (*design) (double, float, float, float);
    ref::Biquad (*reference) (double, double, double, double);
    double sampleRate, frequency, q, gainDb;
};

class DesignResponse : public ::testing::TestWithParam<DesignCase> {};
}

TEST_P (DesignResponse, MatchesCookbookMagnitudeAcrossTheSpectrum)
{
    const auto& c = GetParam();
    const auto ours = toRef (c.design (c.sampleRate, float (c.frequency), float (c.q),
                                       AudioUtils::decibelsToGain (float (c.gainDb))));
    const auto theirs = c.reference (c.sampleRate, c.frequency, c.q, c.gainDb);

    for (double f : { 20.0, 50.0, 80.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 12000.0, 18000.0 })
    {
        if (f >= c.sampleRate / 2)
            continue;
        // Single-precision coefficients of a corner far below the sample rate (cos w close
        // to 1) are a few hundredths of a dB off the exact design; elsewhere far less.
        const double tolerance = c.frequency / c.sampleRate < 0.01 ? 0.05 : 0.005;
        EXPECT_NEAR (ours.magnitudeDb (f, c.sampleRate), theirs.magnitudeDb (f, c.sampleRate), tolerance)
            << c.name << " at " << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Designs, DesignResponse,
    ::testing::Values (
        DesignCase { "low shelf +3.7 dB Q2.2 80 Hz", AudioUtils::makeLowShelf, ref::lowShelf, 48000, 80, 2.2, 3.7 },
        DesignCase { "low shelf -6 dB Q1 80 Hz @44.1k", AudioUtils::makeLowShelf, ref::lowShelf, 44100, 80, 1.0, -6 },
        DesignCase { "high shelf +6 dB Q1 12 kHz", AudioUtils::makeHighShelf, ref::highShelf, 48000, 12000, 1.0, 6 },
        DesignCase { "high shelf -4 dB Q0.4 650 Hz @96k", AudioUtils::makeHighShelf, ref::highShelf, 96000, 650, 0.4, -4 },
        DesignCase { "peak +6 dB Q0.85 500 Hz", AudioUtils::makePeak, ref::peak, 48000, 500, 0.85, 6 },
        DesignCase { "peak -3 dB Q1.8 100 Hz", AudioUtils::makePeak, ref::peak, 44100, 100, 1.8, -3 },
        DesignCase { "peak -2 dB Q1.7 8.5 kHz", AudioUtils::makePeak, ref::peak, 48000, 8500, 1.7, -2 }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (AudioUtils, DesignsHitTheirDefiningGains)
{
    const double fs = 48000;
    // A shelf reaches half its gain (in dB) at its corner, a peak its full gain at its centre.
    EXPECT_NEAR (toRef (AudioUtils::makeLowShelf (fs, 80.0f, 1.0f, AudioUtils::decibelsToGain (-6.0f))).magnitudeDb (80, fs), -3.0, 0.01);
    EXPECT_NEAR (toRef (AudioUtils::makeHighShelf (fs, 12000.0f, 1.0f, AudioUtils::decibelsToGain (6.0f))).magnitudeDb (12000, fs), 3.0, 0.01);
    EXPECT_NEAR (toRef (AudioUtils::makePeak (fs, 2000.0f, 1.0f, AudioUtils::decibelsToGain (4.0f))).magnitudeDb (2000, fs), 4.0, 0.01);
    EXPECT_NEAR (toRef (AudioUtils::makeLowShelf (fs, 80.0f, 1.0f, AudioUtils::decibelsToGain (-6.0f))).magnitudeDb (10, fs), -6.0, 0.05);
}

TEST (AudioUtils, UnityGainDesignsAreExactPassThroughs)
{
    for (auto design : { AudioUtils::makeLowShelf, AudioUtils::makeHighShelf, AudioUtils::makePeak })
    {
        AudioUtils::FilterSet set;
        set.prepare ({ 48000.0, 64, 1 });
        AudioUtils::assignCoefficients (set, design (48000.0, 650.0f, 0.7f, 1.0f));

        juce::AudioBuffer<float> buffer (1, 64);
        juce::Random rng (7);
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, rng.nextFloat() * 2.0f - 1.0f);
        juce::AudioBuffer<float> original (buffer);

        juce::dsp::AudioBlock<float> block (buffer);
        set.process (juce::dsp::ProcessContextReplacing<float> (block));
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i)) << "sample " << i;
    }
}

TEST (AudioUtils, DecibelConversionAndItsFloors)
{
    EXPECT_FLOAT_EQ (AudioUtils::decibelsToGain (0.0f), 1.0f);
    EXPECT_NEAR (AudioUtils::decibelsToGain (10.0f), 3.16227766, 1e-5);
    EXPECT_NEAR (AudioUtils::decibelsToGain (-6.0f), 0.501187, 1e-6);
    EXPECT_NEAR (AudioUtils::decibelsToGain (-99.9f), 1.0116e-5, 1e-8);
    EXPECT_EQ (AudioUtils::decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (AudioUtils::decibelsToGain (-140.0f), 0.0f);
    EXPECT_EQ (AudioUtils::defaultMinusInfinitydB, -100.0f);

    // A gain of zero reaches the designs as 1e-15 (A = sqrt(1e-15), about 3.2e-8), not zero,
    // so the filter stays finite: a peak at that gain is a deep but finite notch.
    const auto notch = AudioUtils::makePeak (48000.0, 1000.0f, 1.0f, AudioUtils::decibelsToGain (-120.0f));
    for (auto v : notch)
        EXPECT_TRUE (std::isfinite (v));
    const double A = std::sqrt (1e-15);
    const double w = 2 * ref::pi * 1000 / 48000, alpha = std::sin (w) / 2;
    EXPECT_NEAR (notch[0], 1 + alpha * A, 1e-6);
    EXPECT_NEAR (notch[3], 1 + alpha / A, std::abs (1 + alpha / A) * 1e-5);
}

TEST (AudioUtils, FrequencyIsFlooredAtTwoHertz)
{
    const auto atZero = AudioUtils::makeLowShelf (48000.0, 0.0f, 1.0f, 2.0f);
    const auto atTwo = AudioUtils::makeLowShelf (48000.0, 2.0f, 1.0f, 2.0f);
    EXPECT_EQ (atZero, atTwo);
}

TEST (AudioUtils, AssigningCoefficientsKeepsTheSharedObjectAndFilterState)
{
    AudioUtils::FilterSet set;
    set.prepare ({ 48000.0, 16, 2 });
    const auto* before = set.state.get();

    AudioUtils::assignCoefficients (set, AudioUtils::makePeak (48000.0, 500.0f, 1.0f, 2.0f));
    EXPECT_EQ (set.state.get(), before);

    const auto expected = AudioUtils::makePeak (48000.0, 500.0f, 1.0f, 2.0f);
    const auto* raw = set.state->getRawCoefficients();
    EXPECT_FLOAT_EQ (raw[0], expected[0] / expected[3]);
    EXPECT_FLOAT_EQ (raw[3], expected[4] / expected[3]);
}
