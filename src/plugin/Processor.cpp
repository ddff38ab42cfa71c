/*
 * Connects the host to the DSP pipeline and the state serializer. The constructor makes a
 * stereo-in, stereo-out processor and builds appState before the pipeline, because the pipeline is
 * handed that state together with a callback that reports its latency to the host. Audio, bypass,
 * tail length and the save and restore of state are all passed on to the pipeline or to
 * StateSerializer.
 */
#include "plugin/Processor.h"

#include "dsp/DspPipeline.h"
#include "plugin/StateSerializer.h"
#include "ui/Editor.h"

Processor::Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      appState (*this)
{
    juce::Logger::outputDebugString ("Plugin instance created");
    // The pipeline can change the reported latency at any time through this callback, which calls
    // setLatencySamples on this instance.
    pipeline = std::make_unique<DspPipeline> (appState, [this] (int latency) { setLatencySamples (latency); });
}

Processor::~Processor() = default;

const juce::String Processor::getName() const { return "TALVO"; }

void Processor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numInputChannels = getTotalNumInputChannels();
    juce::Logger::outputDebugString ("prepareToPlay called with sampleRate: " + juce::String (sampleRate)
                                     + " and samplesPerBlock: " + juce::String (samplesPerBlock)
                                     + " and numInputChannels: " + juce::String (numInputChannels));
    // The pipeline is prepared for the input channel count of the current layout, not for a fixed
    // stereo pair.
    pipeline->prepare (sampleRate, samplesPerBlock, numInputChannels);
    juce::Logger::outputDebugString ("prepareToPlay completed successfully");
}

void Processor::releaseResources()
{
    juce::Logger::outputDebugString ("releaseResources called");
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Denormals are flushed for this block only, so that very small filter and smoothing values do
    // not slow the audio thread.
    const juce::ScopedNoDenormals noDenormals;
    pipeline->process (buffer);
}

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    pipeline->processBypassed (buffer);
}

double Processor::getTailLengthSeconds() const
{
    // The null check covers any call that comes before the constructor has created the pipeline.
    return pipeline != nullptr ? pipeline->getTailLengthSeconds() : 0.0;
}

bool Processor::acceptsMidi() const { return false; }
bool Processor::producesMidi() const { return false; }
bool Processor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* Processor::createEditor()
{
    // A new editor is made on each call and is given to the host. It shares this instance's
    // appState.
    return new Editor (*this, appState);
}

bool Processor::hasEditor() const { return true; }

int Processor::getNumPrograms() { return 1; }
int Processor::getCurrentProgram() { return 0; }
void Processor::setCurrentProgram (int) {}
const juce::String Processor::getProgramName (int index) { return "Program " + juce::String (index); }
void Processor::changeProgramName (int, const juce::String&) {}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    // Saving and restoring both go through StateSerializer, so the format of the saved state is
    // defined there.
    StateSerializer::save (appState, destData);
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    StateSerializer::restore (appState, data, sizeInBytes);
}

// With an active first input bus, the layout must have as many output buses as input buses, and
// each pair must have the same number of channels. Stereo in with stereo out is accepted, while
// stereo in with mono out is rejected.
bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && layouts.inputBuses.getReference (0).size() > 0)
    {
        if (layouts.inputBuses.size() != layouts.outputBuses.size())
            return false;

        for (int i = 0; i < layouts.inputBuses.size(); ++i)
            if (layouts.inputBuses.getReference (i).size() != layouts.outputBuses.getReference (i).size())
                return false;

        return true;
    }

    // Without input channels, the layout is accepted only if it has no output channels either.
    return layouts.outputBuses.isEmpty() || layouts.outputBuses.getReference (0).size() == 0;
}
