// Behaviour that the five filter steps share: bypass at 0 dB, parameter ramps, the silence
// gate, reset and real-time safety. Each case runs for every step.

#include "dsp/FilterStepTesting.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;

namespace
{
struct FilterStepContract : ::testing::TestWithParam<StepKind>
{
    std::atomic<float> parameter { 0.0f };
    std::unique_ptr<AudioProcessingStep> step = GetParam().create (&parameter);
    juce::Random rng { 99 };

    juce::AudioBuffer<float> noise (int channels, int samples, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> b (channels, samples);
        fillNoise (b, rng, amplitude);
        return b;
    }

    // A block whose samples alternate between +level and -level.
    static juce::AudioBuffer<float> alternating (int channels, int samples, float level)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                b.setSample (ch, i, (i % 2 == 0) ? level : -level);
        return b;
    }

    static juce::AudioBuffer<float> cleared (int channels, int samples)
    {
        juce::AudioBuffer<float> b (channels, samples);
        b.clear();
        return b;
    }
};

std::string kindName (const ::testing::TestParamInfo<StepKind>& info) { return info.param.name; }
}

INSTANTIATE_TEST_SUITE_P (AllFilterSteps, FilterStepContract, ::testing::ValuesIn (allKinds()), kindName);

TEST_P (FilterStepContract, AtRestAtZeroDecibelsAudioPassesBitIdentical)
{
    step->prepare (makeSpec (48000.0, 512, 2));
    for (int samples : { 512, 100, 512, 1 })
    {
        auto buffer = noise (2, samples, 2.0f);
        const juce::AudioBuffer<float> original (buffer);
        step->process (buffer);
        ASSERT_TRUE (bitIdentical (buffer, original)) << samples << " samples";
    }
}

TEST_P (FilterStepContract, RampEndingAtZeroFiltersItsLastBlockThenBypasses)
{
    for (float from : { 6.0f, -6.0f })
    {
        SCOPED_TRACE (from);
        parameter = from;
        step->prepare (makeSpec (48000.0, 512, 2));
        parameter = 0.0f;

        // 2400 ramp samples: the ramp ends inside block 4, which is still filtered (from the
        // state that the earlier blocks left); block 5 on passes through untouched.
        for (int block = 0; block < 5; ++block)
        {
            auto buffer = noise (2, 512);
            const juce::AudioBuffer<float> original (buffer);
            step->process (buffer);
            EXPECT_FALSE (bitIdentical (buffer, original)) << "block " << block;
        }
        for (int block = 5; block < 8; ++block)
        {
            auto buffer = noise (2, 512);
            const juce::AudioBuffer<float> original (buffer);
            step->process (buffer);
            EXPECT_TRUE (bitIdentical (buffer, original)) << "block " << block;
        }
        // Bypassed, the step does not even touch a cleared buffer (filtering would unflag it).
        auto silent = cleared (2, 512);
        step->process (silent);
        EXPECT_TRUE (silent.hasBeenCleared());
    }
}

// The model ramps over floor(0.05 x rate) samples from the block after the change, restarts
// from the value reached on a new target, and redesigns from each block-end value.
TEST_P (FilterStepContract, ParameterChangeRampsFromTheNextBlockOverFiftyMilliseconds)
{
    struct Timing
    {
        double rate;
        int blockSize;
    };
    for (auto timing : { Timing { 44100.0, 441 }, Timing { 48000.0, 512 }, Timing { 96000.0, 300 } })
    {
        SCOPED_TRACE (timing.rate);
        const auto schedule = [] (int block) -> float
        {
            if (block < 2)
                return 0.0f;        // at rest, bypassed (includes the prepared value)
            if (block < 5)
                return 6.0f;        // ramp starts at block 2
            if (block < 12)
                return -4.5f;       // new target mid-ramp
            return 2.0f;
        };
        std::vector<double> values;
        const auto diffs = compareWithModel (GetParam(), timing.rate, timing.blockSize, 20, schedule, &values);
        for (size_t b = 0; b < diffs.size(); ++b)
            EXPECT_LT (diffs[b], modelTolerance (GetParam().name)) << "block " << b << " value " << values[b];
    }
}

