#include "dsp/DspPipeline.h"

#include <cmath>

#include "dsp/Bell2kHzStep.h"
#include "dsp/Bell500HzStep.h"
#include "dsp/GainStep.h"
#include "dsp/HiShelfStep.h"
#include "dsp/LowShelfStep.h"
#include "dsp/SaturationStep.h"
#include "dsp/TiltStep.h"
#include "metering/LevelMeter.h"
#include "plugin/AppState.h"

DspPipeline::DspPipeline (AppState& state, std::function<void (int)> latencyCallback)
    : appState (state), onLatencyChanged (std::move (latencyCallback))
{
    bypassDelay.setMaximumDelayInSamples (0);
    setupProcessingSteps();
}

DspPipeline::~DspPipeline() = default;

std::array<AudioProcessingStep*, 7> DspPipeline::steps() const noexcept
{
    return { lowShelf.get(), bell500Hz.get(), bell2kHz.get(), hiShelf.get(), tilt.get(), saturation.get(), gain.get() };
}

void DspPipeline::setupProcessingSteps()
{
    auto& parameters = appState.parameters;
    lowShelf = std::make_unique<LowShelfStep> (parameters.getRawParameterValue ("lowShelfGain"));
    bell500Hz = std::make_unique<Bell500HzStep> (parameters.getRawParameterValue ("bell500HzGain"));
    bell2kHz = std::make_unique<Bell2kHzStep> (parameters.getRawParameterValue ("bell2kHzGain"));
    hiShelf = std::make_unique<HiShelfStep> (parameters.getRawParameterValue ("hiShelfGain"));
    tilt = std::make_unique<TiltStep> (parameters.getRawParameterValue ("tiltGain"));
    saturation = std::make_unique<SaturationStep> (parameters.getRawParameterValue ("colorAmount"),
                                                   parameters.getRawParameterValue ("analogEnabled"),
                                                   [this] (int latency) { handleLatency (latency); });
    gain = std::make_unique<GainStep> (parameters.getRawParameterValue ("outputGain"));

    inputMeter = std::make_unique<LevelMeter>();
    outputMeter = std::make_unique<LevelMeter>();
}

void DspPipeline::prepare (double sampleRate, int samplesPerBlock, int numChannels)
{
    juce::Logger::outputDebugString ("prepareToPlay called: sampleRate=" + juce::String (sampleRate)
                                     + ", samplesPerBlock=" + juce::String (samplesPerBlock));

    if (lowShelf == nullptr || bell500Hz == nullptr || bell2kHz == nullptr || hiShelf == nullptr || tilt == nullptr
        || saturation == nullptr || gain == nullptr || inputMeter == nullptr || outputMeter == nullptr)
    {
        juce::Logger::outputDebugString ("ERROR: Processing chain not properly initialized in prepareToPlay");
        return;
    }

    prepared = sampleRate >= 44100.0 && numChannels > 0;
    if (! prepared)
        return;

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (samplesPerBlock),
                                        static_cast<juce::uint32> (numChannels) };

    bypassDelay.setMaximumDelayInSamples (samplesPerBlock);
    bypassDelay.prepare (spec);

    for (auto* step : steps())
        step->prepare (spec);

    inputMeter->level = 0.0f;
    outputMeter->level = 0.0f;
    appState.inputMonitor->clear();
    appState.outputMonitor->clear();

    notifyLatencyChanged (true);
    juce::Logger::writeToLog ("prepareToPlay completed successfully");
}

void DspPipeline::handleLatency (int latency)
{
    latencySamples = latency;
    notifyLatencyChanged (false);
}

void DspPipeline::notifyLatencyChanged (bool force)
{
    if (! force && latencySamples == reportedLatency)
        return;

    reportedLatency = latencySamples;
    bypassDelay.setDelay (static_cast<float> (latencySamples));
    onLatencyChanged (latencySamples);
}

void DspPipeline::process (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    if (! prepared || buffer.getNumSamples() < 1)
    {
        appState.inputMonitor->clear();
        appState.outputMonitor->clear();
        return;
    }

    inputMeter->read (buffer);
    if (std::isfinite (inputMeter->level))
        appState.inputMonitor->setTarget (inputMeter->level);
    else
        appState.inputMonitor->clear();

    lowShelf->process (buffer);
    bell500Hz->process (buffer);
    bell2kHz->process (buffer);
    hiShelf->process (buffer);
    tilt->process (buffer);
    saturation->process (buffer);
    gain->process (buffer);

    outputMeter->read (buffer);
    if (! std::isfinite (outputMeter->level))
    {
        recoverFromNonFiniteOutput (buffer);
        return;
    }
    appState.outputMonitor->setTarget (outputMeter->level);
}

// A NaN or infinity from the host or an upstream plug-in would stay in the filters' and the
// oversampler's state for ever. The level reading sums every output sample, so it shows such a
// block at no extra cost: the block is replaced by silence and every step's state is cleared,
// so the next finite block comes out finite again.
void DspPipeline::recoverFromNonFiniteOutput (juce::AudioBuffer<float>& buffer)
{
    buffer.clear();
    for (auto* step : steps())
        step->reset();
    outputMeter->level = 0.0f;
    appState.outputMonitor->clear();
}

void DspPipeline::processBypassed (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (prepared && numSamples > 0 && numChannels > 0)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            for (int i = 0; i < numSamples; ++i)
            {
                bypassDelay.pushSample (channel, samples[i]);
                samples[i] = bypassDelay.popSample (channel);
            }
        }
    }

    appState.inputMonitor->clear();
    appState.outputMonitor->clear();
}

double DspPipeline::getTailLengthSeconds() const
{
    double tail = 0.0;
    for (const auto* step : steps())
        if (step != nullptr)
            tail = std::max (tail, step->getTailLengthSeconds());
    return tail;
}
