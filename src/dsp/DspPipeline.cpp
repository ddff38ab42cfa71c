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
#include "plugin/ParameterIds.h"

DspPipeline::DspPipeline (AppState& state, std::function<void (int)> latencyCallback)
    : appState (state), onLatencyChanged (std::move (latencyCallback))
{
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
    lowShelf = std::make_unique<LowShelfStep> (parameters.getRawParameterValue (ParameterIds::lowShelfGain.getParamID()));
    bell500Hz = std::make_unique<Bell500HzStep> (parameters.getRawParameterValue (ParameterIds::bell500HzGain.getParamID()));
    bell2kHz = std::make_unique<Bell2kHzStep> (parameters.getRawParameterValue (ParameterIds::bell2kHzGain.getParamID()));
    hiShelf = std::make_unique<HiShelfStep> (parameters.getRawParameterValue (ParameterIds::hiShelfGain.getParamID()));
    tilt = std::make_unique<TiltStep> (parameters.getRawParameterValue (ParameterIds::tiltGain.getParamID()));
    saturation = std::make_unique<SaturationStep> (parameters.getRawParameterValue (ParameterIds::colorAmount.getParamID()),
                                                   parameters.getRawParameterValue (ParameterIds::analogEnabled.getParamID()),
                                                   [this] (int latency) { handleLatency (latency); });
    gain = std::make_unique<GainStep> (parameters.getRawParameterValue (ParameterIds::outputGain.getParamID()));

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

    prepared = sampleRate >= 44100.0 && numChannels > 0 && samplesPerBlock > 0;
    if (! prepared)
    {
        // Audio now passes through undelayed: the host must not shift the track.
        latencySamples = 0;
        notifyLatencyChanged (false);
        return;
    }

    preparedBlockSize = samplesPerBlock;
    preparedChannels = numChannels;
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (samplesPerBlock),
                                        static_cast<juce::uint32> (numChannels) };

    for (auto* step : steps())
        step->prepare (spec);

    // The dry path holds the whole latency, whatever the block size.
    bypassDelay.setSize (numChannels, std::max (1, latencySamples));
    bypassDelay.clear();
    bypassDelayPositions.assign (static_cast<size_t> (numChannels), 0);
    dryBlock.setSize (numChannels, samplesPerBlock);
    pieceBuffer.setSize (numChannels, samplesPerBlock);
    fadeStep = static_cast<float> (1.0 / std::max (1.0, std::round (bypassFadeSeconds * sampleRate)));
    mixSettled = false;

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
    onLatencyChanged (latencySamples);
}

void DspPipeline::process (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;
    render (buffer, false);
}

void DspPipeline::processBypassed (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;
    render (buffer, true);
}

void DspPipeline::render (juce::AudioBuffer<float>& buffer, bool bypassRequested)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // Not prepared, nothing to do, or more channels than prepared for (a host that broke its
    // promise): the audio passes unchanged.
    if (! prepared || numSamples < 1 || numChannels < 1 || numChannels > preparedChannels)
    {
        appState.inputMonitor->clear();
        appState.outputMonitor->clear();
        return;
    }

    if (numSamples <= preparedBlockSize)
    {
        renderPiece (buffer, bypassRequested);
        return;
    }

    // A longer block than announced: in pieces of the prepared size, each copied through a buffer
    // made in prepare() (a view of the host's buffer would allocate its channel list from 32
    // channels on).
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = std::min (preparedBlockSize, numSamples - start);
        pieceBuffer.setSize (numChannels, length, false, false, true);
        for (int channel = 0; channel < numChannels; ++channel)
            pieceBuffer.copyFrom (channel, 0, buffer, channel, start, length);
        renderPiece (pieceBuffer, bypassRequested);
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, start, pieceBuffer, channel, 0, length);
    }
}

void DspPipeline::renderPiece (juce::AudioBuffer<float>& buffer, bool bypassRequested)
{
    const auto target = bypassRequested ? 1.0f : 0.0f;

    // The first block after a preparation starts in the mode the host asks for: nothing toggled.
    if (! mixSettled)
    {
        dryMix = target;
        mixSettled = true;
    }

    // The delayed dry audio is only heard while bypassed or fading; otherwise the ring just
    // keeps the latest input.
    delayDry (buffer, bypassRequested || ! juce::exactlyEqual (dryMix, 0.0f));

    // The steps run on every block, bypassed or not, so that their filters, oversampler and
    // glides always follow the input: leaving bypass continues exactly as if it had never been
    // bypassed (no swell of filters starting from silence), and bypass costs what processing
    // does, with no spike when it ends. Fully bypassed, their output is dropped.
    runSteps (buffer, ! bypassRequested);

    if (bypassRequested && juce::exactlyEqual (dryMix, 1.0f))
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, 0, dryBlock, channel, 0, buffer.getNumSamples());
        appState.inputMonitor->clear();
        appState.outputMonitor->clear();
        return;
    }

    if (! juce::exactlyEqual (dryMix, target))
        crossfade (buffer, target);

    if (bypassRequested)
    {
        appState.inputMonitor->clear();
        appState.outputMonitor->clear();
    }
}

