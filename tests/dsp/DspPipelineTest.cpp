#include "dsp/DspPipeline.h"
#include "plugin/AppState.h"
#include "support/AllocationCounter.h"
#include "support/HostProcessor.h"
#include "support/ReferenceMath.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

namespace
{
struct PipelineFixture : ::testing::Test
{
    HostProcessor host;
    AppState appState { host };
    std::vector<int> latencyCalls;
    DspPipeline pipeline { appState, [this] (int latency) { latencyCalls.push_back (latency); } };

    void set (const char* id, float plain)
    {
        auto* p = appState.parameters.getParameter (id);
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
    set ("outputGain", -6.0f);
    struct Case { double rate; int channels; bool processes; };
    for (auto c : { Case { 44100.0, 2, true }, Case { 32000.0, 2, false }, Case { 44099.0, 1, false },
                    Case { 48000.0, 0, false }, Case { 192000.0, 1, true } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " channels");
        pipeline.prepare (c.rate, 256, c.channels);
        EXPECT_EQ (pipeline.isPrepared(), c.processes);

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
    set ("outputGain", -6.0f);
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
    EXPECT_EQ (pipeline.getLatencySamples(), latencyCalls[0]);

    pipeline.prepare (48000.0, 512, 2);
    EXPECT_EQ (latencyCalls.size(), 3u);

    // An unusable preparation reports nothing.
    pipeline.prepare (22050.0, 512, 2);
    EXPECT_EQ (latencyCalls.size(), 3u);
}

TEST_F (PipelineFixture, WritesItsDiagnosticLines)
{
    StderrCapture capture;
    pipeline.prepare (48000.0, 512, 2);
    EXPECT_EQ (capture.lines(), (std::vector<std::string> { "prepareToPlay called: sampleRate=48000, samplesPerBlock=512",
                                                            "prepareToPlay completed successfully" }));
}

TEST_F (PipelineFixture, BypassDelaysByExactlyTheReportedLatency)
{
    pipeline.prepare (48000.0, 512, 2);
    const int latency = pipeline.getLatencySamples();
    ASSERT_GT (latency, 0);
    ASSERT_LE (latency, 512);

    // Three bypassed blocks of a ramp: output sample n is input sample n - L, zeros before.
    std::vector<float> in, out[2];
    for (int b = 0; b < 3; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            const float v = float (b * 512 + i + 1);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, -v);
            in.push_back (v);
        }
        pipeline.processBypassed (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                out[ch].push_back (buffer.getSample (ch, i));
    }
    for (size_t n = 0; n < in.size(); ++n)
    {
        const float expected = int (n) < latency ? 0.0f : in[n - size_t (latency)];
        ASSERT_EQ (out[0][n], expected) << "sample " << n;
        ASSERT_EQ (out[1][n], -expected) << "sample " << n;
    }

    // Processing in between does not feed the delay line: the next bypassed stretch starts
    // with the last L samples pushed during the previous one.
    auto processed = noise (2, 512);
    pipeline.process (processed);
    juce::AudioBuffer<float> again (2, 512);
    again.clear();
    pipeline.processBypassed (again);
    for (int i = 0; i < latency; ++i)
        ASSERT_EQ (again.getSample (0, i), in[in.size() - size_t (latency) + size_t (i)]);
    EXPECT_EQ (again.getSample (0, latency), 0.0f);
}

TEST_F (PipelineFixture, LatencyAboveTheBlockSizeIsReportedInFullButTheBypassDelayIsCapped)
{
    // Tiny blocks: the oversampling latency exceeds the block size.
    pipeline.prepare (48000.0, 2, 1);
    const int latency = pipeline.getLatencySamples();
    ASSERT_GT (latency, 2);
    EXPECT_EQ (latencyCalls.back(), latency);

    std::vector<float> out;
    for (int b = 0; b < 5; ++b)
    {
        juce::AudioBuffer<float> buffer (1, 2);
        buffer.setSample (0, 0, float (2 * b + 1));
        buffer.setSample (0, 1, float (2 * b + 2));
        pipeline.processBypassed (buffer);
        out.push_back (buffer.getSample (0, 0));
        out.push_back (buffer.getSample (0, 1));
    }
    // Delayed by the block size (2), not by the latency.
    EXPECT_EQ (out, (std::vector<float> { 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST_F (PipelineFixture, TailIsTheLongestStepTail)
{
    EXPECT_DOUBLE_EQ (pipeline.getTailLengthSeconds(), 0.45);
    set ("lowShelfGain", 6.0f);
    EXPECT_DOUBLE_EQ (pipeline.getTailLengthSeconds(), 0.45);
}

TEST_F (PipelineFixture, AudioCallsDoNotAllocate)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    set ("lowShelfGain", 3.0f);
    set ("analogEnabled", 1.0f);
    set ("colorAmount", 60.0f);
    pipeline.prepare (48000.0, 512, 2);
    auto buffer = noise (2, 512);

    set ("tiltGain", 4.0f);   // a ramp starts: coefficients are recomputed in the blocks below
    AllocationCounter counter;
    for (int b = 0; b < 20; ++b)
    {
        pipeline.process (buffer);
        pipeline.processBypassed (buffer);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST_F (PipelineFixture, RecoversWithinOneBlockFromNonFiniteInput)
{
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "lowShelfGain", 4.0f }, { "bell2kHzGain", -3.0f }, { "tiltGain", 2.0f },
             { "analogEnabled", 1.0f }, { "colorAmount", 70.0f }, { "outputGain", -2.0f } })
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
