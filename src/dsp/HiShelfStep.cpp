#include "dsp/HiShelfStep.h"

HiShelfStep::HiShelfStep (std::atomic<float>* parameterValue)
    : core (parameterValue)
{
}

void HiShelfStep::prepare (const juce::dsp::ProcessSpec& spec)
{
    core.prepare (
        spec, getTailLengthSeconds(), [this, &spec]
        {
            mainSet.prepare (spec);
            angle = AudioUtils::designAngle (spec.sampleRate, frequency);
        },
        [this] (float value, BiquadSet::Slot slot) { updateFilter (value, slot); });
}

void HiShelfStep::process (juce::AudioBuffer<float>& buffer)
{
    core.process (
        buffer, [this] (float value, BiquadSet::Slot slot) { updateFilter (value, slot); },
        [this] { mainSet.useNext(); },
        [this] (juce::dsp::AudioBlock<float>& block, float) { mainSet.process (block); },
        [this] (size_t numChannels) { mainSet.reset (numChannels); });
}

void HiShelfStep::reset()
{
    mainSet.reset();
    core.reset();
}

double HiShelfStep::getTailLengthSeconds() const { return 0.2; }

void HiShelfStep::updateFilter (float value, BiquadSet::Slot slot)
{
    const auto q = value > 0.0f ? boostQ : cutQ;
    mainSet.setCoefficients (AudioUtils::makeHighShelfAt (angle, q, AudioUtils::decibelsToDesignGain (value)), slot);
}
