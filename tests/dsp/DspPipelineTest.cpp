#include "dsp/DspPipeline.h"
#include "plugin/ParameterIds.h"
#include "plugin/AppState.h"
#include "support/AllocationCounter.h"
#include "support/HostProcessor.h"
#include "support/ReferenceMath.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
struct PipelineFixture : ::testing::Test
{
    HostProcessor host;
    AppState appState { host };
    std::vector<int> latencyCalls;
    DspPipeline pipeline { appState, [this] (int latency) { latencyCalls.push_back (latency); } };

    void set (const juce::ParameterID& id, float plain)
    {
        auto* p = appState.parameters.getParameter (id.getParamID());
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    static juce::AudioBuffer<float> noise (int channels, int samples, int seed = 1)
    {
        juce::AudioBuffer<float> b (channels, samples);
        juce::Random rng (seed);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                b.setSample (ch, i, rng.nextFloat() - 0.5f);
        return b;
    }

    static bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return false;
        return true;
    }
};
}

TEST_F (PipelineFixture, PreparationDecidesWhetherBlocksAreProcessed)
{
    set (ParameterIds::outputGain, -6.0f);
    struct Case { double rate; int channels; bool processes; };
    for (auto c : { Case { 44100.0, 2, true }, Case { 32000.0, 2, false }, Case { 44099.0, 1, false },
                    Case { 48000.0, 0, false }, Case { 192000.0, 1, true } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " channels");
        pipeline.prepare (c.rate, 256, c.channels);

        auto buffer = noise (std::max (1, c.channels), 256);
        const auto original = buffer;
        pipeline.process (buffer);
        EXPECT_EQ (identical (buffer, original), ! c.processes);
    }
}

TEST_F (PipelineFixture, UnpreparedPipelineLetsTheMonitorsFallToRest)
{
    pipeline.prepare (48000.0, 512, 2);
    auto loud = noise (2, 512);
    pipeline.process (loud);
    EXPECT_GT (appState.inputMonitor->getTargetValue(), 0.1f);
    EXPECT_GT (appState.outputMonitor->getTargetValue(), 0.1f);

    pipeline.prepare (32000.0, 512, 2);
    auto buffer = noise (2, 512);
    pipeline.process (buffer);
    EXPECT_EQ (appState.inputMonitor->getTargetValue(), 0.0f);
    EXPECT_EQ (appState.outputMonitor->getTargetValue(), 0.0f);
}

TEST_F (PipelineFixture, AZeroSampleBlockClearsTheMonitorsInsteadOfProcessing)
{
    pipeline.prepare (48000.0, 512, 2);
    auto loud = noise (2, 512);
    pipeline.process (loud);
    juce::AudioBuffer<float> empty (2, 0);
    pipeline.process (empty);
    EXPECT_EQ (appState.inputMonitor->getTargetValue(), 0.0f);
    EXPECT_EQ (appState.outputMonitor->getTargetValue(), 0.0f);
}

TEST_F (PipelineFixture, MetersReadTheLevelBeforeAndAfterTheChain)
{
    set (ParameterIds::outputGain, -6.0f);
    pipeline.prepare (48000.0, 480, 2);
    juce::AudioBuffer<float> buffer (2, 480);
    ref::fillSine (buffer, 1000.0, 48000.0, 0.5);
    pipeline.process (buffer);
    // Sine RMS is amplitude / sqrt 2; the output is 6 dB down (the oversampling filters move the
    // phase but barely the level of a 1 kHz tone; the first block holds the filters' start-up).
    EXPECT_NEAR (appState.inputMonitor->getTargetValue(), 0.5 / std::sqrt (2.0), 1e-4);
    ref::fillSine (buffer, 1000.0, 48000.0, 0.5, 480);
    pipeline.process (buffer);
    EXPECT_NEAR (appState.outputMonitor->getTargetValue(), 0.5 / std::sqrt (2.0) * ref::dbToGain (-6.0), 2e-3);
}

