/*
 * Drives one shelving biquad set from a parameter through FilterStepCore, which holds the glide;
 * the band supplies its setup, its redesign and its filter calls as lambdas. process() is
 * beginBlock() followed by processPlanned(). A FilterChain pipeline instead calls planBlock(),
 * then chainSets() or processPlanned().
 */
#include "dsp/ShelfBand.h"

ShelfBand::ShelfBand (std::atomic<float>* parameterValue, const Tuning& shelfTuning, float (*targetMapping) (float)) noexcept
    : core (parameterValue, targetMapping),
      tuning (shelfTuning)
{
}

void ShelfBand::prepare (const juce::dsp::ProcessSpec& spec, double tailSeconds)
{
    core.prepare (
        spec, tailSeconds,
        [this, &spec]
        {
            mainSet.prepare (spec);
            // The angle depends on the sample rate, so it is redesigned on every prepare.
            angle = AudioUtils::designAngle (spec.sampleRate, tuning.frequency);
        },
        [this] (float value, int part) { update (value, part); });
}

void ShelfBand::process (juce::AudioBuffer<float>& buffer) noexcept
{
    core.beginBlock();
    processPlanned (buffer);
}

void ShelfBand::processPlanned (juce::AudioBuffer<float>& buffer) noexcept
{
    // The lambdas, in order, redesign for a value and part, switch to planned coefficients, filter
    // a steady block, filter a glide's parts by their bounds, and reset state for a channel count.
    core.runPlanned (
        buffer, [this] (float value, int part) { update (value, part); },
        [this] { mainSet.usePlanned(); },
        [this] (juce::dsp::AudioBlock<float>& block, float) { mainSet.process (block); },
        [this] (juce::dsp::AudioBlock<float>& block, const GlidingValue::Parts& parts)
        { BiquadSet::processParts (block, parts.bounds.data(), 0, parts.count, mainSet); },
        [this] (size_t numChannels) { mainSet.reset (numChannels); });
}

void ShelfBand::chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept
{
    // At rest, the set joins the chain once for the whole buffer. While gliding, each part is
    // redesigned and added with its own bounds.
    if (! core.gliding)
    {
        chain.add (buffer, core, { &mainSet });
        return;
    }
    core.glide.walk (
        buffer.getNumSamples(), true, [this] (float value, int part) { update (value, part); }, [this] { mainSet.usePlanned(); },
        [this, &buffer, &chain] (const GlidingValue::Parts& parts) { chain.add (buffer, core, { &mainSet }, &parts); });
}

void ShelfBand::reset() noexcept
{
    mainSet.reset();
    core.reset();
}

void ShelfBand::update (float value, int part) noexcept
{
    // A value of exactly 0 takes cutQ, since only values above 0 count as boosts: +3 dB uses
    // boostQ, while 0 and -3 dB use cutQ.
    const auto q = value > 0.0f ? tuning.boostQ : tuning.cutQ;
    const auto gainFactor = AudioUtils::decibelsToDesignGain (value);
    mainSet.setCoefficients (tuning.high ? AudioUtils::makeHighShelfAt (angle, q, gainFactor)
                                         : AudioUtils::makeLowShelfAt (angle, q, gainFactor),
                             part);
}
