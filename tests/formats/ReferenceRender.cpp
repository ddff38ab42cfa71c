// Renders the test signal through the in-process Processor, for comparison with the plug-in
// loaded through a host. Usage:
//   talvo_reference_render OUT.raw RATE BLOCK CHANNELS NUM_BLOCKS [ID=VALUE ...]
// Parameters are set (plain values) after prepareToPlay, as a host would between blocks.
// Writes the processed audio as raw interleaved float32 and prints "latency N" on stdout.

#include "TestSignal.h"
#include "plugin/Processor.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        std::cerr << "usage: talvo_reference_render OUT.raw RATE BLOCK CHANNELS NUM_BLOCKS [ID=VALUE ...]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const double rate = juce::String (argv[2]).getDoubleValue();
    const int block = juce::String (argv[3]).getIntValue();
    const int channels = juce::String (argv[4]).getIntValue();
    const int numBlocks = juce::String (argv[5]).getIntValue();

    Processor processor;
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setPlayConfigDetails (channels, channels, rate, block);
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    processor.setBusesLayout (buses);
    processor.prepareToPlay (rate, block);

    for (int i = 6; i < argc; ++i)
    {
        const juce::String setting (argv[i]);
        auto* parameter = processor.getAppState().parameters.getParameter (setting.upToFirstOccurrenceOf ("=", false, false));
        if (parameter == nullptr)
        {
            std::cerr << "unknown parameter in " << argv[i] << "\n";
            return 2;
        }
        const auto value = setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::FileOutputStream stream (out);
    if (! stream.openedOk())
        return 1;
    stream.setPosition (0);
    stream.truncate();

    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        testsignal::fill (buffer, rate, (long long) b * block);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < channels; ++ch)
                stream.writeFloat (buffer.getSample (ch, i));
    }

    std::cout << "latency " << processor.getLatencySamples() << std::endl;
    return 0;
}
