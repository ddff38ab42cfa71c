#include "dsp/SaturationStep.h"

#include <cmath>

namespace
{
    // One shaped sample; makeUpMinusOne is the gain factor of the make-up level minus 1.
    inline float shapeSample (float x, float a, float makeUpMinusOne) noexcept
    {
        const auto v = (1.0f + SaturationStep::preDrive * a) * x;
        const auto t = std::tanh ((1.0f + SaturationStep::drive * a) * v);
        const auto w = (1.0f + 0.6f * SaturationStep::softening) * t / (1.0f + SaturationStep::levelCompensation * a)
                       - a * SaturationStep::softening * v * std::abs (v);
        const auto s = (1.0f + makeUpMinusOne * a) * w;
        const auto m = SaturationStep::wetScale * a;
        return (1.0f - m) * x + m * s;
    }

    // The step's own work at the oversampled rate: the vectorised oversampler and shaper.
    class VectorisedStage final : public SaturationStep::OversampledStage
    {
    public:
        VectorisedStage() : shaper (SaturationStep::shaperConstants()) {}

        void prepare (const juce::dsp::ProcessSpec& spec) override { oversampler.prepare (spec); }
        void reset() noexcept override { oversampler.reset(); }
        int getLatencyInSamples() const noexcept override { return oversampler.getLatencyInSamples(); }

        juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept override
        {
            return oversampler.processSamplesUp (input);
        }

        void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept override { oversampler.processSamplesDown (output); }

        void shapeAtRest (float* samples, size_t numSamples, float amount) const noexcept override
        {
            shaper.shapeAtRest (samples, numSamples, amount);
        }

        void shapeRamping (float* samples, const float* amounts, size_t numSamples) const noexcept override
        {
            shaper.shapeRamping (samples, amounts, numSamples);
        }

    private:
        PolyphaseOversampler oversampler;
        Waveshaper shaper;
    };
}

SaturationStep::SaturationStep (std::atomic<float>* colourValue, std::atomic<float>* analogValue,
                                std::function<void (int)> latencyCallback)
    : AudioProcessingStep (std::move (latencyCallback)),
      colour (colourValue),
      analog (analogValue),
      oversampledStage (std::make_unique<VectorisedStage>())
{
}

WaveshaperKernels::Constants SaturationStep::shaperConstants() noexcept
{
    return { preDrive, drive, levelCompensation, softening, wetScale, AudioUtils::decibelsToGain (makeUpDecibels) - 1.0f };
}

float SaturationStep::shape (float x, float amount) noexcept
{
    return shapeSample (x, amount, AudioUtils::decibelsToGain (makeUpDecibels) - 1.0f);
}

float SaturationStep::loadAmount() noexcept
{
    const auto amount = colour.load() / 100.0f;
    return analog.load() >= 0.5f ? amount : 0.0f;
}

void SaturationStep::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    oversampledStage->prepare (spec);
    if (onLatencyChanged)
        onLatencyChanged (oversampledStage->getLatencyInSamples());

    const auto factor = PolyphaseOversampler::factor;
    glide.prepare (sampleRate);
    glide.jumpTo (loadAmount());
    oversampledAmount.reset (static_cast<int> (factor) * glide.length);
    oversampledAmount.setCurrentAndTargetValue (glide.targetValue);

    amounts.resize (factor * static_cast<size_t> (spec.maximumBlockSize));

    lowTone.prepare (spec);
    highTone.prepare (spec);
    lowToneAngle = AudioUtils::designAngle (sampleRate, lowToneFrequency);
    highToneAngle = AudioUtils::designAngle (sampleRate, highToneFrequency);
    updateEQFilters (glide.targetValue);
}

void SaturationStep::process (juce::AudioBuffer<float>& buffer)
{
    // The amount and its ramp at the oversampled rate start a glide together: the ramp is four
    // times as long in four times as many samples, so the two end together.
    const bool gliding = glide.setTarget (loadAmount());
    oversampledAmount.setTargetValue (glide.targetValue);

    juce::dsp::AudioBlock<float> block (buffer);
    auto oversampled = oversampledStage->processSamplesUp (block);

    // The oversampler's buffers hold every prepared channel; only the block's own need shaping.
    const auto numChannels = juce::jmin (oversampled.getNumChannels(), block.getNumChannels());

    if (gliding)
        shapeRamping (oversampled, numChannels, oversampled.getNumSamples());
    else if (glide.targetValue > 0.0f)
        shapeAtRest (oversampled, numChannels, glide.targetValue);

    oversampledStage->processSamplesDown (block);

    // The tone shelves at the host rate, redesigned on the glide's grid while the amount moves.
    // At an amount of 0 they are left out.
    if (! gliding)
    {
        if (glide.targetValue > 0.0f)
            BiquadSet::processChain (block, lowTone, highTone);
        return;
    }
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
        oversampledStage->shapeAtRest (block.getChannelPointer (channel), numSamples, amount);
    }
}

void SaturationStep::shapeRamping (juce::dsp::AudioBlock<float>& block, size_t numChannels, size_t numSamples) noexcept
{
    oversampledAmount.fill (amounts.data(), numSamples);

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        oversampledStage->shapeRamping (block.getChannelPointer (channel), amounts.data(), numSamples);
    }
}

void SaturationStep::updateEQFilters (float amount, int part)
{
    const auto lowGain = std::max (AudioUtils::minimumDesignGain, (lowToneFloor - 1.0) * amount + 1.0);
    const auto highGain = std::max (AudioUtils::minimumDesignGain, (highToneFloor - 1.0) * amount + 1.0);

    const auto [low, high] = AudioUtils::makeShelfPairAt (lowToneAngle, lowToneQ, lowGain, highToneAngle, highToneQ, highGain);
    BiquadSet::setCoefficients (lowTone, low, highTone, high, part);
}

void SaturationStep::reset()
{
    oversampledStage->reset();
    lowTone.reset();
    highTone.reset();
}
