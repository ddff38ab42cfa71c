#include "dsp/GainStep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct GainFixture : ::testing::Test
{
    std::atomic<float> gainDb { 0.0f };
    GainStep step { &gainDb };

    void prepare (double rate = 48000.0, int block = 512, int channels = 2)
    {
        step.prepare ({ rate, static_cast<juce::uint32> (block), static_cast<juce::uint32> (channels) });
    }

    static juce::AudioBuffer<float> ones (int channels, int samples)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, samples);
        return b;
    }
};

double gain (double db) { return std::pow (10.0, db / 20.0); }
}

TEST_F (GainFixture, ZeroDecibelsIsBitIdentical)
{
    prepare();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random rng (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, rng.nextFloat() * 2.0f - 1.0f);
    const juce::AudioBuffer<float> original (buffer);

    step.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

TEST_F (GainFixture, FirstBlockAfterPrepareIsAtTheSetGainWithoutRamp)
{
    gainDb = -6.0f;
    prepare();
    auto buffer = ones (2, 512);
    step.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; i += 37)
            EXPECT_NEAR (buffer.getSample (ch, i), gain (-6.0), 1e-6);
}

TEST_F (GainFixture, RampFromZeroToTenDecibelsTakes2400SamplesSampleBySample)
{
    prepare (48000.0, 512, 2);
    gainDb = 10.0f;
    const double target = gain (10.0);
    const double perSample = (target - 1.0) / 2400.0;

    // The factor is a straight line in linear gain, one step per sample from the first sample of
    // the block after the change, reaching the target at sample 2399 (the 2400th step) and
    // staying there: the ramp ends inside the fifth block.
    for (int blockIndex = 0; blockIndex < 6; ++blockIndex)
    {
        auto buffer = ones (2, 512);
        step.process (buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const int n = blockIndex * 512 + i;
                const double expected = std::min (target, 1.0 + perSample * (n + 1));
                ASSERT_NEAR (buffer.getSample (ch, i), expected, 2e-5) << "block " << blockIndex << " sample " << i;
            }

        if (blockIndex == 4)
        {
            EXPECT_LT (buffer.getSample (0, 2398 - 2048), float (target));
            for (int i = 2399 - 2048; i < 512; ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (1, i), float (target));
        }
    }
}

TEST_F (GainFixture, NewTargetDuringRampRestartsFromTheFactorReached)
{
    prepare (48000.0, 480, 1);
    gainDb = 10.0f;
    auto buffer = ones (1, 480);
    step.process (buffer);   // a fifth of the way: factor 1 + (target - 1) / 5
    const double reached = 1.0 + (gain (10.0) - 1.0) * 480.0 / 2400.0;
    EXPECT_NEAR (buffer.getSample (0, 479), reached, 5e-5);

    gainDb = -10.0f;
    buffer = ones (1, 480);
    step.process (buffer);
    // Full 2400-step ramp from `reached` towards the new target.
    const double perSample = (gain (-10.0) - reached) / 2400.0;
    EXPECT_NEAR (buffer.getSample (0, 0), reached + perSample, 1e-5);
    EXPECT_NEAR (buffer.getSample (0, 479), reached + perSample * 480, 5e-5);

    // Four more blocks complete the 2400 steps; the block after them is flat at the target.
    for (int block = 0; block < 5; ++block)
    {
        buffer = ones (1, 480);
        step.process (buffer);
    }
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), float (gain (-10.0)));
    EXPECT_FLOAT_EQ (buffer.getSample (0, 479), float (gain (-10.0)));
}

TEST_F (GainFixture, ClearedAndEmptyBuffersAreLeftAloneWhileTheRampAdvances)
{
    prepare (48000.0, 512, 2);
    gainDb = 10.0f;

    juce::AudioBuffer<float> cleared (2, 512);
    cleared.clear();
    ASSERT_TRUE (cleared.hasBeenCleared());
    step.process (cleared);
    EXPECT_TRUE (cleared.hasBeenCleared());

    juce::AudioBuffer<float> empty (2, 0);
    step.process (empty);
    juce::AudioBuffer<float> noChannels (0, 512);
    step.process (noChannels);

    // Three blocks' worth of ramp (1024 samples; the empty one adds none) have gone by: the
    // next sample is the 1025th step.
    auto buffer = ones (2, 512);
    step.process (buffer);
    const double perSample = (gain (10.0) - 1.0) / 2400.0;
    EXPECT_NEAR (buffer.getSample (0, 0), 1.0 + perSample * 1025, 1e-5);
}

TEST_F (GainFixture, ResetEndsARampAtOnce)
{
    prepare (44100.0, 256, 1);
    gainDb = -10.0f;
    auto buffer = ones (1, 256);
    step.process (buffer);
    step.reset();
    buffer = ones (1, 256);
    step.process (buffer);
    EXPECT_NEAR (buffer.getSample (0, 0), gain (-10.0), 1e-6);
    EXPECT_NEAR (buffer.getSample (0, 255), gain (-10.0), 1e-6);
}

TEST_F (GainFixture, TailIsZero)
{
    EXPECT_EQ (step.getTailLengthSeconds(), 0.0);
}
