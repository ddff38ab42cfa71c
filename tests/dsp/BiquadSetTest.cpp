#include "dsp/BiquadSet.h"

#include "dsp/AudioUtils.h"
#include "support/ScalarBiquadSet.h"
#include "support/SignalTable.h"
#include "support/Designs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

// The vectorised filter sets against the channel-by-channel loop they replaced (ScalarBiquadSet): a chain of
// one to three sets run in one pass must give the samples and the states that running the sets
// one after another gives. On the baseline instruction set exactly, since both do the same
// double operations in the same order and round to float between the sets; with the fused
// multiply-adds of the AVX2 copies within -130 dB of the loop's RMS.
namespace
{
using Set = KernelChoice::Set;
using Case = std::tuple<signals::Kind, int, Set>;

class BiquadChainMatchesTheScalarLoop : public ::testing::TestWithParam<Case>
{
};

// Designs that put poles near z = 1 (the low shelves), boost and cut.
std::array<BiquadSet::Coefficients, 3> testDesigns (double rate)
{
    return { designs::lowShelf (rate, 80.0, 2.2, AudioUtils::decibelsToDesignGain (3.7)),
             designs::peak (rate, 500.0, 0.7, AudioUtils::decibelsToDesignGain (-6.0)),
             designs::highShelf (rate, 12000.0, 1.0, AudioUtils::decibelsToDesignGain (6.0)) };
}

void expectSame (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual, Set set)
{
    if (KernelChoice::usesAvx2 (set))
    {
        const auto d = signals::difference (expected, actual);
        if (d.expectedSilent)
            EXPECT_EQ (d.worst, 0.0f);
        else
            EXPECT_LE (d.relativeDb, -130.0);
        return;
    }
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// Three sets of each kind, prepared alike, of which a case runs a chain of the first one to three.
struct SetsSideBySide
{
    std::array<ScalarBiquadSet, 3> scalar;
    std::array<BiquadSet, 3> vector;
    int chainLength;
    Set set;

    SetsSideBySide (const juce::dsp::ProcessSpec& spec, int chainToRun, Set instructionSet)
        : vector { BiquadSet (instructionSet), BiquadSet (instructionSet), BiquadSet (instructionSet) },
          chainLength (chainToRun),
          set (instructionSet)
    {
        for (size_t k = 0; k < 3; ++k)
        {
            scalar[k].prepare (spec);
            vector[k].prepare (spec);
        }
    }

    // run (sets...) with the chain's vectorised sets.
    template <typename Run>
    void withVectorChain (Run&& run)
    {
        if (chainLength == 1)
            run (vector[0]);
        else if (chainLength == 2)
            run (vector[0], vector[1]);
        else
            run (vector[0], vector[1], vector[2]);
    }

    // The states carried on match too: one more block through each set of the chain alone.
    void expectTheSameStates (int numChannels)
    {
        auto moreExpected = signals::make (signals::Kind::noise, numChannels, 64);
        auto moreActual = moreExpected;
        juce::dsp::AudioBlock<float> me (moreExpected), ma (moreActual);
        for (size_t k = 0; k < static_cast<size_t> (chainLength); ++k)
        {
            scalar[k].process (me);
            vector[k].process (ma);
        }
        expectSame (moreExpected, moreActual, set);
    }
};
}

TEST_P (BiquadChainMatchesTheScalarLoop, OneToThreeSets)
{
    const auto [kind, numChannels, set] = GetParam();
    const juce::dsp::ProcessSpec spec { 96000.0, 512, static_cast<juce::uint32> (numChannels) };
    const auto input = signals::make (kind, numChannels, 3000, spec.sampleRate);

    for (int chainLength = 1; chainLength <= 3; ++chainLength)
    {
        SCOPED_TRACE ("chain of " + std::to_string (chainLength));
        SetsSideBySide sets (spec, chainLength, set);
        auto& scalar = sets.scalar;
        auto& vector = sets.vector;
        for (size_t k = 0; k < 3; ++k)
        {
            scalar[k].setCoefficients (testDesigns (spec.sampleRate)[k]);
            vector[k].setCoefficients (testDesigns (spec.sampleRate)[k]);
        }

        auto expected = input;
        auto actual = input;
        // Blocks of changing length, with a redesign between two of them, as a glide does.
        int start = 0;
        for (int blockIndex = 0; start < input.getNumSamples(); ++blockIndex)
        {
            const auto length = std::min (input.getNumSamples() - start, blockIndex % 2 == 0 ? 512 : 31);
            if (blockIndex == 3)
            {
                const auto redesign = designs::lowShelf (spec.sampleRate, 80.0, 1.0, AudioUtils::decibelsToDesignGain (-9.0));
                scalar[0].setCoefficients (redesign);
                vector[0].setCoefficients (redesign);
            }

            auto e = juce::dsp::AudioBlock<float> (expected).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
            auto a = juce::dsp::AudioBlock<float> (actual).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
            for (int k = 0; k < chainLength; ++k)
                scalar[static_cast<size_t> (k)].process (e);
            sets.withVectorChain ([&a] (auto&... chain) { BiquadSet::processChain (a, chain...); });
            start += length;
        }
        expectSame (expected, actual, set);
        sets.expectTheSameStates (numChannels);
    }
}

// A pass through parts with other coefficients in each (a glide's cells) against the scalar loop
// run part by part, each part's coefficients set before it: the same samples and states.
TEST_P (BiquadChainMatchesTheScalarLoop, PartsWithTheirOwnCoefficientsInOnePass)
{
    const auto [kind, numChannels, set] = GetParam();
    const juce::dsp::ProcessSpec spec { 48000.0, 512, static_cast<juce::uint32> (numChannels) };
    const auto input = signals::make (kind, numChannels, 700, spec.sampleRate);
    const std::array<int, 8> bounds { 0, 5, 37, 69, 101, 300, 331, 700 };
    const int numParts = 7;

    // Part k's design for set j: each set moves through boosts and cuts from part to part.
    const auto partDesign = [&spec] (size_t set, int part)
    {
        const auto gain = AudioUtils::decibelsToDesignGain (-9.0 + 3.0 * part + 2.0 * static_cast<double> (set));
        if (set == 0)
            return designs::lowShelf (spec.sampleRate, 80.0, 2.2, gain);
        if (set == 1)
            return designs::peak (spec.sampleRate, 500.0, 0.7, gain);
        return designs::highShelf (spec.sampleRate, 12000.0, 1.0, gain);
    };

    for (int chainLength = 1; chainLength <= 3; ++chainLength)
    {
        SCOPED_TRACE ("chain of " + std::to_string (chainLength));
        SetsSideBySide sets (spec, chainLength, set);
        auto& scalar = sets.scalar;
        auto& vector = sets.vector;

        auto expected = input;
        juce::dsp::AudioBlock<float> e (expected);
        for (int part = 0; part < numParts; ++part)
        {
            auto piece = e.getSubBlock (static_cast<size_t> (bounds[static_cast<size_t> (part)]),
                                        static_cast<size_t> (bounds[static_cast<size_t> (part) + 1] - bounds[static_cast<size_t> (part)]));
            for (size_t k = 0; k < static_cast<size_t> (chainLength); ++k)
            {
                scalar[k].setCoefficients (partDesign (k, part));
                scalar[k].process (piece);
            }
        }

        auto actual = input;
        juce::dsp::AudioBlock<float> a (actual);
        for (int part = 0; part < numParts; ++part)
            for (size_t k = 0; k < 3; ++k)
                vector[k].setCoefficients (partDesign (k, part), part);
        sets.withVectorChain ([&] (auto&... chain) { BiquadSet::processParts (a, bounds.data(), 0, numParts, chain...); });
        expectSame (expected, actual, set);

        // The last part's coefficients are put in use, and the states carry on.
        for (auto& set : vector)
            set.usePlanned();
        sets.expectTheSameStates (numChannels);
    }
}

INSTANTIATE_TEST_SUITE_P (SignalsAndChannels, BiquadChainMatchesTheScalarLoop,
                          ::testing::Combine (::testing::ValuesIn (signals::all()), ::testing::Values (1, 2, 3),
                                              ::testing::Values (Set::best, Set::baseline)),
                          [] (const auto& info)
                          {
                              return signals::name (std::get<0> (info.param)) + "_" + std::to_string (std::get<1> (info.param)) + "ch"
                                     + (std::get<2> (info.param) == Set::baseline ? "_baseline" : "");
                          });

TEST (BiquadSet, ChannelsBeyondThePreparedOnesAreLeftAlone)
{
    BiquadSet set;
    set.prepare ({ 48000.0, 64, 2 });
    set.setCoefficients (designs::peak (48000.0, 2000.0, 1.0, AudioUtils::decibelsToDesignGain (6.0)));
    auto buffer = signals::make (signals::Kind::noise, 3, 64);
    const auto original = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    set.process (block);

    bool firstChanged = false;
    for (int i = 0; i < 64; ++i)
    {
        firstChanged = firstChanged || buffer.getSample (0, i) != original.getSample (0, i);
        ASSERT_EQ (buffer.getSample (2, i), original.getSample (2, i));
    }
    EXPECT_TRUE (firstChanged);
}

// Planned coefficients wait for usePlanned(), which takes those of the latest part planned;
// usePlanned() with nothing planned since the last call changes nothing (a bell's companions keep
// their last design through the parts where it cuts).
TEST (BiquadSet, PlannedCoefficientsWaitForUsePlanned)
{
    const auto design = [] (double decibels) { return designs::peak (48000.0, 2000.0, 1.0, AudioUtils::decibelsToDesignGain (decibels)); };
    const auto inUse = [&design] (double decibels)
    {
        BiquadSet set;
        set.setCoefficients (design (decibels));
        return designs::samplesThrough (set);
    };

    BiquadSet set;
    set.setCoefficients (design (6.0));
    set.setCoefficients (design (-9.0), 0);
    set.setCoefficients (design (-3.0), 2);
    set.setCoefficients (design (2.0), 1);
    EXPECT_EQ (designs::samplesThrough (set), inUse (6.0));

    set.usePlanned();
    EXPECT_EQ (designs::samplesThrough (set), inUse (-3.0));

    set.setCoefficients (design (4.0));
    set.usePlanned();   // nothing planned since: the design in use stays
    EXPECT_EQ (designs::samplesThrough (set), inUse (4.0));
    EXPECT_NE (inUse (4.0), inUse (-3.0));
}

TEST (BiquadSet, ADecayIntoSilenceEndsInZerosNotSubnormalNumbers)
{
    // With the processor's flush-to-zero off, as a host may leave it: an impulse through a boosted
    // low shelf, then ten seconds of silence in blocks. The state is kept flushed between blocks,
    // so the output falls to exact zeros without passing through subnormal floats (which cost
    // tens of times a normal sample on many processors).
    ASSERT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());

    for (const int numChannels : { 1, 2, 3 })
    {
        SCOPED_TRACE (std::to_string (numChannels) + " channels");
        constexpr double rate = 48000.0;
        constexpr int blockSize = 512;
        BiquadSet set;
        set.prepare ({ rate, blockSize, static_cast<juce::uint32> (numChannels) });
        set.setCoefficients (designs::lowShelf (rate, 80.0, 2.2, AudioUtils::decibelsToDesignGain (3.7)));

        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        int subnormal = 0, nonZeroInLastSecond = 0;
        const int numBlocks = int (10 * rate) / blockSize;
        for (int b = 0; b < numBlocks; ++b)
        {
            buffer.clear();
            if (b == 0)
                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.setSample (ch, 0, 1.0f);
            juce::dsp::AudioBlock<float> block (buffer);
            set.process (block);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto y = buffer.getSample (ch, i);
                    subnormal += std::fpclassify (y) == FP_SUBNORMAL ? 1 : 0;
                    nonZeroInLastSecond += (b * blockSize >= int (9 * rate) && y != 0.0f) ? 1 : 0;
                }
        }
        EXPECT_EQ (subnormal, 0);
        EXPECT_EQ (nonZeroInLastSecond, 0);
    }
}