void DspPipeline::runSteps (juce::AudioBuffer<float>& buffer, bool feedMonitors)
{
    inputMeter->read (buffer);
    if (feedMonitors && std::isfinite (inputMeter->level))
        appState.inputMonitor->setTarget (inputMeter->level);
    else
        appState.inputMonitor->clear();

    // The filter steps run together in one pass (see FilterChain); one whose gate may close, or
    // whose glide takes more than one pass, runs on its own, after what was chained before it.
    const auto numSamples = buffer.getNumSamples();
    const auto schedule = [this, &buffer, numSamples] (auto& step)
    {
        switch (step.planBlock (numSamples))
        {
            case FilterStepCore::Plan::untouched:
                break;
            case FilterStepCore::Plan::chained:
                step.chainSets (buffer, filterChain);
                break;
            case FilterStepCore::Plan::alone:
                filterChain.run (buffer);
                step.processPlanned (buffer);
                break;
        }
    };
    schedule (*lowShelf);
    schedule (*bell500Hz);
    schedule (*bell2kHz);
    schedule (*hiShelf);
    schedule (*tilt);
    filterChain.run (buffer);

    saturation->process (buffer);
    gain->process (buffer);

    outputMeter->read (buffer);
    // A block with a non-finite sample in or out is dropped and every step starts afresh. The
    // input counts too: a filter fed one keeps it in its state, and a step further on whose gate
    // has closed on silence outputs zeros over it, so the output alone may look finite while the
    // chain stays silent for good.
    if (! std::isfinite (outputMeter->level) || ! std::isfinite (inputMeter->level))
    {
        recoverFromNonFiniteOutput (buffer);
        return;
    }
    if (feedMonitors)
        appState.outputMonitor->setTarget (outputMeter->level);
}

// Pushes the piece into the delay ring and, when `dryHeard`, takes out what went in `latency`
// samples ago. Each channel has its own place in the ring: a channel missing from a block keeps
// its own history.
void DspPipeline::delayDry (const juce::AudioBuffer<float>& buffer, bool dryHeard)
{
    const auto numSamples = buffer.getNumSamples();
    const auto ringLength = latencySamples;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* in = buffer.getReadPointer (channel);
        auto* out = dryBlock.getWritePointer (channel);
        if (ringLength < 1)
        {
            if (dryHeard)
                juce::FloatVectorOperations::copy (out, in, numSamples);
            continue;
        }

        auto* ring = bypassDelay.getWritePointer (channel);
        auto& position = bypassDelayPositions[static_cast<size_t> (channel)];
        if (! dryHeard && numSamples >= ringLength)
        {
            // The ring becomes the piece's last samples, oldest first.
            juce::FloatVectorOperations::copy (ring, in + numSamples - ringLength, ringLength);
            position = 0;
            continue;
        }
        for (int done = 0; done < numSamples;)
        {
            const auto length = std::min (numSamples - done, ringLength - position);
            if (dryHeard)
                juce::FloatVectorOperations::copy (out + done, ring + position, length);
            juce::FloatVectorOperations::copy (ring + position, in + done, length);
            done += length;
            position = (position + length) % ringLength;
        }
    }
}

// Moves from the processed audio in the buffer towards the dry audio (target 1) or back
// (target 0), one fade step per sample: a straight-line crossfade of bypassFadeSeconds.
void DspPipeline::crossfade (juce::AudioBuffer<float>& buffer, float target)
{
    const auto numSamples = buffer.getNumSamples();
    const auto step = target > dryMix ? fadeStep : -fadeStep;
    auto mix = dryMix;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        const auto* dry = dryBlock.getReadPointer (channel);
        mix = dryMix;
        for (int i = 0; i < numSamples; ++i)
        {
            mix = step > 0.0f ? std::min (target, mix + step) : std::max (target, mix + step);
            samples[i] = samples[i] * (1.0f - mix) + dry[i] * mix;
        }
    }
    dryMix = mix;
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

double DspPipeline::getTailLengthSeconds() const
{
    double tail = 0.0;
    for (const auto* step : steps())
        if (step != nullptr)
            tail = std::max (tail, step->getTailLengthSeconds());
    return tail;
}
