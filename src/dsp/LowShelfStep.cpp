#include "dsp/LowShelfStep.h"

LowShelfStep::LowShelfStep (std::atomic<float>* parameterValue)
    : core (parameterValue, &LowShelfStep::mapTarget)
{
}

float LowShelfStep::mapTarget (float parameterValue) noexcept
{
    return parameterValue > 0.0f ? 3.7f * parameterValue / 6.0f : parameterValue;
}

void LowShelfStep::prepare (const juce::dsp::ProcessSpec& spec)
{
    core.prepare (
        spec, getTailLengthSeconds(), [this, &spec]
        {
            mainSet.prepare (spec);
            angle = AudioUtils::designAngle (spec.sampleRate, frequency);
        },
        [this] (float value, int part) { updateFilter (value, part); });
}

void LowShelfStep::process (juce::AudioBuffer<float>& buffer)
{
    core.process (
        buffer, [this] (float value, int part) { updateFilter (value, part); },
        [this] { mainSet.usePlanned(); },
        [this] (juce::dsp::AudioBlock<float>& block, float) { mainSet.process (block); },
        [this] (juce::dsp::AudioBlock<float>& block, const GlidingValue::Parts& parts)
        { BiquadSet::processParts (block, parts.bounds.data(), 0, parts.count, mainSet); },
        [this] (size_t numChannels) { mainSet.reset (numChannels); });
}

void LowShelfStep::reset()
{
    mainSet.reset();
    core.reset();
}

double LowShelfStep::getTailLengthSeconds() const { return 0.45; }

void LowShelfStep::updateFilter (float value, int part)
{
    const auto q = value > 0.0f ? boostQ : cutQ;
    mainSet.setCoefficients (AudioUtils::makeLowShelfAt (angle, q, AudioUtils::decibelsToDesignGain (value)), part);
}
