#pragma once

#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"
#include "support/SignalTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the whole processor is compared on against the reference build (the same processor with
// juce::dsp::Oversampling and std::tanh in its saturation, tests/support/reference): one second
// of a signal of the table at 48 kHz in blocks of 480, every parameter away from its default and
// given a new target every third block, so that every step glides most of the time, and the
// analogue switch turned off and on again (once in mid-ramp), so that the amount ramps both ways
// and rests at 0 and at its full value. Or, in the `defaults` scenario, every parameter left at
// its default (Analog off): what remains is the oversampling filters' own response. Both builds
// run this same code.
namespace referenceScenario
{
enum class Scenario
{
    gliding,
    defaults
};

inline const char* name (Scenario scenario) { return scenario == Scenario::gliding ? "gliding" : "defaults"; }

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int length = 48000;

struct Setting
{
    const juce::ParameterID* id;
    float first, second;   // plain values, alternated
};

inline void apply (Processor& processor, bool second)
{
    static const Setting settings[] = {
        { &ParameterIds::lowShelfGain, 5.0f, -4.0f },  { &ParameterIds::bell500HzGain, 6.0f, -3.0f },
        { &ParameterIds::bell2kHzGain, -5.0f, 4.5f },  { &ParameterIds::hiShelfGain, 3.0f, -6.0f },
        { &ParameterIds::tiltGain, -2.5f, 4.0f },      { &ParameterIds::colorAmount, 100.0f, 35.0f },
        { &ParameterIds::outputGain, -3.0f, 2.0f },
    };
    for (const auto& s : settings)
    {
        auto* p = processor.getAppState().parameters.getParameter (s.id->getParamID());
        p->setValueNotifyingHost (p->convertTo0to1 (second ? s.second : s.first));
    }
}

// The switch by block: on, off for three blocks (the 50 ms ramp is five), on, off long enough to
// rest at 0, on again.
inline bool analogueOn (int block) { return block < 20 || (block >= 23 && block < 60) || block >= 80; }

inline void setAnalogue (Processor& processor, bool on)
{
    processor.getAppState().parameters.getParameter (ParameterIds::analogEnabled.getParamID())->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

inline juce::AudioProcessor::BusesLayout layoutFor (int channels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}

// Runs the scenario through `processor` (new, not yet prepared). Returns false if the processor
// refused the layout; `output` then stays as it was.
inline bool run (Processor& processor, signals::Kind kind, int channels, juce::AudioBuffer<float>& output,
                 Scenario scenario = Scenario::gliding)
{
    if (! processor.setBusesLayout (layoutFor (channels)))
        return false;
    const bool gliding = scenario == Scenario::gliding;
    if (gliding)
    {
        apply (processor, false);
        setAnalogue (processor, true);
    }
    processor.prepareToPlay (sampleRate, blockSize);

    output = signals::make (kind, channels, length, sampleRate);
    juce::MidiBuffer midi;
    for (int start = 0, block = 0; start < length; start += blockSize, ++block)
    {
        if (gliding)
        {
            if (block % 3 == 1)
                apply (processor, (block / 3) % 2 == 0);
            setAnalogue (processor, analogueOn (block));
        }
        juce::AudioBuffer<float> piece (output.getArrayOfWritePointers(), channels, start, blockSize);
        processor.processBlock (piece, midi);
    }
    return true;
}
}
