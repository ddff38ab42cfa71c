#include "dsp/AudioUtils.h"
#include "support/ReferenceMath.h"
#include "support/Designs.h"

#include <gtest/gtest.h>

namespace
{
ref::Biquad toRef (const BiquadSet::Coefficients& b) { return { b[0], b[1], b[2], b[3], b[4], b[5] }; }

struct DesignCase
{
    const char* name;
    BiquadSet::Coefficients (*design) (double, double, double, double);
    ref::Biquad (*reference) (double, double, double, double);
    double sampleRate, frequency, q, gainDb;
};

class DesignResponse : public ::testing::TestWithParam<DesignCase> {};
}

TEST_P (DesignResponse, MatchesCookbookMagnitudeAcrossTheSpectrum)
{
    const auto& c = GetParam();
    const auto ours = toRef (c.design (c.sampleRate, c.frequency, c.q, AudioUtils::decibelsToDesignGain (c.gainDb)));
    const auto theirs = c.reference (c.sampleRate, c.frequency, c.q, c.gainDb);

    for (double f : { 20.0, 50.0, 80.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 12000.0, 18000.0 })
    {
        if (f >= c.sampleRate / 2)
            continue;
        // Designed in double precision: the same as the reference up to rounding, even for a
        // corner far below the sample rate (cos w close to 1).
        EXPECT_NEAR (ours.magnitudeDb (f, c.sampleRate), theirs.magnitudeDb (f, c.sampleRate), 1e-9)
            << c.name << " at " << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Designs, DesignResponse,
    ::testing::Values (
        DesignCase { "low shelf +3.7 dB Q2.2 80 Hz", designs::lowShelf, ref::lowShelf, 48000, 80, 2.2, 3.7 },
        DesignCase { "low shelf -6 dB Q1 80 Hz @44.1k", designs::lowShelf, ref::lowShelf, 44100, 80, 1.0, -6 },
        DesignCase { "high shelf +6 dB Q1 12 kHz", designs::highShelf, ref::highShelf, 48000, 12000, 1.0, 6 },
        DesignCase { "high shelf -4 dB Q0.4 650 Hz @96k", designs::highShelf, ref::highShelf, 96000, 650, 0.4, -4 },
        DesignCase { "peak +6 dB Q0.85 500 Hz", designs::peak, ref::peak, 48000, 500, 0.85, 6 },
        DesignCase { "peak -3 dB Q1.8 100 Hz", designs::peak, ref::peak, 44100, 100, 1.8, -3 },
        DesignCase { "peak -2 dB Q1.7 8.5 kHz", designs::peak, ref::peak, 48000, 8500, 1.7, -2 },
        DesignCase { "low shelf +6 dB Q1 80 Hz @192k", designs::lowShelf, ref::lowShelf, 192000, 80, 1.0, 6 },
        DesignCase { "low shelf -6 dB Q0.707 70 Hz @176.4k", designs::lowShelf, ref::lowShelf, 176400, 70, 0.707, -6 }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (AudioUtils, DesignsHitTheirDefiningGains)
{
    const double fs = 48000;
    // A shelf reaches half its gain (in dB) at its corner, a peak its full gain at its centre.
    EXPECT_NEAR (toRef (designs::lowShelf (fs, 80.0, 1.0, AudioUtils::decibelsToDesignGain (-6.0))).magnitudeDb (80, fs), -3.0, 0.01);
    EXPECT_NEAR (toRef (designs::highShelf (fs, 12000.0, 1.0, AudioUtils::decibelsToDesignGain (6.0))).magnitudeDb (12000, fs), 3.0, 0.01);
    EXPECT_NEAR (toRef (designs::peak (fs, 2000.0, 1.0, AudioUtils::decibelsToDesignGain (4.0))).magnitudeDb (2000, fs), 4.0, 0.01);
    EXPECT_NEAR (toRef (designs::lowShelf (fs, 80.0, 1.0, AudioUtils::decibelsToDesignGain (-6.0))).magnitudeDb (10, fs), -6.0, 0.05);
}

TEST (AudioUtils, UnityGainDesignsAreExactPassThroughs)
{
    for (auto design : { designs::lowShelf, designs::highShelf, designs::peak })
    {
        BiquadSet set;
        set.prepare ({ 48000.0, 64, 1 });
        set.setCoefficients (design (48000.0, 650.0, 0.7, 1.0));

        juce::AudioBuffer<float> buffer (1, 64);
        juce::Random rng (7);
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, rng.nextFloat() * 2.0f - 1.0f);
        juce::AudioBuffer<float> original (buffer);

        juce::dsp::AudioBlock<float> block (buffer);
        set.process (block);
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
    EXPECT_EQ (AudioUtils::decibelsToDesignGain (0.0), 1.0);
    EXPECT_NEAR (AudioUtils::decibelsToDesignGain (-6.0), 0.5011872336272722, 1e-15);
    EXPECT_EQ (AudioUtils::decibelsToDesignGain (-100.0), 0.0);

    // A gain of zero reaches the designs as 1e-15 (A = sqrt(1e-15), about 3.2e-8), not zero,
    // so the filter stays finite: a peak at that gain is a deep but finite notch.
    const auto notch = designs::peak (48000.0, 1000.0, 1.0, AudioUtils::decibelsToDesignGain (-120.0));
    for (auto v : notch)
        EXPECT_TRUE (std::isfinite (v));
    const double A = std::sqrt (1e-15);
    const double w = 2 * ref::pi * 1000 / 48000, alpha = std::sin (w) / 2;
    EXPECT_NEAR (notch[0], 1 + alpha * A, 1e-12);
    EXPECT_NEAR (notch[3], 1 + alpha / A, std::abs (1 + alpha / A) * 1e-12);
}

TEST (AudioUtils, FrequencyIsFlooredAtTwoHertz)
{
    const auto atZero = designs::lowShelf (48000.0, 0.0, 1.0, 2.0);
    const auto atTwo = designs::lowShelf (48000.0, 2.0, 1.0, 2.0);
    EXPECT_EQ (atZero, atTwo);
}

TEST (AudioUtils, SetsFilterInDoublePrecisionAndKeepTheirStateAcrossNewCoefficients)
{
    // Each channel runs the difference equation of the normalised design with double state: a
    // double-precision model of the same section gives the same output up to the final rounding
    // to float, also across a change of coefficients in mid-stream.
    BiquadSet set;
    set.prepare ({ 192000.0, 64, 2 });
    const auto first = designs::lowShelf (192000.0, 80.0, 2.2, AudioUtils::decibelsToDesignGain (3.7));
    const auto second = designs::lowShelf (192000.0, 80.0, 1.0, AudioUtils::decibelsToDesignGain (-6.0));

    juce::AudioBuffer<float> buffer (2, 64);
    juce::Random rng (3);
    double s1[2] = {}, s2[2] = {};
    for (int block = 0; block < 40; ++block)
    {
        const auto& design = block < 20 ? first : second;
        set.setCoefficients (design);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, rng.nextFloat() - 0.5f);
        juce::AudioBuffer<float> input (buffer);
        juce::dsp::AudioBlock<float> view (buffer);
        set.process (view);

        const double b0 = design[0] / design[3], b1 = design[1] / design[3], b2 = design[2] / design[3];
        const double a1 = design[4] / design[3], a2 = design[5] / design[3];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
            {
                const double x = input.getSample (ch, i);
                const double y = b0 * x + s1[ch];
                s1[ch] = b1 * x - a1 * y + s2[ch];
                s2[ch] = b2 * x - a2 * y;
                ASSERT_EQ (buffer.getSample (ch, i), float (y)) << "block " << block << " channel " << ch;
            }
    }
}

// The ways a gliding step designs its filters faster must give the designs of the plain
// functions to the bit: the shelf pair worked out side by side, two sets normalised together,
// and peaks designed straight into their sets.
TEST (AudioUtils, FasterDesignsGiveThePlainDesignsToTheBit)
{
    const auto low = AudioUtils::designAngle (44100.0, 70.0), high = AudioUtils::designAngle (44100.0, 11500.0);
    for (const double lowGain : { 1.0e-20, 0.25, 0.73, 1.0, 1.9953, 4.0 })
    {
        for (const double highGain : { 0.0, 0.5, 0.66, 1.0, 3.98 })
        {
            SCOPED_TRACE (testing::Message() << "gains " << lowGain << " and " << highGain);
            const auto [lowShelf, highShelf] = AudioUtils::makeShelfPairAt (low, 0.707, lowGain, high, 0.67, highGain);
            EXPECT_EQ (lowShelf, AudioUtils::makeLowShelfAt (low, 0.707, lowGain));
            EXPECT_EQ (highShelf, AudioUtils::makeHighShelfAt (high, 0.67, highGain));

            const auto peak = AudioUtils::makePeak (AudioUtils::peakShape (high, 1.7), highGain);

            BiquadSet together[2], alone[2];
            BiquadSet::setCoefficients (together[0], lowShelf, together[1], peak);
            alone[0].setCoefficients (lowShelf);
            alone[1].setCoefficients (peak);
            EXPECT_EQ (designs::samplesThrough (together[0]), designs::samplesThrough (alone[0]));
            EXPECT_EQ (designs::samplesThrough (together[1]), designs::samplesThrough (alone[1]));

            // Peaks designed straight into their sets, alone and as a bell's trio (the peak
            // boosting by one gain, the companions at the other).
            const auto centre = AudioUtils::peakShape (AudioUtils::designAngle (44100.0, 500.0), 0.9);
            const auto below = AudioUtils::peakShape (low, 0.5), above = AudioUtils::peakShape (high, 2.5);
            BiquadSet direct, trio[3];
            AudioUtils::setPeak (direct, centre, highGain);
            alone[1].setCoefficients (AudioUtils::makePeak (centre, highGain));
            EXPECT_EQ (designs::samplesThrough (direct), designs::samplesThrough (alone[1]));

            AudioUtils::setPeakWithCompanions (trio[0], centre, lowGain, trio[1], below, trio[2], above, highGain);
            const std::array<std::pair<AudioUtils::PeakShape, double>, 3> plain { { { centre, lowGain }, { below, highGain }, { above, highGain } } };
            for (size_t k = 0; k < 3; ++k)
            {
                BiquadSet expected;
                expected.setCoefficients (AudioUtils::makePeak (plain[k].first, plain[k].second));
                EXPECT_EQ (designs::samplesThrough (trio[k]), designs::samplesThrough (expected)) << "peak " << k << " of the trio";
            }
        }
    }
}
