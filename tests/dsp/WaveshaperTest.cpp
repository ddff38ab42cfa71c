#include "dsp/Waveshaper.h"

#include "dsp/SaturationStep.h"
#include "support/ReferenceShaper.h"
#include "support/SignalTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

// The vectorised shaper against the scalar reference (std::tanh, sample by sample), for both
// instruction sets this processor can run, on every signal of the table and on lengths that do
// and do not fill the vector registers. The two differ in tanh (the shaper's own, within 3 ulp;
// glibc's std::tanh, within 2), which the shaper scales by at most about 1.1, and in the order the
// amount's factors are worked out in; the operations after it may then round the other way.
// Bound: 4 ulp of 1 plus 2 ulp of the result.
namespace
{
using Set = Waveshaper::InstructionSet;
using Case = std::tuple<Set, signals::Kind>;


float bound (float expected)
{
    const auto a = std::abs (expected);
    return 4.0f * std::ldexp (1.0f, -23) + 2.0f * (std::nextafter (a, std::numeric_limits<float>::infinity()) - a);
}

class WaveshaperMatchesTheScalarShaper : public ::testing::TestWithParam<Case>
{
};
}

TEST_P (WaveshaperMatchesTheScalarShaper, AtRestAndRamping)
{
    const auto [set, kind] = GetParam();
    const Waveshaper shaper (SaturationStep::shaperConstants(), set);
    const auto input = signals::make (kind, 1, 4099);
    const auto* x = input.getReadPointer (0);

    for (const auto length : { 1, 3, 8, 13, 4099 })
        for (const auto amount : { 0.25f, 1.0f })
        {
            SCOPED_TRACE ("length " + std::to_string (length) + ", amount " + std::to_string (amount));
            std::vector<float> samples (x, x + length);
            shaper.shapeAtRest (samples.data(), samples.size(), amount);
            for (int i = 0; i < length; ++i)
            {
                const auto expected = referenceShape (x[i], amount, SaturationStep::shaperConstants());
                ASSERT_LE (std::abs (samples[static_cast<size_t> (i)] - expected), bound (expected)) << "sample " << i << ", x = " << x[i];
            }
        }

    // A ramp from below 0 to 1, as the smoother gives while the colour is switched on; samples
    // whose amount is not above 0 stay exactly as they are.
    std::vector<float> amounts (static_cast<size_t> (input.getNumSamples()));
    for (size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = -0.1f + 1.1f * static_cast<float> (i) / static_cast<float> (amounts.size() - 1);
    amounts[2000] = 0.0f;
    std::vector<float> samples (x, x + input.getNumSamples());
    shaper.shapeGliding (samples.data(), amounts.data(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (amounts[i] > 0.0f)
        {
            const auto expected = referenceShape (x[i], amounts[i], SaturationStep::shaperConstants());
            ASSERT_LE (std::abs (samples[i] - expected), bound (expected)) << "sample " << i;
        }
        else
        {
            ASSERT_EQ (samples[i], x[i]) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (InstructionSetsAndSignals, WaveshaperMatchesTheScalarShaper,
                          ::testing::Combine (::testing::Values (Set::best, Set::baseline), ::testing::ValuesIn (signals::all())),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param) == Set::best ? "best_" : "baseline_")
                                     + signals::name (std::get<1> (info.param));
                          });

