#pragma once

#include "dsp/AudioProcessingStep.h"
#include "dsp/AudioUtils.h"
#include "dsp/GlidingValue.h"
#include "dsp/GuardedParameter.h"
#include "dsp/LinearSmoother.h"
#include "dsp/PolyphaseOversampler.h"
#include "dsp/Waveshaper.h"

#include <atomic>
#include <memory>
#include <vector>

// Analogue colour: a four-times oversampled, odd-symmetric tanh waveshaper mixed with the dry
// signal in proportion to the amount a (`colorAmount` / 100 while `analogEnabled` is on, else
// 0), followed at the host rate by two gentle shelving cuts at 70 Hz and 11.5 kHz that deepen
// with a. The oversampling runs on every block and delays the signal by a whole number of
// samples, which the step reports through onLatencyChanged in prepare(). The work at the
// oversampled rate (the oversampling and the shaper) is an OversampledStage: the step's own is
// the vectorised oversampler and shaper.
class SaturationStep : public AudioProcessingStep
{
public:
    // The oversampling up and down and the waveshaper between them. A test can give the step
    // another one before preparing it (the scalar code the vectorised one replaced).
    struct OversampledStage
    {
        virtual ~OversampledStage() = default;
        virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
        virtual void reset() noexcept = 0;
        // Whole samples at the host rate.
        virtual int getLatencyInSamples() const noexcept = 0;
        // The block's channels oversampled four times; valid until the next call.
        virtual juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept = 0;
        virtual void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept = 0;
        // shape (x, amount) on every sample.
        virtual void shapeAtRest (float* samples, size_t numSamples, float amount) const noexcept = 0;
        // shape (x, amounts[i]) on every sample whose amount is above 0.
        virtual void shapeRamping (float* samples, const float* amounts, size_t numSamples) const noexcept = 0;
    };

    // Takes `stage` in place of the step's own; call before prepare().
    void setOversampledStage (std::unique_ptr<OversampledStage> stage) noexcept { oversampledStage = std::move (stage); }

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

    // The waveshaper for one sample at amount a, in single precision. Odd in x; the identity at
    // a = 0; at a = 1 it is 1.38 * (0.8 tanh (2x) - 0.2 x |x|).
    static float shape (float x, float amount) noexcept;

    // The shaper's constants as the vectorised shaper takes them.
    static WaveshaperKernels::Constants shaperConstants() noexcept;

    // Shaper constants.
    static constexpr float preDrive = 0.0f;
    static constexpr float drive = 1.0f;
    static constexpr float levelCompensation = 0.4f;
    static constexpr float softening = 0.2f;
    static constexpr float makeUpDecibels = 2.8f;
    static constexpr float wetScale = 1.0f;

private:
    float loadAmount() noexcept;
    void shapeAtRest (juce::dsp::AudioBlock<float>& block, size_t numChannels, float amount) const noexcept;
    void shapeRamping (juce::dsp::AudioBlock<float>& block, size_t numChannels, size_t numSamples) noexcept;

    GuardedParameter colour;   // 0 to 100
    GuardedParameter analog;   // 0 or 1

    double sampleRate = 0.0;
    GlidingValue glide;                  // the amount a, and when the tone shelves are redesigned while it glides
    LinearSmoother oversampledAmount;    // the amount's glide at the oversampled rate, for the shaper
    std::unique_ptr<OversampledStage> oversampledStage;   // the vectorised oversampler and shaper, unless a test gave another

    BiquadSet lowTone;
    double lowToneFrequency = 70.0;
    double lowToneQ = 0.707;
    double lowToneFloor = 0.73;   // linear gain factor of the low shelf at a = 1

    BiquadSet highTone;
    double highToneFrequency = 11500.0;
    double highToneQ = 0.67;
    double highToneFloor = 0.66;  // linear gain factor of the high shelf at a = 1
    AudioUtils::DesignAngle lowToneAngle, highToneAngle;

    std::vector<float> amounts;   // one amount per oversampled sample while the amount ramps
};
