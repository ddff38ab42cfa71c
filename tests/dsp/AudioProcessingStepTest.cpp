/*
 * Checks the defaults of the base processing step and the silence gate's preparation. BareStep
 * only inherits the base constructors, so its in-place and separate-buffer process calls each
 * print one stderr line and touch no samples. Its tail is zero, and its latency callback is empty
 * unless one is passed. The gate's prepare must round the tail up to whole samples, give zero for
 * non-positive rates, and clear its count, flag and threshold.
 */
#include "dsp/AudioProcessingStep.h"
#include "dsp/SilenceGate.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

namespace
{
struct BareStep : AudioProcessingStep
{
    using AudioProcessingStep::AudioProcessingStep;
};
}

TEST (AudioProcessingStep, BaseOperationsReportAndLeaveBuffersAlone)
{
    BareStep step;
    juce::AudioBuffer<float> in (2, 8), out (2, 8);
    in.clear();
    out.clear();
    in.setSample (0, 3, 0.5f);
    out.setSample (1, 2, 0.25f);

    StderrCapture capture;
    step.process (in);
    step.process (in, out);

    EXPECT_EQ (capture.lines(), (std::vector<std::string> {
                                    "This processing step does not support in-place processing",
                                    "This processing step does not support separate input/output processing" }));
    EXPECT_EQ (in.getSample (0, 3), 0.5f);
    EXPECT_EQ (out.getSample (1, 2), 0.25f);
    // A magnitude of 0.25 over the whole output shows the input's 0.5 never reached it.
    EXPECT_EQ (out.getMagnitude (0, 8), 0.25f);
    EXPECT_EQ (step.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (step.onLatencyChanged);
}

TEST (AudioProcessingStep, LatencyCallbackIsKeptForTheStep)
{
    int reported = -1;
    BareStep step ([&] (int latency) { reported = latency; });
    ASSERT_TRUE (step.onLatencyChanged);
    step.onLatencyChanged (12);
    EXPECT_EQ (reported, 12);
}

TEST (SilenceGate, TailLengthIsTheCeilingOfTailTimesRate)
{
    struct Case { double rate, seconds; int expected; };
    // 44100.5 Hz × 0.2 s is 8820.1 samples, rounded up to 8821.
    for (auto c : { Case { 48000, 0.45, 21600 }, Case { 48000, 0.2, 9600 }, Case { 44100, 0.35, 15435 },
                    Case { 44100, 0.3, 13230 }, Case { 96000, 0.25, 24000 }, Case { 44100.5, 0.2, 8821 },
                    Case { 0.0, 0.45, 0 }, Case { -1.0, 0.45, 0 } })
    {
        SilenceGate gate;
        gate.silentCount = 5;
        gate.silent = true;
        gate.threshold = 3.0f;
        gate.prepare (c.rate, c.seconds);
        EXPECT_EQ (gate.tailLength, c.expected) << c.rate << " Hz, " << c.seconds << " s";
        EXPECT_EQ (gate.silentCount, 0);
        EXPECT_FALSE (gate.silent);
        EXPECT_EQ (gate.threshold, 1.0e-12f);
    }

    SilenceGate gate;
    gate.prepare (48000, 0.2);
    gate.silentCount = 100;
    gate.silent = true;
    // reset clears the count and flag but keeps the tail length from prepare.
    gate.reset();
    EXPECT_EQ (gate.silentCount, 0);
    EXPECT_FALSE (gate.silent);
    EXPECT_EQ (gate.tailLength, 9600);
}
