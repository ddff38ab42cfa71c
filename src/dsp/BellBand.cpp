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
            const auto centre = AudioUtils::designAngle (spec.sampleRate, tuning.centreFrequency);
            boostShape = AudioUtils::peakShape (centre, tuning.boostQ);
            cutShape = AudioUtils::peakShape (centre, tuning.cutQ);
            lowCompanionShape = AudioUtils::peakShape (AudioUtils::designAngle (spec.sampleRate, tuning.lowCompanionFrequency),
                                                       tuning.companionQ);
            highCompanionShape = AudioUtils::peakShape (AudioUtils::designAngle (spec.sampleRate, tuning.highCompanionFrequency),
                                                        tuning.companionQ);
        },
        [this] (float value, BiquadSet::Slot slot) { update (value, slot); });
}

void BellBand::process (juce::AudioBuffer<float>& buffer) noexcept
{
    core.process (
        buffer, [this] (float value, BiquadSet::Slot slot) { update (value, slot); },
        [this]
        {
            mainSet.useNext();
            lowCompanionSet.useNext();
            highCompanionSet.useNext();
        },
        [this] (juce::dsp::AudioBlock<float>& block, float value) { run (block, value); }, [this] (size_t numChannels) { resetSets (numChannels); });
}

void BellBand::reset() noexcept
{
    resetSets();
    core.reset();
}

void BellBand::update (float value, BiquadSet::Slot slot) noexcept
{
    const auto boosting = value > 0.0f;
    mainSet.setCoefficients (AudioUtils::makePeakAt (boosting ? boostShape : cutShape,
                                                     AudioUtils::designAmplitude (AudioUtils::decibelsToDesignGain (value))),
                             slot);

    if (! boosting)
        return;

    // Both companions have the same gain.
    const auto companionAmplitude = AudioUtils::designAmplitude (AudioUtils::decibelsToDesignGain (-tuning.companionGainRatio * value));
    BiquadSet::setCoefficients (lowCompanionSet, AudioUtils::makePeakAt (lowCompanionShape, companionAmplitude),
                                highCompanionSet, AudioUtils::makePeakAt (highCompanionShape, companionAmplitude), slot);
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
