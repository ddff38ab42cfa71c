#include "dsp/LinearSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <vector>

// LinearSmoother must give the values of juce::SmoothedValue<float> to the bit, through
// getNextValue() and through fill(), whatever lengths the values are asked for in and whenever
// the target moves (also in the middle of a ramp, and to the same target again).
TEST (LinearSmoother, GivesExactlyTheValuesOfJucesLinearSmoothedValue)
{
    juce::SmoothedValue<float> reference;
    LinearSmoother smoother;
    reference.reset (192000.0, 0.05);
    smoother.reset (9600);   // 0.05 s at 192 kHz
    reference.setCurrentAndTargetValue (0.3f);
    smoother.setCurrentAndTargetValue (0.3f);

    juce::Random rng (5);
    const float targets[] = { 1.0f, 1.0f, 0.0f, 0.35f, 0.35000001f, 0.9f, -0.2f, 0.0f };
    std::vector<float> values;
    size_t compared = 0;
    for (int round = 0; round < 400; ++round)
    {
        if (round % 7 == 0)
        {
            const auto t = targets[(round / 7) % std::size (targets)];
            reference.setTargetValue (t);
            smoother.setTargetValue (t);
        }

        const auto length = static_cast<size_t> (rng.nextInt (3000));
        values.assign (length, -99.0f);
        if (round % 2 == 0)
            smoother.fill (values.data(), length);
        else
            for (auto& v : values)
                v = smoother.getNextValue();

        for (size_t i = 0; i < length; ++i)
            ASSERT_EQ (values[i], reference.getNextValue()) << "round " << round << ", value " << i;
        compared += length;

        ASSERT_EQ (smoother.isSmoothing(), reference.isSmoothing()) << "round " << round;
        ASSERT_EQ (smoother.getCurrentValue(), reference.getCurrentValue()) << "round " << round;
        ASSERT_EQ (smoother.getTargetValue(), reference.getTargetValue()) << "round " << round;
    }
    EXPECT_GT (compared, 100000u);
}

TEST (LinearSmoother, ZeroLengthRampJumpsToTheTarget)
{
    LinearSmoother smoother;
    smoother.reset (0);
    smoother.setCurrentAndTargetValue (0.2f);
    smoother.setTargetValue (0.8f);
    EXPECT_FALSE (smoother.isSmoothing());
    float values[3];
    smoother.fill (values, 3);
    for (auto v : values)
        EXPECT_EQ (v, 0.8f);
}
