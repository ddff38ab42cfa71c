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
        [this] (float value, int part) { updateFilter (value, part); });
}

void HiShelfStep::process (juce::AudioBuffer<float>& buffer)
{
    core.process (
        buffer, [this] (float value, int part) { updateFilter (value, part); },
        [this] { mainSet.usePlanned(); },
        [this] (juce::dsp::AudioBlock<float>& block, float) { mainSet.process (block); },
        [this] (juce::dsp::AudioBlock<float>& block, const GlidingValue::Parts& parts)
        { BiquadSet::processParts (block, parts.bounds.data(), 0, parts.count, mainSet); },
        [this] (size_t numChannels) { mainSet.reset (numChannels); });
}

void HiShelfStep::reset()
{
    mainSet.reset();
    core.reset();
}

double HiShelfStep::getTailLengthSeconds() const { return 0.2; }

void HiShelfStep::updateFilter (float value, int part)
{
    const auto q = value > 0.0f ? boostQ : cutQ;
    mainSet.setCoefficients (AudioUtils::makeHighShelfAt (angle, q, AudioUtils::decibelsToDesignGain (value)), part);
}
