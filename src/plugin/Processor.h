/*
 * Declares the audio processor the host creates and calls into. It holds the application state by
 * value and owns its DSP pipeline through a pointer to a type only forward-declared here. The
 * editor and other callers reach the shared state through getAppState, whose reference stays valid
 * as long as the processor lives.
 */
#pragma once

#include "plugin/AppState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class DspPipeline;

// The plug-in instance the host talks to: a thin layer over the DSP pipeline, plus the
// parameters, the level monitors and the saved state.
class Processor : public juce::AudioProcessor
{
public:
    Processor();
    // This is declared here and defined elsewhere because the pipeline's unique_ptr needs
    // DspPipeline to be a complete type where it is destroyed.
    ~Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    AppState& getAppState() noexcept { return appState; }

private:
    AppState appState;
    std::unique_ptr<DspPipeline> pipeline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
