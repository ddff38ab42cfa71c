/*
 * Tilts the spectrum with a low and a high shelf at one pivot angle, both redesigned from a single
 * gliding dB value that FilterStepCore holds. process() runs beginBlock() and then
 * processPlanned(); a FilterChain pipeline calls planBlock() and then chainSets() or
 * processPlanned(). Every redesign, coefficient switch and filter call in this step acts on both
 * sets together.
 */
#include "dsp/TiltStep.h"

#include <cmath>

TiltStep::TiltStep (std::atomic<float>* parameterValue)
    : core (parameterValue)
{
}

void TiltStep::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The core receives getTailLengthSeconds(), 0.25 s, as the tail length.
    core.prepare (
        spec, getTailLengthSeconds(),
        [this, &spec]
        {
            lowSet.prepare (spec);
            highSet.prepare (spec);
            // Both shelves share this one angle and Q, so they meet at the pivot.
            angle = AudioUtils::designAngle (spec.sampleRate, pivotFrequency);
        },
        [this] (float value, int part) { updateFilters (value, part); });
}

void TiltStep::process (juce::AudioBuffer<float>& buffer)
{
    core.beginBlock();
    processPlanned (buffer);
}

void TiltStep::processPlanned (juce::AudioBuffer<float>& buffer)
{
    core.runPlanned (
        buffer, [this] (float value, int part) { updateFilters (value, part); },
        [this]
        {
            lowSet.usePlanned();
            highSet.usePlanned();
        },
        [this] (juce::dsp::AudioBlock<float>& block, float) { BiquadSet::processChain (block, lowSet, highSet); },
        [this] (juce::dsp::AudioBlock<float>& block, const GlidingValue::Parts& parts)
        { BiquadSet::processParts (block, parts.bounds.data(), 0, parts.count, lowSet, highSet); },
        [this] (size_t numChannels) { resetSets (numChannels); });
}

void TiltStep::chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept
{
    // At rest, both sets join the chain once for the whole buffer. While gliding, both are
    // redesigned per part and added with that part's bounds.
    if (! core.gliding)
    {
        chain.add (buffer, core, { &lowSet, &highSet });
        return;
    }
    core.glide.walk (
        buffer.getNumSamples(), true, [this] (float value, int part) { updateFilters (value, part); },
        [this]
        {
            lowSet.usePlanned();
            highSet.usePlanned();
        },
        [this, &buffer, &chain] (const GlidingValue::Parts& parts) { chain.add (buffer, core, { &lowSet, &highSet }, &parts); });
}

void TiltStep::reset()
{
    // The default count resets both sets on every channel before the core is reset.
    resetSets();
    core.reset();
}

double TiltStep::getTailLengthSeconds() const { return 0.25; }

void TiltStep::updateFilters (float value, int part)
{
    // g >= 1; the side that the tilt lowers gets 1/g, the other g.
    const auto g = AudioUtils::decibelsToDesignGain (std::abs (value));
    // For example, +6 dB gives g for 6 dB, with the low shelf at 1/g and the high at g; -6 dB
    // swaps them. At 0 the low takes g and the high 1/g, both from 0 dB.
    const auto lowGain = value > 0.0f ? 1.0 / g : g;
    const auto highGain = value > 0.0f ? g : 1.0 / g;

    const auto [low, high] = AudioUtils::makeShelfPairAt (angle, q, lowGain, angle, q, highGain);
    BiquadSet::setCoefficients (lowSet, low, highSet, high, part);
}

void TiltStep::resetSets (size_t numChannels) noexcept
{
    lowSet.reset (numChannels);
    highSet.reset (numChannels);
}
