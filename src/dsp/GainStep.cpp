#include "dsp/GainStep.h"

#include "dsp/AudioUtils.h"

GainStep::GainStep (std::atomic<float>* outputGainValue)
    : glide (outputGainValue, [] (float decibels) { return AudioUtils::decibelsToGain (decibels); })
{
}

void GainStep::prepare (const juce::dsp::ProcessSpec& spec)
{
    glide.prepare (spec.sampleRate);

    fractionsDone.resize (static_cast<size_t> (std::max (0, glide.length)) + 1);
    for (size_t k = 0; k < fractionsDone.size(); ++k)
        fractionsDone[k] = static_cast<float> (k) / static_cast<float> (glide.length);
}

void GainStep::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    glide.update();

    if (numChannels < 1 || numSamples < 1 || buffer.hasBeenCleared())
    {
        glide.advance (numSamples);
        return;
    }

    // While gliding, sample k of the glide gets the factor the straight line reaches after k + 1
    // steps, computed from the glide's ends rather than summed, so that it is the same however
    // the host cuts the audio into blocks; from the glide's end on, the target.
    // The factors are worked out once for all channels, a stretch at a time.
    const auto glidingSamples = std::min (numSamples, glide.length - glide.position);
    constexpr int stretch = 256;
    float factors[stretch];
    for (int done = 0; done < glidingSamples; done += stretch)
    {
        const auto length = std::min (stretch, glidingSamples - done);
        // glide.valueAfter (position + i + 1) for each i, without its branch so that the loop
        // runs in vector registers; the glide's last sample is its target exactly.
        const auto first = glide.position + done + 1;
        const auto span = glide.targetValue - glide.startValue;
        const auto* fractions = fractionsDone.data() + first;
        for (int i = 0; i < length; ++i)
            factors[i] = glide.startValue + span * fractions[i];
        if (first + length - 1 >= glide.length)
            factors[length - 1] = glide.targetValue;
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel) + done, factors, length);
    }
    // At rest at 0 dB the samples stay as they are (a product with 1 is the sample itself).
    if (glidingSamples < numSamples && glide.targetValue != 1.0f)
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel) + glidingSamples, glide.targetValue,
                                                   numSamples - glidingSamples);
    glide.advance (numSamples);
}

void GainStep::reset()
{
    glide.jumpTo (glide.targetValue);
}