TEST_F (PipelineFixture, LatencyIsReportedTwiceOnFirstPreparationAndOnceAfter)
{
    StderrCapture quiet;
    pipeline.prepare (48000.0, 512, 2);
    ASSERT_EQ (latencyCalls.size(), 2u);
    EXPECT_EQ (latencyCalls[0], latencyCalls[1]);
    EXPECT_GT (latencyCalls[0], 0);

    pipeline.prepare (48000.0, 512, 2);
    EXPECT_EQ (latencyCalls.size(), 3u);

    // An unusable preparation passes audio through undelayed and says so, once.
    pipeline.prepare (22050.0, 512, 2);
    pipeline.prepare (32000.0, 512, 2);
    ASSERT_EQ (latencyCalls.size(), 4u);
    EXPECT_EQ (latencyCalls.back(), 0);
}

TEST_F (PipelineFixture, WritesItsDiagnosticLines)
{
    StderrCapture capture;
    pipeline.prepare (48000.0, 512, 2);
    EXPECT_EQ (capture.lines(), (std::vector<std::string> { "prepareToPlay called: sampleRate=48000, samplesPerBlock=512",
                                                            "prepareToPlay completed successfully" }));
}

TEST_F (PipelineFixture, BypassedPulseComesOutAtTheLatencyWhereTheProcessedOneDoes)
{
    for (const int blockSize : { 1, 2, 4, 64, 512 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        constexpr int total = 4096, pulseAt = 2000;

        auto run = [&] (bool bypassed)
        {
            pipeline.prepare (48000.0, blockSize, 2);
            std::vector<float> out;
            for (int start = 0; start < total; start += blockSize)
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                buffer.clear();
                for (int i = 0; i < blockSize; ++i)
                    if (start + i == pulseAt)
                        for (int ch = 0; ch < 2; ++ch)
                            buffer.setSample (ch, i, 1.0f);
                bypassed ? pipeline.processBypassed (buffer) : pipeline.process (buffer);
                for (int i = 0; i < blockSize; ++i)
                    out.push_back (buffer.getSample (1, i));
            }
            return out;
        };

        const auto bypassed = run (true);
        const int latency = latencyCalls.back();
        ASSERT_GT (latency, blockSize < 6 ? blockSize : 0);   // the small blocks are shorter than the latency
        for (int n = 0; n < total; ++n)
            ASSERT_EQ (bypassed[size_t (n)], n == pulseAt + latency ? 1.0f : 0.0f) << "sample " << n;

        // Through the steps at their defaults only the oversampling filters act: their impulse
        // response peaks at the same sample.
        const auto processed = run (false);
        const auto peak = std::max_element (processed.begin(), processed.end(),
                                            [] (float x, float y) { return std::abs (x) < std::abs (y); });
        EXPECT_EQ (peak - processed.begin(), pulseAt + latency);
    }
}

TEST_F (PipelineFixture, EnteringBypassContinuesTheDrySignal)
{
    // The dry path is fed while processing too, so the bypass fades into the input delayed by
    // the latency right from the switch. A second pipeline that never bypasses gives the
    // processed audio W; during the fade the output is W + (D - W) x m with m rising by one
    // fade step per sample, from which the dry audio D is recovered and checked.
    HostProcessor otherHost;
    AppState otherState (otherHost);
    DspPipeline reference (otherState, [] (int) {});
    pipeline.prepare (48000.0, 64, 1);
    reference.prepare (48000.0, 64, 1);
    const int latency = latencyCalls.back();
    const auto fadeLength = int (std::round (DspPipeline::bypassFadeSeconds * 48000.0));
    constexpr int switchAt = 640;

    const auto input = noise (1, 64 * 40, 9);
    std::vector<float> out, wet;
    for (int b = 0; b < 40; ++b)
    {
        juce::AudioBuffer<float> buffer (1, 64), processed (1, 64);
        buffer.copyFrom (0, 0, input, 0, b * 64, 64);
        processed.copyFrom (0, 0, input, 0, b * 64, 64);
        b * 64 < switchAt ? pipeline.process (buffer) : pipeline.processBypassed (buffer);
        reference.process (processed);
        for (int i = 0; i < 64; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            wet.push_back (processed.getSample (0, i));
        }
    }

    for (int n = switchAt; n < switchAt + fadeLength; ++n)
    {
        const auto mix = double (n - switchAt + 1) / fadeLength;
        const auto dry = wet[size_t (n)] + (out[size_t (n)] - wet[size_t (n)]) / mix;
        ASSERT_NEAR (dry, input.getSample (0, n - latency), 2e-3) << "sample " << n;
    }
    for (int n = switchAt + fadeLength; n < int (out.size()); ++n)
        ASSERT_EQ (out[size_t (n)], input.getSample (0, n - latency)) << "sample " << n;
}

