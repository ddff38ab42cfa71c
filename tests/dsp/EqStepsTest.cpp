// The four equaliser bands: responses against cookbook cascades, the low shelf's boost mapping,
// the bells' companion dips, and the low shelf's silence gate.

#include "dsp/FilterStepTesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;

namespace
{
constexpr double rate = 48000.0;
constexpr int responseLength = 32768;   // every band's impulse response has died away by then

const std::vector<double> grid { 20, 40, 60, 80, 100, 130, 200, 300, 400, 500, 700, 1000, 1400,
                                 2000, 3000, 5000, 8500, 10000, 12000, 16000, 20000 };

struct ResponseCase
{
    std::string kind;
    float parameter;
    std::vector<ref::Biquad> expected;   // cascade, designed in double precision
    double toleranceDb;
    std::string label;
};

// Single-precision coefficients of the 80 Hz shelf at 48 kHz are off from the exact design by up
// to about 0.02 dB below the corner (cos w is within a few hundred ulps of 1 there); the other
// bands stay within a few thousandths. A companion Q of 1.7 instead of 1.8 is off by 0.09 dB.
constexpr double lowShelfTolerance = 0.03;
constexpr double tolerance = 0.005;

std::vector<ResponseCase> responseCases()
{
    return {
        { "LowShelf", 6.0f, { ref::lowShelf (rate, 80, 2.2, 3.7) }, lowShelfTolerance, "LowShelfPlus6" },
        { "LowShelf", 3.0f, { ref::lowShelf (rate, 80, 2.2, 1.85) }, lowShelfTolerance, "LowShelfPlus3" },
        { "LowShelf", -6.0f, { ref::lowShelf (rate, 80, 1.0, -6.0) }, lowShelfTolerance, "LowShelfMinus6" },
        { "Bell500Hz", 6.0f,
          { ref::peak (rate, 500, 0.85, 6.0), ref::peak (rate, 100, 1.8, -3.0), ref::peak (rate, 2000, 1.8, -3.0) },
          tolerance, "Bell500HzPlus6" },
        { "Bell500Hz", -6.0f, { ref::peak (rate, 500, 1.7, -6.0) }, tolerance, "Bell500HzMinus6" },
        { "Bell2kHz", 4.0f,
          { ref::peak (rate, 2000, 1.0, 4.0), ref::peak (rate, 400, 1.7, -2.0), ref::peak (rate, 8500, 1.7, -2.0) },
          tolerance, "Bell2kHzPlus4" },
        { "Bell2kHz", -6.0f, { ref::peak (rate, 2000, 1.7, -6.0) }, tolerance, "Bell2kHzMinus6" },
        { "HiShelf", 6.0f, { ref::highShelf (rate, 12000, 1.0, 6.0) }, tolerance, "HiShelfPlus6" },
        { "HiShelf", -6.0f, { ref::highShelf (rate, 12000, 1.0, -6.0) }, tolerance, "HiShelfMinus6" },
    };
}

struct EqResponse : ::testing::TestWithParam<ResponseCase>
{
    void expectResponse (AudioProcessingStep& step)
    {
        const auto& c = GetParam();
        for (int channel : { 0, 1 })
        {
            const auto measured = measureResponseDb (step, 2, responseLength, grid, rate, channel);
            for (size_t i = 0; i < grid.size(); ++i)
                EXPECT_NEAR (measured[i], ref::cascadeDb (c.expected, grid[i], rate), c.toleranceDb)
                    << grid[i] << " Hz, channel " << channel;
            // The impulse block was filtered afresh, so the next call starts from the same state.
            step.reset();
        }
    }
};
}

INSTANTIATE_TEST_SUITE_P (Bands, EqResponse, ::testing::ValuesIn (responseCases()),
                          [] (const auto& info) { return info.param.label; });

// Prepared with the value already set: the very first block is filtered at it, without a ramp.
TEST_P (EqResponse, AtRestAfterPrepareMatchesTheCookbookCascade)
{
    std::atomic<float> parameter { GetParam().parameter };
    auto step = kindNamed (GetParam().kind).create (&parameter);
    step->prepare (makeSpec (rate, responseLength, 2));
    expectResponse (*step);
}

// Every value that enters the smoother goes through the same mapping, so a ramp from 0 ends on
// the same response (for the low shelf, +6 lands on +3.7 dB).
TEST_P (EqResponse, AfterARampFromZeroMatchesTheCookbookCascade)
{
    std::atomic<float> parameter { 0.0f };
    auto step = kindNamed (GetParam().kind).create (&parameter);
    step->prepare (makeSpec (rate, responseLength, 2));
    parameter = GetParam().parameter;
    for (int block = 0; block < 6; ++block)   // 3072 silent samples: the ramp of 2400 is over
    {
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        step->process (silence);
    }
    expectResponse (*step);
}

// Cut to boost, back to cut, and to boost again. The Q switches and the companions start in the
// first block whose block-end value is above 0; while the value is at or below 0 they are idle
// with their state frozen, and they resume from that state.
TEST (EqBells, CompanionsFollowTheSignOfTheBlockEndValue)
{
    for (const auto* name : { "Bell500Hz", "Bell2kHz" })
    {
        SCOPED_TRACE (name);
        const auto schedule = [] (int block) { return block < 0 ? -6.0f : (block < 10 || block >= 18) ? 6.0f : -6.0f; };
        std::vector<double> values;
        const auto diffs = compareWithModel (kindNamed (name), rate, 512, 28, schedule, &values);

        // Block-end values -3.44, -0.88, +1.68, ...: block 2 is the first boosting block.
        ASSERT_LT (values[1], 0.0);
        ASSERT_GT (values[2], 0.0);
        for (size_t b = 0; b < diffs.size(); ++b)
            EXPECT_LT (diffs[b], modelTolerance (name)) << "block " << b << " value " << values[b];
    }
}

// 21600 samples (0.45 s) of silence close the low shelf's gate: with 512-sample blocks, 42 silent
// blocks are filtered and the 43rd is the first of zeros. The filters are then cleared, so the next
// loud block is processed exactly as by a freshly prepared step.
TEST (EqLowShelf, SilenceGateClearsTheRingingState)
{
    std::atomic<float> parameter { 6.0f };
    LowShelfStep step (&parameter);
    step.prepare (makeSpec (rate, 512, 2));

    // So loud that the shelf is still ringing audibly after 0.45 s of silence.
    juce::AudioBuffer<float> huge (2, 512);
    huge.clear();
    huge.setSample (0, 0, 1.0e20f);
    huge.setSample (1, 0, -1.0e20f);
    step.process (huge);

    for (int block = 0; block < 45; ++block)
    {
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        step.process (silence);
        if (block < 42)
        {
            EXPECT_FALSE (silence.hasBeenCleared()) << "block " << block;
            if (block == 41)
            {
                ASSERT_GT (silence.getMagnitude (0, 512), 1.0e-3f) << "the state was not ringing any more";
            }
        }
        else
        {
            EXPECT_TRUE (silence.hasBeenCleared()) << "block " << block;
            EXPECT_TRUE (allZero (silence)) << "block " << block;
        }
    }

    std::atomic<float> freshParameter { 6.0f };
    LowShelfStep fresh (&freshParameter);
    fresh.prepare (makeSpec (rate, 512, 2));

    juce::AudioBuffer<float> input (2, 512);
    ref::fillSine (input, 60.0, rate, 0.01);
    auto afterGate = input, fromFresh = input;
    step.process (afterGate);
    fresh.process (fromFresh);
    EXPECT_TRUE (bitIdentical (afterGate, fromFresh));
}
