/*
 * Runs the saturation step: each block is oversampled, waveshaped at the amount read from the
 * colour and analog parameters, downsampled, then passed through low and high tone shelves whose
 * cut grows with the amount. The amount glides twice, in a GlidingValue at the host rate and in a
 * SampleGlide at the oversampled rate, and both are set to the same target each block. While it
 * glides, the shaper takes one amount per oversampled sample and the shelves are redesigned part
 * by part. prepare() must run before process(), since it sizes the per-sample amount buffer and
 * designs the filters.
 */
#include "dsp/SaturationStep.h"

#include <algorithm>

SaturationStep::SaturationStep (std::atomic<float>* colourValue, std::atomic<float>* analogValue,
                                std::function<void (int)> latencyCallback)
    : AudioProcessingStep (std::move (latencyCallback)),
      colour (colourValue),
      analog (analogValue),
      shaper (shaperConstants())
{
}

WaveshaperKernels::Constants SaturationStep::shaperConstants() noexcept
{
    // The last constant is the make-up gain less one: 2.8 dB gives a gain of about 1.38, so 0.38,
    // which is how much the make-up factor grows per unit of amount.
    return { preDrive, drive, levelCompensation, softening, wetScale, AudioUtils::decibelsToGain (makeUpDecibels) - 1.0f };
}

float SaturationStep::loadAmount() noexcept
{
    // Colour runs 0 to 100, so 50 gives 0.5; with analog below 0.5 the amount is 0 whatever colour
    // holds.
    const auto amount = colour.load() / 100.0f;
    return analog.load() >= 0.5f ? amount : 0.0f;
}

void SaturationStep::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // The oversampler is prepared before its latency is read, so the callback receives the delay
    // for this spec.
    oversampler.prepare (spec);
    if (onLatencyChanged)
        onLatencyChanged (oversampler.getLatencyInSamples());

    const auto factor = PolyphaseOversampler::factor;
    glide.prepare (sampleRate);
    // The host-rate glide is set to the current amount, and the oversampled glide then takes that
    // value as both current and target, so both start at rest on it.
    glide.jumpTo (loadAmount());
    // This needs glide.prepare() first: the oversampled glide spans factor times glide.length
    // samples, the same time at the higher rate.
    oversampledAmount.reset (static_cast<int> (factor) * glide.length);
    oversampledAmount.setCurrentAndTargetValue (glide.targetValue);

    // This holds one amount per oversampled sample of the largest block; shapeGliding writes as
    // many amounts as the oversampled block has samples.
    amounts.resize (factor * static_cast<size_t> (spec.maximumBlockSize));

    lowTone.prepare (spec);
    highTone.prepare (spec);
    lowToneAngle = AudioUtils::designAngle (sampleRate, lowToneFrequency);
    highToneAngle = AudioUtils::designAngle (sampleRate, highToneFrequency);
    // Designs the shelves for the starting amount, so it must come after both angles are computed.
    updateEQFilters (glide.targetValue);
}

void SaturationStep::process (juce::AudioBuffer<float>& buffer)
{
    // The amount and its glide at the oversampled rate start together: the oversampled glide is four
    // times as long in four times as many samples, so the two end together.
    const bool gliding = glide.setTarget (loadAmount());
    oversampledAmount.setTargetValue (glide.targetValue);

    juce::dsp::AudioBlock<float> block (buffer);
    auto oversampled = oversampler.processSamplesUp (block);

    // The oversampler's buffers hold every prepared channel; only the block's own need shaping.
    const auto numChannels = juce::jmin (oversampled.getNumChannels(), block.getNumChannels());

    // Shaping is skipped only when the amount rests at 0, where the shaper is the identity. The
    // oversampler still runs both ways, so the reported delay holds on every block.
    if (gliding)
        shapeGliding (oversampled, numChannels, oversampled.getNumSamples());
    else if (glide.targetValue > 0.0f)
        shapeAtRest (oversampled, numChannels, glide.targetValue);

    oversampler.processSamplesDown (block);

    // The tone shelves at the host rate, redesigned on the glide's grid while the amount moves.
    // At an amount of 0 they are left out.
    if (! gliding)
    {
        // Resting at 0, both shelf gains work out to 1 in updateEQFilters, so leaving the shelves
        // out leaves the signal as it is.
        if (glide.targetValue > 0.0f)
            BiquadSet::processChain (block, lowTone, highTone);
        return;
    }
    // While gliding, the walk redesigns both shelves as planned coefficients for each part's
    // amount, switches both sets to them in one call, and filters each part between its bounds.
    glide.walk (
        static_cast<int> (block.getNumSamples()), glide.targetValue > 0.0f,
        [this] (float value, int part) { updateEQFilters (value, part); },
        [this]
        {
            lowTone.usePlanned();
            highTone.usePlanned();
        },
        [this, &block] (const GlidingValue::Parts& parts)
        { BiquadSet::processParts (block, parts.bounds.data(), 0, parts.count, lowTone, highTone); });
}

void SaturationStep::shapeAtRest (juce::dsp::AudioBlock<float>& block, size_t numChannels, float amount) const noexcept
{
    const auto numSamples = block.getNumSamples();
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        shaper.shapeAtRest (block.getChannelPointer (channel), numSamples, amount);
    }
}

void SaturationStep::shapeGliding (juce::dsp::AudioBlock<float>& block, size_t numChannels, size_t numSamples) noexcept
{
    // The amounts are filled once and shared by every channel, so all channels shape with the same
    // ramp.
    oversampledAmount.fill (amounts.data(), numSamples);

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        shaper.shapeGliding (block.getChannelPointer (channel), amounts.data(), numSamples);
    }
}

void SaturationStep::updateEQFilters (float amount, int part)
{
    // With a floor of 0.73, amount 0.5 gives 0.865, amount 1 gives 0.73, and amount 0 gives 1, a
    // flat shelf; the high side at 0.5 gives 0.83. The max keeps each design gain at or above
    // AudioUtils::minimumDesignGain.
    const auto lowGain = std::max (AudioUtils::minimumDesignGain, (lowToneFloor - 1.0) * amount + 1.0);
    const auto highGain = std::max (AudioUtils::minimumDesignGain, (highToneFloor - 1.0) * amount + 1.0);

    const auto [low, high] = AudioUtils::makeShelfPairAt (lowToneAngle, lowToneQ, lowGain, highToneAngle, highToneQ, highGain);
    BiquadSet::setCoefficients (lowTone, low, highTone, high, part);
}

void SaturationStep::reset()
{
    // Only the filter and oversampler states are cleared; the glides keep their values.
    oversampler.reset();
    lowTone.reset();
    highTone.reset();
}
