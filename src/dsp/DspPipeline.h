#pragma once

#include "dsp/AudioProcessingStep.h"
#include "dsp/FilterChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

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
// dry path delayed by that latency, which the host's bypass crossfades to. Blocks of any length
// are taken: longer ones than prepared are worked through in pieces of the prepared size.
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


    // Length of the crossfade between processed and bypassed audio.
    static constexpr double bypassFadeSeconds = 0.01;

private:
    void setupProcessingSteps();
    void handleLatency (int latency);
    void render (juce::AudioBuffer<float>& buffer, bool bypassRequested);
    void renderPiece (juce::AudioBuffer<float>& buffer, bool bypassRequested);
    void runSteps (juce::AudioBuffer<float>& buffer, bool feedMonitors);
    void delayDry (const juce::AudioBuffer<float>& buffer, bool dryHeard);
    void crossfade (juce::AudioBuffer<float>& buffer, float target);
    void recoverFromNonFiniteOutput (juce::AudioBuffer<float>& buffer);
    // The steps in processing order (null before setupProcessingSteps has made them).
    std::array<AudioProcessingStep*, 7> steps() const noexcept;

    AppState& appState;
    bool prepared = false;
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
    FilterChain filterChain;   // the filter steps of the present block that run together
    int latencySamples = 0;
    int reportedLatency = -1;

    // Sizes of the last successful preparation.
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    // The dry path: the input delayed by the latency in a ring per channel, fed on every block
    // whether processed or bypassed, so that it always continues the same signal.
    juce::AudioBuffer<float> bypassDelay;
    std::vector<int> bypassDelayPositions;   // per channel
    juce::AudioBuffer<float> dryBlock;       // the delayed dry audio of the present piece
    juce::AudioBuffer<float> pieceBuffer;    // one piece of a block longer than prepared

    // Crossfade between processed (0) and bypassed (1) audio.
    float dryMix = 0.0f;
    float fadeStep = 1.0f;
    bool mixSettled = false;             // false until the first block after a preparation

    JUCE_DECLARE_NON_COPYABLE (DspPipeline)
};