TEST_P (FilterStepContract, SilenceGateOutputsZerosAfterTheTailLength)
{
    const auto tailSamples = int (std::ceil (GetParam().tailSeconds * 48000.0));
    EXPECT_EQ (step->getTailLengthSeconds(), GetParam().tailSeconds);
    // Silent blocks 0 .. lastFiltered are still filtered; the block that brings the count to
    // the tail length and every silent block after it come out as zeros.
    const int lastFiltered = (tailSamples + 511) / 512 - 2;

    for (bool clearedInput : { false, true })
    {
        SCOPED_TRACE (clearedInput ? "cleared buffers" : "peak exactly at the threshold");
        parameter = 5.0f;
        step->prepare (makeSpec (48000.0, 512, 2));

        auto loud = noise (2, 512);
        step->process (loud);

        for (int block = 0; block <= lastFiltered + 3; ++block)
        {
            auto buffer = clearedInput ? cleared (2, 512) : alternating (2, 512, 1.0e-12f);
            step->process (buffer);
            if (block <= lastFiltered)
            {
                EXPECT_FALSE (buffer.hasBeenCleared()) << "block " << block;
                if (! clearedInput)
                {
                    EXPECT_FALSE (allZero (buffer)) << "block " << block;
                }
            }
            else
            {
                EXPECT_TRUE (buffer.hasBeenCleared()) << "block " << block;
                EXPECT_TRUE (allZero (buffer)) << "block " << block;
            }
        }

        // A block just above the threshold opens the gate again.
        auto quiet = alternating (2, 512, 2.0e-12f);
        step->process (quiet);
        EXPECT_FALSE (quiet.hasBeenCleared());
        EXPECT_FALSE (allZero (quiet));
    }
}

TEST_P (FilterStepContract, ResetClearsFilterStateAndGate)
{
    parameter = 5.0f;
    const auto spec = makeSpec (48000.0, 512, 2);
    step->prepare (spec);
    auto loud = noise (2, 512);
    step->process (loud);
    step->reset();

    std::atomic<float> freshParameter { 5.0f };
    auto fresh = GetParam().create (&freshParameter);
    fresh->prepare (spec);

    auto input = noise (2, 512);
    auto afterReset = input, fromFresh = input;
    step->process (afterReset);
    fresh->process (fromFresh);
    EXPECT_TRUE (bitIdentical (afterReset, fromFresh));

    // Close the gate, then reset: the silent count starts again, so silent blocks are filtered.
    for (int block = 0; block < 100; ++block)
    {
        auto silent = cleared (2, 512);
        step->process (silent);
    }
    auto closed = alternating (2, 512, 1.0e-12f);
    step->process (closed);
    ASSERT_TRUE (allZero (closed));

    step->reset();
    auto reopened = alternating (2, 512, 1.0e-12f);
    step->process (reopened);
    EXPECT_FALSE (allZero (reopened));
}

TEST_P (FilterStepContract, ProcessingAllocatesNothing)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in this build";

    parameter = -6.0f;
    step->prepare (makeSpec (48000.0, 512, 2));
    std::vector<juce::AudioBuffer<float>> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back (noise (2, 512));
    auto silent = cleared (2, 512);

    AllocationCounter counter;
    parameter = 6.0f;   // ramps through 0: Q switch, companions start
    for (auto& block : blocks)
        step->process (block);
    for (int i = 0; i < 50; ++i)
        step->process (silent);   // gate closes
    parameter = 0.0f;
    for (auto& block : blocks)
        step->process (block);   // reopens, ramps to 0, then bypasses
    step->reset();
    EXPECT_EQ (counter.count(), 0u);
}
