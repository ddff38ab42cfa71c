#include "dsp/SampleGlide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace
{
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    }
}

// SampleGlide must give the values of juce::SmoothedValue<float> to the bit, one at a time and in
// runs of any length, whenever the target moves (also in the middle of a glide, and to the same
// target again).
TEST (SampleGlide, GivesExactlyTheValuesOfJucesLinearSmoothedValue)
{
    juce::SmoothedValue<float> reference;
    SampleGlide smoother;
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
                smoother.fill (&v, 1);

        for (size_t i = 0; i < length; ++i)
            ASSERT_EQ (values[i], reference.getNextValue()) << "round " << round << ", value " << i;
        compared += length;
    }
    EXPECT_GT (compared, 100000u);
}

TEST (SampleGlide, ZeroLengthRampJumpsToTheTarget)
{
    SampleGlide smoother;
    smoother.reset (0);
    smoother.setCurrentAndTargetValue (0.2f);
    smoother.setTargetValue (0.8f);
    float values[3];
    smoother.fill (values, 3);
    for (auto v : values)
        EXPECT_EQ (v, 0.8f);
}

// addSteps writes the sums between two powers of two as multiples of one increment; whatever the
// values do, it must give exactly the sums one by one, bit for bit: across powers of two up and
// down, through zero, where the step rounds to half a spacing (ties), where it is lost entirely,
// in the subnormal range, landing on a power of two, and for counts that are not a multiple of four.
TEST (SampleGlide, AddStepsGivesTheSumsOneByOneToTheBit)
{
    const struct
    {
        float from, step;
        size_t count;
    } cases[] = {
        { 0.3f, 4.2e-5f, 9600 },                 // 0.3 to 0.7: across 0.5
        { 1.0f, -4.2e-5f, 9600 },                // down across 0.5
        { 0.01f, -1.3e-6f, 20000 },              // down through zero into negative values
        { -0.2f, 2.5e-5f, 9600 },                // up through zero
        { 1.0f, 5.9604645e-8f, 1000 },           // half a spacing above 1: every sum a tie
        { 1.5f, 8.940697e-8f, 1000 },            // one and a half spacings: ties that alternate
        { 0.75f, 1.0e-12f, 1000 },               // lost below the spacing: the value stays
        { 1.0e-38f, 1.0e-44f, 3000 },            // subnormal steps
        { 0.999f, 1.0e-7f, 30000 },              // across 1.0, where the spacing doubles
        { 0.5f, -3.0e-5f, 9600 },                // from a power of two down into the finer spacing
        { -0.3f, -4.2e-5f, 9600 },               // negative, away from zero across -0.5
        { 0.9998779f, 5.9604645e-8f, 4000 },     // a spacing at a time onto 1.0, then ties there
        { 0.3f, 0.09f, 40 },                     // steps too large beside the values for runs
        { 1.0f - 302.0f * 0x1p-24f, 3.25f * 0x1p-24f, 200 },   // a sum just past 1.0, nearer 1 + 2 spacings
        { 1.0e-38f, 1.0e-40f, 3000 },            // from subnormal values into normal ones
        { -std::numeric_limits<float>::infinity(), 0.1f, 9 },   // not finite: stays so
        { 0.5f, std::numeric_limits<float>::quiet_NaN(), 9 },   // a step that is not a number
        { 0.6f, 4.2e-5f, 0 },
        { 0.6f, 4.2e-5f, 1 },
        { 0.6f, 4.2e-5f, 3 },
        { 0.6f, 4.2e-5f, 5 },
        { 0.6f, 4.2e-5f, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "from " << c.from << ", step " << c.step << ", " << c.count << " values");
        std::vector<float> expected (c.count), values (c.count, -99.0f);
        auto value = c.from;
        for (auto& e : expected)
            e = value = value + c.step;

        const auto last = SampleGlide::addSteps (values.data(), c.count, c.from, c.step);
        EXPECT_EQ (bitsOf (last), bitsOf (c.count > 0 ? expected.back() : c.from));
        for (size_t i = 0; i < c.count; ++i)
            ASSERT_EQ (bitsOf (values[i]), bitsOf (expected[i])) << "value " << i << ": " << values[i] << " vs " << expected[i];
    }
}

#if JUCE_INTEL
// Subnormal results flushed to zero but subnormal inputs taken as they are (FTZ without DAZ),
// as some code around a plug-in leaves the processor.
struct ScopedFlushToZeroOnly
{
    ScopedFlushToZeroOnly() { _mm_setcsr ((saved | 0x8000) & ~0x0040u); }
    ~ScopedFlushToZeroOnly() { _mm_setcsr (saved); }
    const unsigned int saved = _mm_getcsr();
};
#endif

// The same against the sums one by one for random ramps of every size and direction, with
// subnormal numbers on, flushed to zero as in the audio callback (inputs and results), and, where
// the processor can, with only subnormal results flushed.
TEST (SampleGlide, AddStepsGivesTheSumsOneByOneForRandomRampsWithAndWithoutDenormals)
{
    enum class Subnormals { kept, flushed, resultsFlushed };
    juce::Random rng (11);
    std::vector<float> expected, values;
    for (const auto mode : { Subnormals::kept, Subnormals::flushed, Subnormals::resultsFlushed })
    {
        std::optional<juce::ScopedNoDenormals> noDenormals;
        if (mode == Subnormals::flushed)
            noDenormals.emplace();
#if JUCE_INTEL
        std::optional<ScopedFlushToZeroOnly> flushToZeroOnly;
        if (mode == Subnormals::resultsFlushed)
            flushToZeroOnly.emplace();
#else
        if (mode == Subnormals::resultsFlushed)
            continue;
#endif

        for (int round = 0; round < 3000; ++round)
        {
            const auto from = (rng.nextBool() ? 1.0f : -1.0f) * std::ldexp (rng.nextFloat(), rng.nextInt ({ -110, 12 }));
            const auto step = (rng.nextBool() ? 1.0f : -1.0f) * std::abs (from) * std::ldexp (rng.nextFloat(), 4 - rng.nextInt (44));
            const auto count = static_cast<size_t> (rng.nextInt (5000));
            SCOPED_TRACE (testing::Message() << "from " << from << ", step " << step << ", " << count << " values, subnormals "
                                             << static_cast<int> (mode));

            expected.resize (count);
            values.assign (count, -99.0f);
            auto value = from;
            for (auto& e : expected)
                e = value = value + step;

            const auto last = SampleGlide::addSteps (values.data(), count, from, step);
            ASSERT_EQ (bitsOf (last), bitsOf (count > 0 ? expected.back() : from));
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ (bitsOf (values[i]), bitsOf (expected[i])) << "value " << i;
        }
    }
}
