#include "dsp/FilterChain.h"

#include "FilterStepTesting.h"
#include "dsp/AudioUtils.h"
#include "support/Designs.h"
#include "support/SignalTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

// Filter steps run together in one pass: the samples, the states carried into the next block and
// the peaks handed to the steps' gates must be those of the steps run one after another, to the
// bit, on either instruction set (both ways run the same arithmetic per set).
namespace
{
using Set = KernelChoice::Set;

// Twelve sets (the most one pass takes) with designs that put poles near z = 1, boost and cut.
std::vector<BiquadSet> twelveSets (Set set, int channels, int blockSize)
{
    std::vector<BiquadSet> sets (BiquadKernels::maxSets, BiquadSet (set));
    for (size_t k = 0; k < sets.size(); ++k)
    {
        sets[k].prepare (filtertest::makeSpec (48000.0, blockSize, channels));
        const auto gain = AudioUtils::decibelsToDesignGain (k % 3 == 0 ? 6.0 : -4.5);
        const auto frequency = 40.0 * std::pow (1.6, double (k));
        sets[k].setCoefficients (k % 4 == 0   ? designs::lowShelf (48000.0, frequency, 2.2, gain)
                                 : k % 4 == 1 ? designs::highShelf (48000.0, frequency, 0.7, gain)
                                              : designs::peak (48000.0, frequency, 1.3, gain));
    }
    return sets;
}

float magnitude (const juce::AudioBuffer<float>& b)
{
    return b.getMagnitude (0, b.getNumSamples());
}

class ChainedSetsMatchSetsOneAfterAnother : public ::testing::TestWithParam<std::tuple<Set, int>>
{
};
}

// Every chain length from 1 to 12 sets, over blocks shorter than, as long as and longer than the
// chain (the pass starts and ends with some sets idle), one block after another from the same
// states.
TEST_P (ChainedSetsMatchSetsOneAfterAnother, SamplesStatesAndPeaks)
{
    const auto [set, channels] = GetParam();
    const int lengths[] = { 1, 2, 3, 11, 12, 13, 64, 5 };
    const auto input = signals::make (signals::Kind::noise, channels, 64 * 8);

    for (size_t count = 1; count <= BiquadKernels::maxSets; ++count)
    {
        SCOPED_TRACE (std::to_string (count) + " sets");
        auto alone = twelveSets (set, channels, 64);
        auto chained = twelveSets (set, channels, 64);
        std::vector<BiquadSet*> chain;
        for (size_t k = 0; k < count; ++k)
            chain.push_back (&chained[k]);

        int position = 0;
        for (const auto length : lengths)
        {
            juce::AudioBuffer<float> expected (channels, length), actual (channels, length);
            for (int ch = 0; ch < channels; ++ch)
            {
                expected.copyFrom (ch, 0, input, ch, position, length);
                actual.copyFrom (ch, 0, input, ch, position, length);
            }
            position += length;

            std::vector<float> expectedPeaks;
            juce::dsp::AudioBlock<float> expectedBlock (expected);
            for (size_t k = 0; k < count; ++k)
            {
                expectedPeaks.push_back (magnitude (expected));
                alone[k].process (expectedBlock);
            }

            std::vector<float> peaks (count, 0.0f);
            const std::vector<const int*> atRest (count, nullptr);
            juce::dsp::AudioBlock<float> actualBlock (actual);
            BiquadSet::processChain (actualBlock, chain.data(), atRest.data(), count, peaks.data());

            ASSERT_TRUE (filtertest::bitIdentical (expected, actual)) << "block of " << length;
            for (size_t k = 0; k < count; ++k)
                ASSERT_EQ (peaks[k], expectedPeaks[k]) << "input peak of set " << k << ", block of " << length;
        }
    }
}

