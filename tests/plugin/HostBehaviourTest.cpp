// How the processor copes with hosts that do not keep to what they announced: blocks longer than
// prepared, blocks before any preparation, odd preparations, more channels than prepared, sample
// rate changes; and glides that come out the same however the host cuts the audio into blocks.

#include "plugin/Processor.h"
#include "plugin/ParameterIds.h"
#include "support/ScopedEnvironment.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace
{
juce::AudioBuffer<float> noise (int channels, int samples, int seed = 42)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random rng (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, 0.8f * (rng.nextFloat() - 0.5f));
    return b;
}

void set (Processor& processor, const juce::ParameterID& id, float plain)
{
    auto* p = processor.getAppState().parameters.getParameter (id.getParamID());
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

void engageEverything (Processor& processor)
{
    for (const auto& [id, value] : std::initializer_list<std::pair<const juce::ParameterID&, float>> {
             { ParameterIds::hiShelfGain, 4.0f }, { ParameterIds::lowShelfGain, 5.0f }, { ParameterIds::bell500HzGain, -3.0f }, { ParameterIds::bell2kHzGain, 6.0f },
             { ParameterIds::tiltGain, -2.0f }, { ParameterIds::analogEnabled, 1.0f }, { ParameterIds::colorAmount, 100.0f }, { ParameterIds::outputGain, -3.0f } })
        set (processor, id, value);
}

// Runs `input` through the processor in blocks of `blockSize` (the last one may be shorter);
// `beforeBlock` is called with each block's first sample position.
juce::AudioBuffer<float> render (Processor& processor, const juce::AudioBuffer<float>& input, int blockSize,
                                 const std::function<void (int)>& beforeBlock = {})
{
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start);
        const auto length = std::min (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
    return output;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
}

TEST (HostBehaviour, OddHostCallsNeitherCrashNorDiffer)
{
    StderrCapture quiet;
    struct Case
    {
        const char* name;
        juce::AudioChannelSet layout;
        int preparedBlock;       // 0: no preparation at all
        int processedBlock;
        int processedChannels;
        bool processes;          // false: the audio must come out unchanged
    };
    const Case cases[] = {
        { "prepared 64, processed 4096", juce::AudioChannelSet::stereo(), 64, 4096, 2, true },
        { "prepared 512, processed 513", juce::AudioChannelSet::stereo(), 512, 513, 2, true },
        { "prepared 1, processed 300", juce::AudioChannelSet::mono(), 1, 300, 1, true },
        { "a block before any preparation", juce::AudioChannelSet::stereo(), 0, 512, 2, false },
        { "prepared with 0 samples", juce::AudioChannelSet::stereo(), -1, 512, 2, false },
        { "prepared with -5 samples", juce::AudioChannelSet::stereo(), -5, 512, 2, false },
        { "mono prepared, stereo processed", juce::AudioChannelSet::mono(), 512, 512, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor processor;
        ASSERT_TRUE (processor.setBusesLayout ({ { c.layout }, { c.layout } }));
        engageEverything (processor);
        if (c.preparedBlock != 0)
            processor.prepareToPlay (48000.0, c.preparedBlock == -1 ? 0 : c.preparedBlock);

        const auto input = noise (c.processedChannels, c.processedBlock * 3);
        const auto output = render (processor, input, c.processedBlock);
        ASSERT_TRUE (allFinite (output));

        if (! c.processes)
        {
            EXPECT_EQ (largestDifference (output, input), 0.0f);
            continue;
        }

        // The same audio through an instance prepared for the whole length at once.
        Processor reference;
        ASSERT_TRUE (reference.setBusesLayout ({ { c.layout }, { c.layout } }));
        engageEverything (reference);
        reference.prepareToPlay (48000.0, input.getNumSamples());
        const auto expected = render (reference, input, input.getNumSamples());
        EXPECT_GT (largestDifference (expected, input), 0.01f);   // really processed
        EXPECT_LT (largestDifference (output, expected), 1.0e-6f);
    }
}

TEST (HostBehaviour, LatencyIsZeroWheneverTheAudioIsNotDelayed)
{
    StderrCapture quiet;
    Processor processor;
    set (processor, ParameterIds::outputGain, 4.0f);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    processor.prepareToPlay (48000.0, 512);
    const auto latency = processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    processor.prepareToPlay (32000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    const auto input = noise (2, 2048);
    EXPECT_EQ (largestDifference (render (processor, input, 512), input), 0.0f);   // bit-exact pass-through

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), latency);

    // Without channels there is nothing to delay either.
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::disabled() }, { juce::AudioChannelSet::disabled() } }));
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (HostBehaviour, GlidesDoNotDependOnTheHostsBlockSize)
{
    // Every gain changes at sample 0 and again at sample 204800, a multiple of every block size
    // below but 100, which the changes land on as well (204800 = 2048 x 100): full glides run at
    // both, and the outputs must agree whatever the blocks.
    StderrCapture quiet;
    constexpr int changeAt = 204800;
    const auto input = [] {
        auto b = noise (2, changeAt + 8192, 7);
        for (int ch = 0; ch < 2; ++ch)   // plus a tone, so every band has something to act on
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.getWritePointer (ch)[i] += 0.3f * float (std::sin (2.0 * juce::MathConstants<double>::pi * 97.0 * i / 48000.0));
        return b;
    }();

    auto renderWithBlocks = [&] (int blockSize)
    {
        Processor processor;
        processor.prepareToPlay (48000.0, blockSize);
        return render (processor, input, blockSize, [&] (int start) {
            if (start == 0)
                engageEverything (processor);
            else if (start == changeAt)
                for (const auto& [id, value] : std::initializer_list<std::pair<const juce::ParameterID&, float>> {
                         { ParameterIds::hiShelfGain, -6.0f }, { ParameterIds::lowShelfGain, -4.0f }, { ParameterIds::bell500HzGain, 6.0f },
                         { ParameterIds::bell2kHzGain, -6.0f }, { ParameterIds::tiltGain, 6.0f }, { ParameterIds::colorAmount, 20.0f },
                         { ParameterIds::outputGain, 5.0f } })
                    set (processor, id, value);
        });
    };

    const auto reference = renderWithBlocks (32);
    EXPECT_GT (largestDifference (reference, input), 0.1f);
    for (const int blockSize : { 100, 512, 8192 })
        EXPECT_LT (largestDifference (renderWithBlocks (blockSize), reference), 2.0e-5f) << "blocks of " << blockSize;
}

