#include "dsp/Waveshaper.h"

#include "dsp/SaturationStep.h"
#include "support/ReferenceShaper.h"
#include "support/ScopedEnvironment.h"
#include "support/SignalTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

// The vectorised shaper against the scalar reference (std::tanh, sample by sample), for both
// instruction sets this processor can run, on every signal of the table and on lengths that do
// and do not fill the vector registers. The two differ only in tanh (xsimd's, within 1 ulp; glibc's
// std::tanh, within 2), which the shaper scales by at most about 1.1; the operations after it may
// then round the other way. Bound: 4 ulp of 1 plus 2 ulp of the result.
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

namespace
{
// Whether Linux lists avx2 among this processor's flags: it leaves the flag out where the system
// does not save the AVX registers (or was told not to use them), so it is the answer the
// shaper's own check of the processor and the system must give.
bool linuxListsAvx2()
{
    std::ifstream cpuinfo ("/proc/cpuinfo");
    std::string line;
    while (std::getline (cpuinfo, line))
        if (line.rfind ("flags", 0) == 0)
            return (line + " ").find (" avx2 ") != std::string::npos;
    ADD_FAILURE() << "no flags line in /proc/cpuinfo";
    return false;
}
}

TEST (Waveshaper, UsesTheWidestInstructionSetTheProcessorAndSystemRun)
{
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ (Waveshaper::processorRunsAvx2(), linuxListsAvx2());
#else
    EXPECT_FALSE (Waveshaper::processorRunsAvx2());
#endif

    // The environment can hold every shaper made while it is set to the baseline.
    EXPECT_EQ (Waveshaper::widestAllowed(), Set::best);
    {
        const ScopedEnvironment held ("TALVO_INSTRUCTION_SET", "baseline");
        EXPECT_EQ (Waveshaper::widestAllowed(), Set::baseline);
    }
    EXPECT_EQ (Waveshaper::widestAllowed(), Set::best);
}

// The decision from the registers, for processors and systems other than this one: registers as
// an AVX2 processor of the Haswell kind gives them (leaf 0 up to 0xd, leaf 1 ECX 0x7ffafbff, leaf 7
// EBX 0x27ab, other feature bits set around the ones that count) under a system that saves the
// x87, SSE and AVX state (XCR0 0x7), with one thing taken away at a time. XCR0's bit 1 is the SSE
// (XMM) state, bit 2 the upper halves of the YMM registers.
TEST (Waveshaper, AVX2NeedsTheProcessorsAndTheSystemsWord)
{
    constexpr unsigned int osxsave = 1u << 27, avx = 1u << 28, avx2 = 1u << 5;
    constexpr unsigned int leaf1 = 0x7ffafbffu, leaf7 = 0x27abu;
    static_assert ((leaf1 & osxsave) != 0 && (leaf1 & avx) != 0 && (leaf7 & avx2) != 0);

    const struct
    {
        const char* what;
        unsigned int maxLeaf, leaf1Ecx, leaf7Ebx;
        unsigned long long xcr0;
        bool usable;
    } cases[] = {
        { "all set", 0xd, leaf1, leaf7, 0x7, true },
        { "all set, leaf 7 the highest", 7, leaf1, leaf7, 0x7, true },
        { "all set, AVX-512 state saved too", 0x16, leaf1, leaf7, 0xe7, true },
        { "system saves no YMM state", 0xd, leaf1, leaf7, 0x3, false },
        { "system saves YMM but not XMM state", 0xd, leaf1, leaf7, 0x5, false },
        { "system saves only the x87 state", 0xd, leaf1, leaf7, 0x1, false },
        { "OSXSAVE clear", 0xd, leaf1 & ~osxsave, leaf7, 0x7, false },
        { "AVX clear", 0xd, leaf1 & ~avx, leaf7, 0x7, false },
        { "AVX2 clear", 0xd, leaf1, leaf7 & ~avx2, 0x7, false },
        { "highest leaf below 7", 6, leaf1, leaf7, 0x7, false },
        { "nothing read", 0, 0, 0, 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Waveshaper::avx2Usable (c.maxLeaf, c.leaf1Ecx, c.leaf7Ebx, c.xcr0), c.usable) << c.what;
}