// Gliding sets: each set on parts of its own (as the steps' glides cut a block into cells), some
// at rest, against processParts set by set; the states are flushed between parts either way.
TEST_P (ChainedSetsMatchSetsOneAfterAnother, EachSetOnItsOwnParts)
{
    const auto [set, channels] = GetParam();
    const auto input = signals::make (signals::Kind::sweep, channels, 64 * 6);
    const int lengths[] = { 64, 40, 7, 64, 33, 1 };

    for (const size_t count : { size_t (1), size_t (5), size_t (10), BiquadKernels::maxSets })
    {
        SCOPED_TRACE (std::to_string (count) + " sets");
        auto alone = twelveSets (set, channels, 64);
        auto chained = twelveSets (set, channels, 64);
        int position = 0;
        for (size_t b = 0; b < std::size (lengths); ++b)
        {
            const int length = lengths[b];
            // Set k's parts: cuts every 5 + k samples, shifted by the block (every third set at rest).
            std::vector<std::vector<int>> bounds (count);
            for (size_t k = 0; k < count; ++k)
            {
                if (k % 3 == 2)
                    continue;
                bounds[k].push_back (0);
                for (int cut = int ((k + b) % 5) + 1; cut < length; cut += 5 + int (k))
                    bounds[k].push_back (cut);
                bounds[k].push_back (length);
                for (size_t p = 0; p + 1 < bounds[k].size(); ++p)
                {
                    const auto design = designs::peak (48000.0, 100.0 * double (p + 1) + 37.0 * double (k), 0.8,
                                                       AudioUtils::decibelsToDesignGain (double (p % 4) - 1.5));
                    alone[k].setCoefficients (design, int (p));
                    chained[k].setCoefficients (design, int (p));
                }
            }

            juce::AudioBuffer<float> expected (channels, length), actual (channels, length);
            for (int ch = 0; ch < channels; ++ch)
            {
                expected.copyFrom (ch, 0, input, ch, position, length);
                actual.copyFrom (ch, 0, input, ch, position, length);
            }
            position += length;

            juce::dsp::AudioBlock<float> expectedBlock (expected);
            for (size_t k = 0; k < count; ++k)
            {
                if (bounds[k].empty())
                    alone[k].process (expectedBlock);
                else
                    BiquadSet::processParts (expectedBlock, bounds[k].data(), 0, int (bounds[k].size()) - 1, alone[k]);
            }

            std::vector<BiquadSet*> chain;
            std::vector<const int*> partBounds;
            for (size_t k = 0; k < count; ++k)
            {
                chain.push_back (&chained[k]);
                partBounds.push_back (bounds[k].empty() ? nullptr : bounds[k].data());
            }
            std::vector<float> peaks (count, 0.0f);
            juce::dsp::AudioBlock<float> actualBlock (actual);
            BiquadSet::processChain (actualBlock, chain.data(), partBounds.data(), count, peaks.data());

            ASSERT_TRUE (filtertest::bitIdentical (expected, actual)) << "block " << b;
            for (size_t k = 0; k < count; ++k)
            {
                alone[k].usePlanned();
                chained[k].usePlanned();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (InstructionSetsAndChannels, ChainedSetsMatchSetsOneAfterAnother,
                          ::testing::Combine (::testing::Values (Set::best, Set::baseline), ::testing::Values (1, 2, 3)),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param) == Set::best ? "widest" : "baseline") + "_"
                                     + std::to_string (std::get<1> (info.param)) + "ch";
                          });

// The five filter steps scheduled as the pipeline schedules them (chained, or alone where a gate
// may close or a bell's glide crosses 0 dB) against the same steps' process(), block by block:
// loud blocks, a glide through 0 dB, glides of every step, silence until every gate has closed,
// and loud blocks again, at varying block sizes. A gate
// closes while its filters still ring at around 1e-23, and clears them: a chained step whose gate
// counted otherwise would close at another block, or never, and its samples would differ.
TEST (FilterChain, ScheduledStepsMatchTheStepsRunOneAfterAnother)
{
    struct Steps
    {
        std::array<std::atomic<float>, 5> values;
        LowShelfStep lowShelf { &values[0] };
        Bell500HzStep bell500 { &values[1] };
        Bell2kHzStep bell2k { &values[2] };
        HiShelfStep hiShelf { &values[3] };
        TiltStep tilt { &values[4] };

        Steps()
        {
            const float initial[] = { 6.0f, 4.0f, -5.0f, 3.0f, -2.0f };
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = initial[k];
            for (auto* step : std::initializer_list<AudioProcessingStep*> { &lowShelf, &bell500, &bell2k, &hiShelf, &tilt })
                step->prepare (filtertest::makeSpec (48000.0, 512, 2));
        }
    };
    Steps one, other;
    FilterChain chain;
    juce::Random rng (41);

    // 40 loud blocks, 0.8 s of silence (longer than every step's tail), 20 loud blocks.
    int silentSamples = 0, loudAfter = 0;
    for (int block = 0; loudAfter < 20; ++block)
    {
        const int length = 1 + (block * 37) % 300;
        juce::AudioBuffer<float> expected (2, length), actual (2, length);
        const bool loud = block < 40 || silentSamples >= 38400;
        loudAfter += block >= 40 && loud ? 1 : 0;
        if (loud)
            filtertest::fillNoise (expected, rng, 0.5f);
        else
            expected.clear();
        silentSamples += loud ? 0 : length;
        actual.makeCopyOf (expected);

        // Blocks 10 to 14: the low bell glides through 0 dB to a cut and back to a boost; from
        // block 20 on, every step glides to another value within its sign and back, each fifth
        // block, the glides overlapping the gates' counting.
        for (auto* steps : { &one, &other })
        {
            if (block == 10 || block == 14)
                steps->values[1] = block == 10 ? -3.0f : 4.0f;
            if (block >= 20 && block % 5 == 0)
            {
                const bool away = block % 10 == 0;
                const float values[] = { away ? 2.0f : 6.0f, away ? 1.0f : 4.0f, away ? -1.0f : -5.0f, away ? 5.0f : 3.0f, away ? -4.0f : -2.0f };
                for (size_t k = 0; k < 5; ++k)
                    steps->values[k] = values[k];
            }
        }

        one.lowShelf.process (expected);
        one.bell500.process (expected);
        one.bell2k.process (expected);
        one.hiShelf.process (expected);
        one.tilt.process (expected);

        const auto schedule = [&] (auto& step)
        {
            switch (step.planBlock (length))
            {
                case FilterStepCore::Plan::untouched: break;
                case FilterStepCore::Plan::chained: step.chainSets (actual, chain); break;
                case FilterStepCore::Plan::alone:
                    chain.run (actual);
                    step.processPlanned (actual);
                    break;
            }
        };
        schedule (other.lowShelf);
        schedule (other.bell500);
        schedule (other.bell2k);
        schedule (other.hiShelf);
        schedule (other.tilt);
        chain.run (actual);

        ASSERT_TRUE (filtertest::bitIdentical (expected, actual)) << "block " << block << " of " << length;
    }
}