// The same to the bit, whatever the host's block size, in mono and stereo, on the widest
// instruction set and on the baseline: every parameter set away from its default before the
// first block, so that every step glides through the first blocks (and the analogue amount with
// them), then rests. The kernels that take several samples at once treat a block's end with the
// same arithmetic as its middle.
class OutputIsBlockSizeIndependent : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

TEST_P (OutputIsBlockSizeIndependent, ToTheBit)
{
    const int channels = std::get<0> (GetParam());
    const bool heldToBaseline = std::get<1> (GetParam());
    StderrCapture quiet;
    const auto input = noise (channels, 8192, 3);
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (channels);

    auto renderWithBlocks = [&] (int blockSize)
    {
        std::optional<ScopedEnvironment> held;
        if (heldToBaseline)
            held.emplace ("TALVO_INSTRUCTION_SET", "baseline");
        Processor processor;
        held.reset();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSet);
        layout.outputBuses.add (channelSet);
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (48000.0, blockSize);
        return render (processor, input, blockSize, [&] (int start) {
            if (start == 0)
                engageEverything (processor);
        });
    };

    const auto reference = renderWithBlocks (512);
    EXPECT_GT (largestDifference (reference, input), 0.1f);
    for (const int blockSize : { 1, 2, 3, 16, 31, 32, 33, 64, 4096 })
    {
        const auto output = renderWithBlocks (blockSize);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), reference.getSample (ch, i))
                    << "blocks of " << blockSize << ", channel " << ch << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (ChannelsAndInstructionSets, OutputIsBlockSizeIndependent,
                          ::testing::Combine (::testing::Values (1, 2), ::testing::Values (false, true)),
                          [] (const auto& info)
                          {
                              return (std::get<0> (info.param) == 1 ? std::string ("mono") : std::string ("stereo"))
                                     + (std::get<1> (info.param) ? "_baseline" : "");
                          });