TEST_F (PipelineFixture, TogglingBypassDoesNotClick)
{
    // A boosted, coloured sine, bypassed and resumed in both directions at several block sizes:
    // no step from one sample to the next is larger than the sine's own largest steps allow.
    for (const auto& [id, value] : std::initializer_list<std::pair<const juce::ParameterID&, float>> {
             { ParameterIds::lowShelfGain, 6.0f }, { ParameterIds::bell500HzGain, 6.0f }, { ParameterIds::bell2kHzGain, 6.0f }, { ParameterIds::hiShelfGain, 6.0f },
             { ParameterIds::tiltGain, 6.0f }, { ParameterIds::analogEnabled, 1.0f }, { ParameterIds::colorAmount, 100.0f }, { ParameterIds::outputGain, 6.0f } })
        set (id, value);

    for (const int blockSize : { 32, 256, 1024 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        pipeline.prepare (48000.0, blockSize, 2);
        const int total = 48000;
        juce::AudioBuffer<float> signal (2, total);
        ref::fillSine (signal, 440.0, 48000.0, 0.25);
        std::vector<float> out;
        for (int start = 0; start + blockSize <= total; start += blockSize)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal, ch, start, blockSize);
            // Processed, bypassed from 0.25 s, processed again from 0.5 s, bypassed from 0.75 s.
            const auto quarter = start * 4 / total;
            quarter % 2 == 1 ? pipeline.processBypassed (buffer) : pipeline.process (buffer);
            for (int i = 0; i < blockSize; ++i)
                out.push_back (buffer.getSample (0, i));
        }

        // The largest steps of the steady processed and bypassed stretches (away from the switches).
        auto largestStep = [&] (size_t from, size_t to)
        {
            float step = 0.0f;
            for (size_t n = from + 1; n < to; ++n)
                step = std::max (step, std::abs (out[n] - out[n - 1]));
            return step;
        };
        const auto steady = std::max (largestStep (2000, 10000), largestStep (14000, 22000));
        ASSERT_GT (steady, 0.01f);
        // From after the sine's own start-up at sample 0 to the end, across all three switches.
        EXPECT_LT (largestStep (1000, out.size()), steady * 1.05f + 0.002f);
    }
}

TEST_F (PipelineFixture, BlocksBeforeAnyPreparationPassUnchanged)
{
    set (ParameterIds::outputGain, 6.0f);
    auto buffer = noise (2, 512);
    const auto original = buffer;
    pipeline.process (buffer);
    EXPECT_TRUE (identical (buffer, original));
    pipeline.processBypassed (buffer);
    EXPECT_TRUE (identical (buffer, original));
    EXPECT_TRUE (latencyCalls.empty());   // no latency before a preparation
}

TEST_F (PipelineFixture, TailIsTheLongestStepTail)
{
    EXPECT_DOUBLE_EQ (pipeline.getTailLengthSeconds(), 0.45);
    set (ParameterIds::lowShelfGain, 6.0f);
    EXPECT_DOUBLE_EQ (pipeline.getTailLengthSeconds(), 0.45);
}

TEST_F (PipelineFixture, AudioCallsDoNotAllocate)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    set (ParameterIds::lowShelfGain, 3.0f);
    set (ParameterIds::analogEnabled, 1.0f);
    set (ParameterIds::colorAmount, 60.0f);
    pipeline.prepare (48000.0, 512, 2);
    auto buffer = noise (2, 512);

    set (ParameterIds::tiltGain, 4.0f);   // a ramp starts: coefficients are recomputed in the blocks below
    auto longBlock = noise (2, 4096);
    AllocationCounter counter;
    for (int b = 0; b < 20; ++b)
    {
        pipeline.process (buffer);
        pipeline.processBypassed (buffer);
    }
    pipeline.process (longBlock);   // longer than prepared
    pipeline.processBypassed (longBlock);
    EXPECT_EQ (counter.heapCalls(), 0u);
    EXPECT_EQ (counter.locks(), 0u);
}

