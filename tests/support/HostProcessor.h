/*
 * Gives a parameter tree a stereo-in, stereo-out host object whose processing, state and programs
 * all do nothing.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A bare processor with stereo buses, to attach an AppState (and its parameter tree) to in
// tests that exercise parts of the plug-in without the real Processor.
class HostProcessor : public juce::AudioProcessor
{
public:
    HostProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // The using-declaration below keeps the base class's double-precision processBlock visible,
    // which this override would otherwise hide.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // No editor, which matches hasEditor returning false.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // Reports one program, since some hosts do not cope with none.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
