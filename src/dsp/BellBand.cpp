#include "dsp/BellBand.h"

BellBand::BellBand (std::atomic<float>* parameterValue, const Tuning& bellTuning) noexcept
    : core (parameterValue),
      tuning (bellTuning)
{
}

void BellBand::prepare (const juce::dsp::ProcessSpec& spec, double tailSeconds)
{
    core.prepare (
        spec, tailSeconds,
        [this, &spec]
        {
            mainSet.prepare (spec);
            lowCompanionSet.prepare (spec);
            highCompanionSet.prepare (spec);
            centreAngle = AudioUtils::designAngle (spec.sampleRate, tuning.centreFrequency);
            lowCompanionAngle = AudioUtils::designAngle (spec.sampleRate, tuning.lowCompanionFrequency);
            highCompanionAngle = AudioUtils::designAngle (spec.sampleRate, tuning.highCompanionFrequency);
        },
        [this] (float value) { update (value); });
}

void BellBand::process (juce::AudioBuffer<float>& buffer) noexcept
{
    core.process (
        buffer, [this] (float value) { update (value); },
        [this] (juce::dsp::AudioBlock<float>& block, float value) { run (block, value); }, [this] (size_t numChannels) { resetSets (numChannels); });
}

void BellBand::reset() noexcept
{
    resetSets();
    core.reset();
}

void BellBand::update (float value) noexcept
{
    const auto boosting = value > 0.0f;
    const auto q = boosting ? tuning.boostQ : tuning.cutQ;
    mainSet.setCoefficients (AudioUtils::makePeakAt (centreAngle, q, AudioUtils::decibelsToDesignGain (value)));

    if (! boosting)
        return;

    const auto companionGain = AudioUtils::decibelsToDesignGain (-tuning.companionGainRatio * value);
    lowCompanionSet.setCoefficients (AudioUtils::makePeakAt (lowCompanionAngle, tuning.companionQ, companionGain));
    highCompanionSet.setCoefficients (AudioUtils::makePeakAt (highCompanionAngle, tuning.companionQ, companionGain));
}

void BellBand::run (juce::dsp::AudioBlock<float>& block, float value) noexcept
{
    if (value > 0.0f)
        BiquadSet::processChain (block, mainSet, lowCompanionSet, highCompanionSet);
    else
        mainSet.process (block);
}

void BellBand::resetSets (size_t numChannels) noexcept
{
    mainSet.reset (numChannels);
    lowCompanionSet.reset (numChannels);
    highCompanionSet.reset (numChannels);
}