TEST_F (PipelineFixture, RecoversWithinOneBlockFromNonFiniteInput)
{
    for (const auto& [id, value] : std::initializer_list<std::pair<const juce::ParameterID&, float>> {
             { ParameterIds::lowShelfGain, 4.0f }, { ParameterIds::bell2kHzGain, -3.0f }, { ParameterIds::tiltGain, 2.0f },
             { ParameterIds::analogEnabled, 1.0f }, { ParameterIds::colorAmount, 70.0f }, { ParameterIds::outputGain, -2.0f } })
        set (id, value);

    // A pipeline that never saw the bad block, to compare with after recovery.
    HostProcessor otherHost;
    AppState otherState (otherHost);
    DspPipeline fresh (otherState, [] (int) {});
    for (auto* p : appState.parameters.processor.getParameters())
        otherState.parameters.processor.getParameters()[p->getParameterIndex()]->setValueNotifyingHost (p->getValue());

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        pipeline.prepare (48000.0, 256, 2);
        fresh.prepare (48000.0, 256, 2);

        auto warmUp = noise (2, 256, 3);
        pipeline.process (warmUp);

        auto burst = noise (2, 256, 4);
        burst.setSample (1, 100, bad);
        pipeline.process (burst);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (burst.getSample (ch, i), 0.0f);
        EXPECT_TRUE (std::isfinite (appState.inputMonitor->getTargetValue()));
        EXPECT_TRUE (std::isfinite (appState.outputMonitor->getTargetValue()));

        // The next finite block comes out as from a pipeline that never saw the burst.
        auto after = noise (2, 256, 5);
        auto reference = after;
        pipeline.process (after);
        fresh.process (reference);
        EXPECT_TRUE (identical (after, reference));
        EXPECT_GT (after.getMagnitude (0, 256), 0.01f);
        EXPECT_TRUE (std::isfinite (appState.outputMonitor->getCurrentValue()));
    }
}

namespace
{
// A pipeline with parameters of its own, for comparing one run with another.
struct Chain
{
    HostProcessor host;
    AppState state { host };
    int latency = 0;   // as the pipeline last reported it
    DspPipeline pipeline { state, [this] (int reported) { latency = reported; } };

    using Settings = std::vector<std::pair<const juce::ParameterID*, float>>;

