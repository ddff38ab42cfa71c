#include "plugin/Processor.h"

#include "support/ReferenceScenario.h"
#include "support/ScopedEnvironment.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>

// The whole processor, vectorised, against the reference build of the same processor
// (talvo_scalar_reference_render: the plug-in's code with juce::dsp::Oversampling and std::tanh sample
// by sample in its saturation; the filters are the same to the bit as their channel-by-channel
// loop, which BiquadSetTest holds them to), on the reference scenario: every parameter gliding,
// the analogue switch gliding both ways; and at its defaults (Analog off), where the output is the
// oversampling filters' own response, with a sweep up to 0.49 of the rate among the signals.
// Bound: the difference at most -130 dB relative to the reference's RMS, every sample within 1e-5
// of its peak, and the same latency. The vectorised processor runs once with the widest registers
// this machine has and once held to the baseline (SSE2 on x86-64), which every processor of the
// architecture runs.
namespace
{
using Scenario = referenceScenario::Scenario;
using Case = std::tuple<signals::Kind, int, bool, Scenario>;   // signal, channels, held to the baseline, scenario

class ProcessorMatchesTheScalarReference : public ::testing::TestWithParam<Case>
{
};

struct Rendered
{
    int latency = -1;
    juce::AudioBuffer<float> output;
};

// The reference build's output for the scenario, from a run of talvo_scalar_reference_render.
std::optional<Rendered> renderReference (signals::Kind kind, int channels, Scenario setting)
{
    const juce::TemporaryFile file (".raw");
    juce::ChildProcess child;
    juce::StringArray command { TALVO_SCALAR_REFERENCE_RENDER, juce::String (signals::name (kind)), juce::String (channels),
                                file.getFile().getFullPathName(), referenceScenario::name (setting) };
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return std::nullopt;
    const auto log = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (120000) || child.getExitCode() != 0)
    {
        ADD_FAILURE() << log;
        return std::nullopt;
    }

    juce::MemoryBlock data;
    if (! file.getFile().loadFileAsData (data) || data.getSize() < 3 * sizeof (std::int32_t))
        return std::nullopt;
    std::int32_t header[3];
    data.copyTo (header, 0, sizeof (header));
    const auto numChannels = int (header[1]), numSamples = int (header[2]);
    if (numChannels != channels || data.getSize() != sizeof (header) + sizeof (float) * size_t (numChannels) * size_t (numSamples))
        return std::nullopt;

    Rendered r;
    r.latency = header[0];
    r.output.setSize (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        data.copyTo (r.output.getWritePointer (ch), int (sizeof (header) + sizeof (float) * size_t (ch) * size_t (numSamples)),
                     sizeof (float) * size_t (numSamples));
    return r;
}
}

TEST_P (ProcessorMatchesTheScalarReference, AllParametersGliding)
{
    const auto [kind, numChannels, heldToBaseline, setting] = GetParam();
    StderrCapture quiet;

    std::unique_ptr<Processor> vectorised;
    {
        std::optional<ScopedEnvironment> held;
        if (heldToBaseline)
            held.emplace ("TALVO_INSTRUCTION_SET", "baseline");
        vectorised = std::make_unique<Processor>();
    }
    juce::AudioBuffer<float> actual;
    ASSERT_TRUE (referenceScenario::run (*vectorised, kind, numChannels, actual, setting));

    const auto reference = renderReference (kind, numChannels, setting);
    ASSERT_TRUE (reference.has_value()) << "talvo_scalar_reference_render failed";
    EXPECT_EQ (vectorised->getLatencySamples(), reference->latency);
    EXPECT_GT (vectorised->getLatencySamples(), 0);

    const auto& expected = reference->output;
    const auto d = signals::difference (expected, actual);
    // Silence, and a tail that the processor flushes to zero, must come out the same: zero.
    if (d.expectedSilent)
    {
        EXPECT_EQ (d.worst, 0.0f);
        EXPECT_TRUE (kind == signals::Kind::silence || kind == signals::Kind::denormalTail);
        return;
    }
    RecordProperty ("relativeDb", std::to_string (d.relativeDb));
    EXPECT_LE (d.relativeDb, -130.0);
    EXPECT_LE (d.worst, 1.0e-5f * signals::peak (expected));
}

INSTANTIATE_TEST_SUITE_P (SignalsAndLayouts, ProcessorMatchesTheScalarReference,
                          ::testing::Combine (::testing::ValuesIn (signals::all()), ::testing::Values (1, 2, 3), ::testing::Values (false, true),
                                              ::testing::Values (Scenario::gliding, Scenario::defaults)),
                          [] (const auto& info)
                          {
                              return std::string (referenceScenario::name (std::get<3> (info.param))) + "_"
                                     + signals::name (std::get<0> (info.param)) + "_" + std::to_string (std::get<1> (info.param)) + "ch"
                                     + (std::get<2> (info.param) ? "_baseline" : "");
                          });
