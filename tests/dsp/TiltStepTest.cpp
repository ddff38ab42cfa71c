#include "dsp/FilterStepTesting.h"

#include <gtest/gtest.h>

#include <array>

using namespace filtertest;

namespace
{
constexpr double rate = 48000.0;
constexpr int responseLength = 16384;

struct TiltCase
{
    float tilt;
    // Spot values at 20 Hz, 650 Hz, 2 kHz and 20 kHz.
    std::array<double, 4> spotDb;
};
}

// The tilt of +v dB is a low shelf of -v dB and a high shelf of +v dB, both at 650 Hz with Q 0.4.
TEST (TiltStep, ResponseIsTwoOpposingShelvesAroundThePivot)
{
    const std::vector<double> spots { 20, 650, 2000, 20000 };
    std::vector<double> grid { 20, 50, 100, 200, 400, 650, 1000, 2000, 4000, 8000, 14000, 20000 };

    for (auto c : { TiltCase { 6.0f, { -6.0, 0.0, 4.1, 6.0 } }, TiltCase { -6.0f, { 6.0, 0.0, -4.1, -6.0 } },
                    TiltCase { 2.5f, { -2.5, 0.0, 1.7, 2.5 } } })
    {
        SCOPED_TRACE (c.tilt);
        std::atomic<float> parameter { c.tilt };
        TiltStep step (&parameter);
        step.prepare (makeSpec (rate, responseLength, 2));

        const std::vector<ref::Biquad> expected { ref::lowShelf (rate, 650, 0.4, -c.tilt),
                                                  ref::highShelf (rate, 650, 0.4, c.tilt) };
        for (int channel : { 0, 1 })
        {
            const auto measured = measureResponseDb (step, 2, responseLength, grid, rate, channel);
            for (size_t i = 0; i < grid.size(); ++i)
                EXPECT_NEAR (measured[i], ref::cascadeDb (expected, grid[i], rate), 0.002) << grid[i] << " Hz";
            step.reset();
        }

        const auto measured = measureResponseDb (step, 2, responseLength, spots, rate);
        for (size_t i = 0; i < spots.size(); ++i)
            EXPECT_NEAR (measured[i], c.spotDb[i], 0.06) << spots[i] << " Hz";
    }
}

// +6 to -6 over 2400 samples in 400-sample blocks: block-end values 4, 2, 0, -2, -4, -6. The
// model designs the cut on the low side while the value is positive and on the high side once
// it is not, and is flat at 0; the step follows it block by block.
TEST (TiltStep, RampThroughZeroSwapsTheCuttingShelfAndPassesThroughFlat)
{
    const auto schedule = [] (int block) { return block < 0 ? 6.0f : -6.0f; };
    std::vector<double> values;
    const auto diffs = compareWithModel (kindNamed ("Tilt"), rate, 400, 10, schedule, &values);

    ASSERT_NEAR (values[1], 2.0, 1e-9);
    ASSERT_NEAR (values[2], 0.0, 1e-9);
    ASSERT_NEAR (values[3], -2.0, 1e-9);
    for (size_t b = 0; b < diffs.size(); ++b)
        EXPECT_LT (diffs[b], modelTolerance ("Tilt")) << "block " << b << " value " << values[b];
}