    void apply (const Settings& settings)
    {
        for (const auto& [id, plain] : settings)
        {
            auto* p = state.parameters.getParameter (id->getParamID());
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }
    }
};

const Chain::Settings boostedLowShelf { { &ParameterIds::lowShelfGain, 6.0f } };
const Chain::Settings everythingOn { { &ParameterIds::lowShelfGain, 6.0f }, { &ParameterIds::bell500HzGain, -4.0f },
                                     { &ParameterIds::bell2kHzGain, 3.0f },  { &ParameterIds::hiShelfGain, 5.0f },
                                     { &ParameterIds::tiltGain, -3.0f },     { &ParameterIds::analogEnabled, 1.0f },
                                     { &ParameterIds::colorAmount, 80.0f },  { &ParameterIds::outputGain, -2.0f } };

// A low tone and a mid tone together, as in a mix: the low one shows the shelf's slow settling.
juce::AudioBuffer<float> lowAndMid (int channels, int samples)
{
    juce::AudioBuffer<float> signal (channels, samples), mid (channels, samples);
    ref::fillSine (signal, 60.0, 48000.0, 0.4);
    ref::fillSine (mid, 1000.0, 48000.0, 0.2);
    for (int ch = 0; ch < channels; ++ch)
        signal.addFrom (ch, 0, mid, ch, 0, samples);
    return signal;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    float worst = 0.0f;
    for (int i = from; i < to; ++i)
        worst = std::max (worst, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return worst;
}
}

TEST (DspPipelineBypass, ResumingContinuesExactlyAsIfNeverBypassed)
{
    // One pipeline bypassed from 0.5 s to 2.5 s, one never: from the end of the crossfade after
    // the switch back, their outputs are the same. (Filters restarted from silence instead differ
    // for tens of milliseconds: a swell of the low tone.)
    constexpr double rate = 48000.0;
    constexpr int total = 3 * 48000;
    const auto fadeLength = int (std::round (DspPipeline::bypassFadeSeconds * rate));
    const auto input = lowAndMid (2, total);

    for (const auto* settings : { &boostedLowShelf, &everythingOn })
        for (const int blockSize : { 32, 512, 4096 })
        {
            SCOPED_TRACE ((settings == &boostedLowShelf ? "boosted low shelf" : "everything on")
                          + std::string (", blocks of ") + std::to_string (blockSize));
            Chain bypassed, never;
            for (auto* chain : { &bypassed, &never })
            {
                chain->apply (*settings);
                chain->pipeline.prepare (rate, blockSize, 2);
            }

            const int bypassFrom = (24000 / blockSize + 1) * blockSize;
            const int resumeAt = (120000 / blockSize + 1) * blockSize;
            auto out = input, reference = input;
            for (int start = 0; start + blockSize <= total; start += blockSize)
            {
                juce::AudioBuffer<float> a (out.getArrayOfWritePointers(), 2, start, blockSize);
                juce::AudioBuffer<float> b (reference.getArrayOfWritePointers(), 2, start, blockSize);
                if (start >= bypassFrom && start < resumeAt)
                    bypassed.pipeline.processBypassed (a);
                else
                    bypassed.pipeline.process (a);
                never.pipeline.process (b);
            }

            const int end = total / blockSize * blockSize;
            ASSERT_LT (resumeAt + fadeLength, end);
            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (largestDifference (out, reference, ch, resumeAt + fadeLength, end), 0.0f) << "channel " << ch;
                // And the processing is really on there: the output is not the input.
                EXPECT_GT (largestDifference (out, input, ch, resumeAt + fadeLength, end), 0.05f) << "channel " << ch;
            }
        }
}

TEST (DspPipelineBypass, TheFirstBlockAfterAPreparationIsInTheModeAskedFor)
{
    // Prepared with settings that change the sound, and asked for bypass at once: the very first
    // samples are the dry input (delayed by the latency), with no fade from processed audio; and
    // the same after a second preparation in the middle of processed audio.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 1024;
    Chain chain;
    chain.apply (everythingOn);
    const auto input = lowAndMid (2, 3 * blockSize);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "first preparation" : "second preparation");
        if (round == 1)
        {
            auto processed = input;
            chain.pipeline.process (processed);   // longer than prepared: worked through in pieces
        }
        chain.pipeline.prepare (rate, blockSize, 2);
        const int latency = chain.latency;
        ASSERT_GT (latency, 0);

        juce::AudioBuffer<float> block (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, 0, blockSize);
        chain.pipeline.processBypassed (block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (block.getSample (ch, i), i < latency ? 0.0f : input.getSample (ch, i - latency))
                    << "channel " << ch << ", sample " << i;
    }
}

