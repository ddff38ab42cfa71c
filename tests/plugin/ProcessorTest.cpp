/*
 * Checks the plug-in processor as a host sees it: its fixed identity answers, which bus layouts it
 * accepts, the diagnostic lines preparation writes to stderr, pass-through at an unsupported rate,
 * MIDI left untouched, and that processing makes no heap calls or locks. Each test builds its own
 * Processor after a StderrCapture, so the instance-creation line is either captured or silenced.
 * Two helpers build a BusesLayout from lists of channel sets and a reproducible noise buffer.
 */
#include "plugin/Processor.h"
#include "plugin/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Adds each set as one bus, in the order given; an empty list leaves that direction with no buses
// at all, which the "no buses" case relies on.
juce::AudioProcessor::BusesLayout layout (std::initializer_list<Set> ins, std::initializer_list<Set> outs)
{
    juce::AudioProcessor::BusesLayout l;
    for (const auto& s : ins)
        l.inputBuses.add (s);
    for (const auto& s : outs)
        l.outputBuses.add (s);
    return l;
}

// The fixed seed makes every call with the same sizes return identical samples, each in [-0.5,
// 0.5) because nextFloat gives [0, 1).
juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    juce::Random rng (42);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, rng.nextFloat() - 0.5f);
    return b;
}
}

TEST (Processor, IdentityAndFixedAnswers)
{
    StderrCapture quiet;
    Processor processor;
    EXPECT_EQ (processor.getName(), "TALVO");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    // There is one program, yet any index, even a negative one, gets a name built from that index.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Program 0");
    EXPECT_EQ (processor.getProgramName (3), "Program 3");
    EXPECT_EQ (processor.getProgramName (-2), "Program -2");
    // Program changes and renames are accepted but have no effect: the current program stays 0 and
    // its name still follows its index.
    processor.setCurrentProgram (2);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Program 0");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.45);
    // Latency is 0 before any preparation; the preparation test shows it turns positive once the
    // processor is prepared at 48 kHz.
    EXPECT_EQ (processor.getLatencySamples(), 0);

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (processor.getParameters().size(), 8);
}

