#include "dsp/PolyphaseOversampler.h"

#include "support/JuceOversamplingOnGrid.h"
#include "support/SignalTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

// The oversampler against juce::dsp::Oversampling, whose designs it takes: the same
// configuration (two polyphase IIR stages, maximum quality, integer latency, fed in pieces cut
// where the oversampler snaps its states) on every signal of
// the table, for one, two and three channels, in blocks of changing size, on the widest
// instruction set this processor runs and on the baseline. Between up- and downsampling both get
// the same nonlinearity, as the saturation does. On the baseline on x86-64 they are the same to
// the bit, and the test holds them to it; the fused multiply-adds of the AVX2 copies (and other
// processors) must come within -130 dB of the reference's RMS, every sample within 1e-6 of the
// signal's peak. The oversampler designs its stages and works out its latency and the fractional
// delay that makes it whole on its own: equal latencies and samples equal to the bit (the
// compensating delay's coefficient included) show that its designs are Oversampling's.
namespace
{
using Set = KernelChoice::Set;
using Case = std::tuple<signals::Kind, int, Set>;

class OversamplerMatchesJuce : public ::testing::TestWithParam<Case>
{
};

float maxDifference (const juce::dsp::AudioBlock<float>& a, const juce::dsp::AudioBlock<float>& b, size_t channels)
{
    float worst = 0.0f;
    for (size_t ch = 0; ch < channels; ++ch)
        for (size_t i = 0; i < a.getNumSamples(); ++i)
        {
            const auto d = std::abs (a.getSample (static_cast<int> (ch), static_cast<int> (i)) - b.getSample (static_cast<int> (ch), static_cast<int> (i)));
            worst = std::isnan (d) ? std::numeric_limits<float>::infinity() : std::max (worst, d);
        }
    return worst;
}
}

TEST_P (OversamplerMatchesJuce, UpAndDownSampleLikeTheReference)
{
    const auto [kind, numChannels, set] = GetParam();
    constexpr int maximumBlock = 512;
    const auto channels = static_cast<size_t> (numChannels);

    JuceOversamplingOnGrid reference (channels, maximumBlock);
    PolyphaseOversampler oversampler (set);
    oversampler.prepare ({ 48000.0, static_cast<juce::uint32> (maximumBlock), static_cast<juce::uint32> (numChannels) });

    EXPECT_EQ (oversampler.getLatencyInSamples(), static_cast<int> (reference.getLatencyInSamples()));

    const auto input = signals::make (kind, numChannels, 8192);
    const auto bound = 1.0e-6f * signals::peak (input);
    auto expected = input;
    auto actual = input;

    float worstUp = 0.0f, worstDown = 0.0f;
    int start = 0;
    for (int blockIndex = 0; start < input.getNumSamples(); ++blockIndex)
    {
        const auto length = std::min (input.getNumSamples() - start, std::array<int, 5> { 512, 1, 77, 256, 3 }[blockIndex % 5]);
        auto expectedBlock = juce::dsp::AudioBlock<float> (expected).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));
        auto actualBlock = juce::dsp::AudioBlock<float> (actual).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));

        auto expectedUp = reference.processSamplesUp (expectedBlock);
        auto actualUp = oversampler.processSamplesUp (actualBlock);
        ASSERT_EQ (actualUp.getNumSamples(), 4u * static_cast<size_t> (length));
        ASSERT_EQ (actualUp.getNumChannels(), channels);
        worstUp = std::max (worstUp, maxDifference (expectedUp, actualUp, channels));

        for (auto* up : { &expectedUp, &actualUp })
            for (size_t ch = 0; ch < channels; ++ch)
                for (size_t i = 0; i < up->getNumSamples(); ++i)
                    up->getChannelPointer (ch)[i] = std::tanh (1.5f * up->getChannelPointer (ch)[i]);

        reference.processSamplesDown (expectedBlock);
        oversampler.processSamplesDown (actualBlock);
        start += length;
    }
    worstDown = maxDifference (juce::dsp::AudioBlock<float> (expected), juce::dsp::AudioBlock<float> (actual), channels);

#if defined(__x86_64__) || defined(_M_X64)
    const bool exact = ! KernelChoice::usesAvx2 (set);
#else
    const bool exact = false;
#endif
    if (kind == signals::Kind::denormalTail)
    {
        // Oversampling also snaps states within 1e-8 of zero at the end of every call, and here
        // some blocks end between the oversampler's snaps: a signal whose states all lie within
        // 1e-8 of zero (this one peaks at 1e-30) then comes out differently, below 1e-30.
        EXPECT_LE (worstUp, 1.0e-30f);
        EXPECT_LE (worstDown, 1.0e-30f);
    }
    else if (exact)
    {
        EXPECT_EQ (worstUp, 0.0f);
        EXPECT_EQ (worstDown, 0.0f);
    }
    else
    {
        EXPECT_LE (worstUp, bound);
        EXPECT_LE (worstDown, bound);
        const auto d = signals::difference (expected, actual);
        if (d.expectedSilent)
            EXPECT_EQ (d.worst, 0.0f);
        else
            EXPECT_LE (d.relativeDb, -130.0);
    }
    if (kind == signals::Kind::silence)
        EXPECT_EQ (signals::peak (actual), 0.0f);
    else
        EXPECT_GT (signals::peak (actual), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (SignalsAndChannels, OversamplerMatchesJuce,
                          ::testing::Combine (::testing::ValuesIn (signals::all()), ::testing::Values (1, 2, 3),
                                              ::testing::Values (Set::best, Set::baseline)),
                          [] (const auto& info)
                          {
                              return signals::name (std::get<0> (info.param)) + "_" + std::to_string (std::get<1> (info.param)) + "ch"
                                     + (std::get<2> (info.param) == Set::baseline ? "_baseline" : "");
                          });

TEST (PolyphaseOversampler, ResetStartsAfreshLikeANewOne)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 256, 2 };
    PolyphaseOversampler used, fresh;
    used.prepare (spec);
    fresh.prepare (spec);

    auto noise = signals::make (signals::Kind::noise, 2, 256);
    juce::dsp::AudioBlock<float> block (noise);
    used.processSamplesUp (block);
    used.processSamplesDown (block);
    used.reset();

    auto a = signals::make (signals::Kind::sweep, 2, 256);
    auto b = a;
    juce::dsp::AudioBlock<float> blockA (a), blockB (b);
    used.processSamplesUp (blockA);
    used.processSamplesDown (blockA);
    fresh.processSamplesUp (blockB);
    fresh.processSamplesDown (blockB);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}