TEST (DspPipelineBypass, BlocksLongerThanPreparedAreBypassedLikePreparedOnes)
{
    // A block longer than prepared is worked through in pieces of the prepared size, and bypassed,
    // every piece must be bypassed. The same audio in long blocks and in blocks of the prepared
    // size must come out the same to the bit: bypassed from the start, and switched to bypass in
    // the middle of processed audio, where the long blocks are cut where the short ones end so
    // that the steps see the same pieces and the crossfade runs across two of them. Once bypass
    // has settled, the output is the input delayed by the latency.
    constexpr double rate = 48000.0;
    constexpr int preparedSize = 256;
    const auto fadeLength = int (std::round (DspPipeline::bypassFadeSeconds * rate));
    ASSERT_GT (fadeLength, preparedSize);   // the crossfade spans pieces

    // A fresh pipeline with everything on takes the input in the given blocks: processed in those
    // starting before `switchAt`, bypassed in the others.
    int latency = -1;
    auto run = [&] (const juce::AudioBuffer<float>& input, const std::vector<int>& blocks, int switchAt)
    {
        Chain chain;
        chain.apply (everythingOn);
        chain.pipeline.prepare (rate, preparedSize, 2);
        latency = chain.latency;
        auto out = input;
        int start = 0;
        for (const int length : blocks)
        {
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, length);
            if (start < switchAt)
                chain.pipeline.process (block);
            else
                chain.pipeline.processBypassed (block);
            start += length;
        }
        EXPECT_EQ (start, input.getNumSamples());
        return out;
    };

    auto preparedBlocks = [&] (int total)
    {
        std::vector<int> blocks;
        for (int start = 0; start < total; start += preparedSize)
            blocks.push_back (std::min (preparedSize, total - start));
        return blocks;
    };

    // The input `latency` samples late, silence before it.
    auto delayed = [&] (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> expected (input.getNumChannels(), input.getNumSamples());
        expected.clear();
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            expected.copyFrom (ch, latency, input, ch, 0, input.getNumSamples() - latency);
        return expected;
    };

    {
        SCOPED_TRACE ("bypassed from the start");
        const std::vector<int> longBlocks { 1000, 257, 4096, 16384 };
        const auto input = PipelineFixture::noise (2, 1000 + 257 + 4096 + 16384, 31);
        const auto reference = run (input, preparedBlocks (input.getNumSamples()), 0);
        const auto out = run (input, longBlocks, 0);
        ASSERT_GT (latency, 0);
        const auto expected = delayed (input);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (largestDifference (out, reference, ch, 0, input.getNumSamples()), 0.0f) << "channel " << ch;
            EXPECT_EQ (largestDifference (reference, expected, ch, 0, input.getNumSamples()), 0.0f) << "channel " << ch;
            EXPECT_EQ (largestDifference (out, expected, ch, 0, input.getNumSamples()), 0.0f) << "channel " << ch;
        }
    }

    {
        SCOPED_TRACE ("bypassed after processing");
        constexpr int switchAt = 10 * preparedSize;
        std::vector<int> longBlocks (10, preparedSize);
        for (const int pieces : { 4, 10, 4, 10 })
            longBlocks.push_back (pieces * preparedSize);
        const auto total = switchAt + 28 * preparedSize;
        const auto input = PipelineFixture::noise (2, total, 32);
        const auto reference = run (input, preparedBlocks (total), switchAt);
        const auto out = run (input, longBlocks, switchAt);
        ASSERT_GT (latency, 0);
        ASSERT_LT (latency, switchAt);
        const auto expected = delayed (input);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (largestDifference (out, reference, ch, 0, total), 0.0f) << "channel " << ch;
            // Before the switch the processing is really on: the output is not the delayed input.
            EXPECT_GT (largestDifference (out, expected, ch, latency, switchAt), 0.05f) << "channel " << ch;
            EXPECT_EQ (largestDifference (reference, expected, ch, switchAt + fadeLength, total), 0.0f) << "channel " << ch;
            EXPECT_EQ (largestDifference (out, expected, ch, switchAt + fadeLength, total), 0.0f) << "channel " << ch;
        }
    }
}

