#include "plugin/Processor.h"

#include "dsp/DspPipeline.h"
#include "dsp/SaturationStep.h"
#include "plugin/ParameterIds.h"
#include "support/ScalarSaturationStage.h"
#include "support/ScopedEnvironment.h"
#include "support/SignalTable.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <tuple>

// The whole processor, vectorised, against the same processor given the scalar code the vectorised
// oversampler and shaper replaced (juce::dsp::Oversampling and std::tanh sample by sample, from
// tests/support; the filters are the same to the bit as their channel-by-channel loop, which
// BiquadSetTest holds them to). Every parameter is away from its default and gets a new target every few blocks, so
// every step glides most of the time. Bound: the difference at most -120 dB relative to the
// reference's RMS, every sample within 1e-5 of its peak, and the same latency. The vectorised
// processor runs once with the widest registers this machine has and once held to the baseline
// (SSE2 on x86-64), which every processor of the architecture runs.
namespace
{
using Case = std::tuple<signals::Kind, int, bool>;   // signal, channels, held to the baseline

class ProcessorMatchesTheScalarReference : public ::testing::TestWithParam<Case>
{
};

struct Setting
{
    const juce::ParameterID* id;
    float first, second;   // plain values, alternated
};

const Setting settings[] = {
    { &ParameterIds::lowShelfGain, 5.0f, -4.0f }, { &ParameterIds::bell500HzGain, 6.0f, -3.0f },
    { &ParameterIds::bell2kHzGain, -5.0f, 4.5f }, { &ParameterIds::hiShelfGain, 3.0f, -6.0f },
    { &ParameterIds::tiltGain, -2.5f, 4.0f },     { &ParameterIds::analogEnabled, 1.0f, 1.0f },
    { &ParameterIds::colorAmount, 100.0f, 35.0f }, { &ParameterIds::outputGain, -3.0f, 2.0f },
};

void apply (Processor& processor, bool second)
{
    for (const auto& s : settings)
    {
        auto* p = processor.getAppState().parameters.getParameter (s.id->getParamID());
        p->setValueNotifyingHost (p->convertTo0to1 (second ? s.second : s.first));
    }
}

juce::AudioProcessor::BusesLayout layoutFor (int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}
}

TEST_P (ProcessorMatchesTheScalarReference, AllParametersGliding)
{
    const auto [kind, numChannels, heldToBaseline] = GetParam();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    StderrCapture quiet;

    std::unique_ptr<Processor> made;
    {
        std::optional<ScopedEnvironment> held;
        if (heldToBaseline)
            held.emplace ("TALVO_INSTRUCTION_SET", "baseline");
        made = std::make_unique<Processor>();
    }
    auto& vectorised = *made;
    Processor reference;
    for (auto* p : { &vectorised, &reference })
    {
        ASSERT_TRUE (p->setBusesLayout (layoutFor (numChannels)));
        apply (*p, false);
    }
    vectorised.prepareToPlay (rate, blockSize);
    reference.getPipeline().getSaturationStep().setOversampledStage (std::make_unique<ScalarSaturationStage>());
    reference.prepareToPlay (rate, blockSize);
    EXPECT_EQ (vectorised.getLatencySamples(), reference.getLatencySamples());
    EXPECT_GT (vectorised.getLatencySamples(), 0);

    const auto input = signals::make (kind, numChannels, 48000, rate);
    auto expected = input;
    auto actual = input;
    juce::MidiBuffer midi;
    for (int start = 0, block = 0; start < input.getNumSamples(); start += blockSize, ++block)
    {
        if (block % 3 == 1)
            for (auto* p : { &vectorised, &reference })
                apply (*p, (block / 3) % 2 == 0);

        juce::AudioBuffer<float> e (expected.getArrayOfWritePointers(), numChannels, start, blockSize);
        juce::AudioBuffer<float> a (actual.getArrayOfWritePointers(), numChannels, start, blockSize);
        reference.processBlock (e, midi);
        vectorised.processBlock (a, midi);
    }

    const auto d = signals::difference (expected, actual);
    // Silence, and a tail that the processor flushes to zero, must come out the same: zero.
    if (d.expectedSilent)
    {
        EXPECT_EQ (d.worst, 0.0f);
        EXPECT_TRUE (kind == signals::Kind::silence || kind == signals::Kind::denormalTail);
        return;
    }
    EXPECT_LE (d.relativeDb, -120.0);
    EXPECT_LE (d.worst, 1.0e-5f * signals::peak (expected));
}

INSTANTIATE_TEST_SUITE_P (SignalsAndLayouts, ProcessorMatchesTheScalarReference,
                          ::testing::Combine (::testing::Values (signals::Kind::silence, signals::Kind::denormalTail, signals::Kind::noise,
                                                                 signals::Kind::fullScaleSine, signals::Kind::sweep, signals::Kind::spikes),
                                              ::testing::Values (1, 2), ::testing::Values (false, true)),
                          [] (const auto& info)
                          {
                              return signals::name (std::get<0> (info.param)) + "_" + std::to_string (std::get<1> (info.param)) + "ch"
                                     + (std::get<2> (info.param) ? "_baseline" : "");
                          });