TEST (Processor, BusLayouts)
{
    StderrCapture quiet;
    Processor processor;
    // The cases show that the channel counts must match but the set types need not (four discrete
    // inputs to quadraphonic output). At most one bus per direction is accepted, and a disabled
    // input or output is refused unless both are disabled.
    struct Case { const char* name; juce::AudioProcessor::BusesLayout layout; bool accepted; };
    const Case cases[] = {
        { "stereo to stereo", layout ({ Set::stereo() }, { Set::stereo() }), true },
        { "mono to mono", layout ({ Set::mono() }, { Set::mono() }), true },
        { "four to four", layout ({ Set::discreteChannels (4) }, { Set::quadraphonic() }), true },
        { "mono to stereo", layout ({ Set::mono() }, { Set::stereo() }), false },
        { "stereo to disabled", layout ({ Set::stereo() }, { Set::disabled() }), false },
        { "two inputs, one output", layout ({ Set::stereo(), Set::stereo() }, { Set::stereo() }), false },
        { "both disabled", layout ({ Set::disabled() }, { Set::disabled() }), true },
        { "no buses", layout ({}, {}), true },
        { "output without input", layout ({ Set::disabled() }, { Set::stereo() }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.name;
}

TEST (Processor, PreparationWritesItsLinesInOrder)
{
    StderrCapture capture;
    Processor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.releaseResources();
    // At a supported rate the completion line is written twice and releaseResources adds the last
    // line; the order of all six lines is checked.
    EXPECT_EQ (capture.lines(), (std::vector<std::string> {
                                    "Plugin instance created",
                                    "prepareToPlay called with sampleRate: 48000 and samplesPerBlock: 512 and numInputChannels: 2",
                                    "prepareToPlay called: sampleRate=48000, samplesPerBlock=512",
                                    "prepareToPlay completed successfully",
                                    "prepareToPlay completed successfully",
                                    "releaseResources called" }));
    // Preparation at a supported rate sets a positive latency, unlike 0 before preparation and at
    // 32 kHz.
    EXPECT_GT (processor.getLatencySamples(), 0);
}

TEST (Processor, UnsupportedRateWritesTheClosingLineOnceAndPassesAudioThrough)
{
    StderrCapture capture;
    Processor processor;
    auto* gain = processor.getAppState().parameters.getParameter (ParameterIds::outputGain.getParamID());
    // +6 dB of output gain, so any processing at all would change the samples compared below.
    gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
    processor.prepareToPlay (32000.0, 512);
    // At 32 kHz only one completion line is written, and latency stays 0.
    EXPECT_EQ (capture.lines(), (std::vector<std::string> {
                                    "Plugin instance created",
                                    "prepareToPlay called with sampleRate: 32000 and samplesPerBlock: 512 and numInputChannels: 2",
                                    "prepareToPlay called: sampleRate=32000, samplesPerBlock=512",
                                    "prepareToPlay completed successfully" }));
    EXPECT_EQ (processor.getLatencySamples(), 0);

    auto buffer = noise (2, 512);
    const auto original = buffer;
    juce::MidiBuffer midi;
    // Three blocks, compared sample for sample for exact equality, show that the pass-through
    // still holds after the first block.
    for (int b = 0; b < 3; ++b)
    {
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
    }
}

TEST (Processor, MidiIsIgnoredAndLeftUnchanged)
{
    StderrCapture quiet;
    Processor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 100), 200);
    const juce::MidiBuffer before (midi);
    auto buffer = noise (2, 256);
    processor.processBlock (buffer, midi);
    // Both the normal and the bypassed path get the same MIDI buffer, so a change by either one
    // fails the comparison of positions and descriptions.
    processor.processBlockBypassed (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto a = midi.begin();
    for (const auto metadata : before)
    {
        EXPECT_EQ ((*a).samplePosition, metadata.samplePosition);
        EXPECT_EQ ((*a).getMessage().getDescription(), metadata.getMessage().getDescription());
        ++a;
    }
}

TEST (Processor, AudioCallsDoNotAllocate)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    StderrCapture quiet;
    Processor processor;
    // Every parameter is moved off its default before preparation, so preparation starts from
    // these values.
    for (const auto& [id, value] : std::initializer_list<std::pair<const juce::ParameterID&, float>> {
             { ParameterIds::hiShelfGain, 3.0f }, { ParameterIds::lowShelfGain, -2.0f }, { ParameterIds::bell500HzGain, 4.0f }, { ParameterIds::bell2kHzGain, -3.0f },
             { ParameterIds::tiltGain, 2.0f }, { ParameterIds::analogEnabled, 1.0f }, { ParameterIds::colorAmount, 80.0f }, { ParameterIds::outputGain, -4.0f } })
    {
        auto* p = processor.getAppState().parameters.getParameter (id.getParamID());
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    processor.prepareToPlay (48000.0, 512);
    // New targets after preparation: every step ramps during the measured blocks.
    for (const auto* id : { &ParameterIds::hiShelfGain, &ParameterIds::lowShelfGain, &ParameterIds::bell500HzGain, &ParameterIds::bell2kHzGain, &ParameterIds::tiltGain, &ParameterIds::outputGain })
        processor.getAppState().parameters.getParameter (id->getParamID())->setValueNotifyingHost (0.9f);
    // Analog goes from on to off after preparation, so that change also lands inside the measured
    // blocks.
    processor.getAppState().parameters.getParameter (ParameterIds::analogEnabled.getParamID())->setValueNotifyingHost (0.0f);

    auto buffer = noise (2, 512);
    // 5000 samples is almost ten times the prepared 512, so the processor must handle an oversized
    // block without any allocation.
    auto longBlock = noise (2, 5000);
    juce::MidiBuffer midi;
    AllocationCounter counter;   // from the first block after the preparation on
    // Thirty rounds of four calls each mix normal and bypassed processing at both block sizes.
    for (int b = 0; b < 30; ++b)
    {
        processor.processBlock (buffer, midi);
        processor.processBlockBypassed (buffer, midi);
        processor.processBlock (longBlock, midi);   // longer than prepared
        processor.processBlockBypassed (longBlock, midi);
    }
    // Both counts must be zero across all 120 calls: no heap calls and no locks.
    EXPECT_EQ (counter.heapCalls(), 0u);
    EXPECT_EQ (counter.locks(), 0u);
}