TEST (DspPipelineChannels, AChannelMissingFromBlocksKeepsItsOwnState)
{
    // A pipeline prepared for N channels gets blocks with fewer now and then. Each of its channels
    // must come out as a one-channel pipeline fed only that channel's own blocks: a missing
    // channel's filters, oversampler and shaper neither run on another channel's audio nor
    // forget their own.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    struct Case { int prepared; std::vector<int> widths; };   // channels in each stretch of blocks
    for (const auto& c : { Case { 2, { 2, 1, 2 } }, Case { 3, { 3, 1, 2, 3, 1, 3 } } })
    {
        SCOPED_TRACE (std::to_string (c.prepared) + " channels prepared");
        constexpr int blocksPerStretch = 12;
        const int total = int (c.widths.size()) * blocksPerStretch * blockSize;
        const auto input = PipelineFixture::noise (c.prepared, total, 21);

        Chain wide;
        std::vector<std::unique_ptr<Chain>> single;
        wide.apply (everythingOn);
        wide.pipeline.prepare (rate, blockSize, c.prepared);
        for (int ch = 0; ch < c.prepared; ++ch)
        {
            single.push_back (std::make_unique<Chain>());
            single.back()->apply (everythingOn);
            single.back()->pipeline.prepare (rate, blockSize, 1);
        }

        for (int b = 0; b * blockSize < total; ++b)
        {
            const int width = c.widths[size_t (b / blocksPerStretch)];
            juce::AudioBuffer<float> block (width, blockSize);
            for (int ch = 0; ch < width; ++ch)
                block.copyFrom (ch, 0, input, ch, b * blockSize, blockSize);
            wide.pipeline.process (block);

            for (int ch = 0; ch < width; ++ch)
            {
                juce::AudioBuffer<float> alone (1, blockSize);
                alone.copyFrom (0, 0, input, ch, b * blockSize, blockSize);
                single[size_t (ch)]->pipeline.process (alone);
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (block.getSample (ch, i), alone.getSample (0, i))
                        << "block " << b << " (" << width << " channels), channel " << ch << ", sample " << i;
            }
        }
    }
}

TEST (DspPipelineChannels, BlocksOfAnyLengthAndWidthAllocateNothing)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    for (const int channels : { 1, 2, 3, 8, 40 })
    {
        SCOPED_TRACE (std::to_string (channels) + " channels");
        Chain chain;
        chain.apply (everythingOn);
        chain.pipeline.prepare (48000.0, 256, channels);
        auto full = PipelineFixture::noise (channels, 1000, 5);
        auto fewer = PipelineFixture::noise (std::max (1, channels - 1), 1000, 6);
        auto shortBlock = PipelineFixture::noise (channels, 100, 7);
        chain.apply ({ { &ParameterIds::tiltGain, 4.0f }, { &ParameterIds::colorAmount, 20.0f } });   // glides start

        AllocationCounter counter;
        for (int round = 0; round < 3; ++round)
        {
            chain.pipeline.process (full);   // longer than prepared
            chain.pipeline.process (fewer);
            chain.pipeline.process (shortBlock);
            chain.pipeline.processBypassed (full);
            chain.pipeline.processBypassed (fewer);
        }
        EXPECT_EQ (counter.heapCalls(), 0u);
        EXPECT_EQ (counter.locks(), 0u);
    }
}

TEST (DspPipelineParameters, NonFiniteValuesCountAsTheLastFiniteOne)
{
    // A host writes not-a-number or an infinity into one parameter in the middle of the audio:
    // the output is what it is when the parameter keeps its value: finite, and not silence.
    constexpr int blockSize = 256;
    const auto input = PipelineFixture::noise (2, 60 * blockSize, 8);
    const juce::ParameterID* const ids[] = { &ParameterIds::lowShelfGain, &ParameterIds::bell500HzGain, &ParameterIds::bell2kHzGain,
                                             &ParameterIds::hiShelfGain,  &ParameterIds::tiltGain,      &ParameterIds::analogEnabled,
                                             &ParameterIds::colorAmount,  &ParameterIds::outputGain };

    for (const auto* id : ids)
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (id->getParamID() + " = " + juce::String (bad));
            Chain hit, kept;
            for (auto* chain : { &hit, &kept })
            {
                chain->apply (everythingOn);
                chain->pipeline.prepare (48000.0, blockSize, 2);
            }

            auto out = input, reference = input;
            for (int b = 0; b < 60; ++b)
            {
                if (b == 20)
                    hit.state.parameters.getRawParameterValue (id->getParamID())->store (bad);
                juce::AudioBuffer<float> x (out.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
                juce::AudioBuffer<float> y (reference.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
                hit.pipeline.process (x);
                kept.pipeline.process (y);
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ (largestDifference (out, reference, ch, 0, out.getNumSamples()), 0.0f) << "channel " << ch;
                EXPECT_GT (out.getRMSLevel (ch, 40 * blockSize, 20 * blockSize), 0.05f) << "channel " << ch;
            }
        }
}
