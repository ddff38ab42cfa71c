#pragma once

#include "dsp/AudioProcessingStep.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

class AppState;
class LowShelfStep;
class Bell500HzStep;
class Bell2kHzStep;
class HiShelfStep;
class TiltStep;
class SaturationStep;
class GainStep;
class LevelMeter;

// The processing chain of one plug-in instance: seven steps run in place on every block, the
// level read before and after them, the saturation's latency passed on to the processor, and a
// delay line that keeps bypassed audio aligned with processed audio.
class DspPipeline : public juce::AudioProcessorValueTreeState::Listener
{
public:
    DspPipeline (AppState& state, std::function<void (int)> latencyCallback);
    ~DspPipeline() override;

    void parameterChanged (const juce::String&, float) override {}

    void prepare (double sampleRate, int samplesPerBlock, int numChannels);
    void process (juce::AudioBuffer<float>& buffer);
    void processBypassed (juce::AudioBuffer<float>& buffer);
    double getTailLengthSeconds() const;
    void notifyLatencyChanged (bool force);

    bool isPrepared() const noexcept { return prepared; }
    int getLatencySamples() const noexcept { return latencySamples; }

private:
    void setupProcessingSteps();
    void handleLatency (int latency);
    void recoverFromNonFiniteOutput (juce::AudioBuffer<float>& buffer);
    // The steps in processing order (null before setupProcessingSteps has made them).
    std::array<AudioProcessingStep*, 7> steps() const noexcept;

    AppState& appState;
    bool prepared = true;
    std::function<void (int)> onLatencyChanged;
    std::unique_ptr<LowShelfStep> lowShelf;
    std::unique_ptr<Bell500HzStep> bell500Hz;
    std::unique_ptr<Bell2kHzStep> bell2kHz;
    std::unique_ptr<HiShelfStep> hiShelf;
    std::unique_ptr<TiltStep> tilt;
    std::unique_ptr<SaturationStep> saturation;
    std::unique_ptr<GainStep> gain;
    std::unique_ptr<LevelMeter> inputMeter;
    std::unique_ptr<LevelMeter> outputMeter;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> bypassDelay;
    int latencySamples = 0;
    int reportedLatency = -1;

    JUCE_DECLARE_NON_COPYABLE (DspPipeline)
};
