#pragma once

#include "dsp/AudioProcessingStep.h"
#include "dsp/AudioUtils.h"
#include "dsp/GlidingValue.h"
#include "dsp/GuardedParameter.h"
#include "dsp/SampleGlide.h"
#include "dsp/PolyphaseOversampler.h"
#include "dsp/Waveshaper.h"

#include <atomic>
#include <vector>

// Analogue colour: a four-times oversampled, odd-symmetric tanh waveshaper mixed with the dry
// signal in proportion to the amount a (`colorAmount` / 100 while `analogEnabled` is on, else
// 0), followed at the host rate by two gentle shelving cuts at 70 Hz and 11.5 kHz that deepen
// with a. The oversampling runs on every block and delays the signal by a whole number of
// samples, which the step reports through onLatencyChanged in prepare().
class SaturationStep : public AudioProcessingStep
{
public:
    SaturationStep (std::atomic<float>* colourValue, std::atomic<float>* analogValue,
                    std::function<void (int)> latencyCallback);

    using AudioProcessingStep::process;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    void reset() override;

    // Redesigns both tone shelves for the amount a (0 to 1), in use or planned for a glide's part
    // (see BiquadSet::setCoefficients). Kept out of line: a glide calls it between the parts of a
    // pass, where inlined it would crowd the filters' registers.
    [[gnu::noinline]] void updateEQFilters (float amount, int part = BiquadSet::inUse);

    // The shaper's constants as the vectorised shaper takes them. With them the shaper is odd in
    // x, the identity at a = 0, and at a = 1 it is 1.38 * (0.8 tanh (2x) - 0.2 x |x|).
    static WaveshaperKernels::Constants shaperConstants() noexcept;

    // Shaper constants: shaped = (1 - wetScale a) x + wetScale a s(x), with
    // s = (1 + (makeUp - 1) a) ((1 + 0.6 softening) tanh ((1 + drive a) v) / (1 + levelCompensation a)
    //     - a softening v |v|) and v = (1 + preDrive a) x. preDrive = 0 and wetScale = 1 leave their
    // terms without effect; they stay so that the curve keeps the shape of its family and the tuned
    // values read as they were chosen.
    static constexpr float preDrive = 0.0f;
    static constexpr float drive = 1.0f;
    static constexpr float levelCompensation = 0.4f;
    static constexpr float softening = 0.2f;
    static constexpr float makeUpDecibels = 2.8f;
    static constexpr float wetScale = 1.0f;

private:
    float loadAmount() noexcept;
    void shapeAtRest (juce::dsp::AudioBlock<float>& block, size_t numChannels, float amount) const noexcept;
    void shapeGliding (juce::dsp::AudioBlock<float>& block, size_t numChannels, size_t numSamples) noexcept;

    GuardedParameter colour;   // 0 to 100
    GuardedParameter analog;   // 0 or 1

    double sampleRate = 0.0;
    GlidingValue glide;                  // the amount a, and when the tone shelves are redesigned while it glides
    SampleGlide oversampledAmount;    // the amount's glide at the oversampled rate, for the shaper
    PolyphaseOversampler oversampler;    // four times up and down
    Waveshaper shaper;                   // the vectorised shaper, between the two

    BiquadSet lowTone;
    double lowToneFrequency = 70.0;
    double lowToneQ = 0.707;
    double lowToneFloor = 0.73;   // linear gain factor of the low shelf at a = 1

    BiquadSet highTone;
    double highToneFrequency = 11500.0;
    double highToneQ = 0.67;
    double highToneFloor = 0.66;  // linear gain factor of the high shelf at a = 1
    AudioUtils::DesignAngle lowToneAngle, highToneAngle;

    std::vector<float> amounts;   // one amount per oversampled sample while the amount glides
};
