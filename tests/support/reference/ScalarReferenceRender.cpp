// talvo_scalar_reference_render SIGNAL CHANNELS FILE [gliding|defaults]
//
// Runs the reference scenario (support/ReferenceScenario.h, gliding unless told) through the reference build of the
// processor and writes the result to FILE: the latency, the channel count and the sample count as
// three 32-bit integers, then the channels one after the other as 32-bit floats, all in this
// machine's byte order. The reference build is the plug-in's own code with the saturation's
// oversampler and shaper taken from this folder (juce::dsp::Oversampling, std::tanh sample by
// sample) in place of the vectorised ones; see ReferenceBuild.cmake. Its filters are held to the
// baseline instruction set, on which they give the plain channel-by-channel loop's samples to the
// bit (BiquadSetTest holds them to it), not the fused multiply-adds of the AVX2 copies.

#include "support/ReferenceScenario.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::cerr << "usage: talvo_scalar_reference_render SIGNAL CHANNELS FILE [gliding|defaults]\n";
        return 2;
    }
    const std::string settingName = argc == 5 ? argv[4] : "gliding";
    const auto setting = settingName == "defaults" ? referenceScenario::Scenario::defaults : referenceScenario::Scenario::gliding;
    const std::string signalName = argv[1];
    const int channels = std::atoi (argv[2]);
    const auto& kinds = signals::all();
    const auto kind = std::find_if (kinds.begin(), kinds.end(), [&] (signals::Kind k) { return signals::name (k) == signalName; });
    if (kind == kinds.end() || channels < 1 || settingName != referenceScenario::name (setting))
    {
        std::cerr << "talvo_scalar_reference_render: unknown signal, channel count or setting\n";
        return 2;
    }

    setenv ("TALVO_INSTRUCTION_SET", "baseline", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioBuffer<float> output;
    std::int32_t header[3] {};
    {
        Processor processor;
        if (! referenceScenario::run (processor, *kind, channels, output, setting))
        {
            std::cerr << "talvo_scalar_reference_render: the processor refused " << channels << " channels\n";
            return 1;
        }
        header[0] = processor.getLatencySamples();
    }
    header[1] = output.getNumChannels();
    header[2] = output.getNumSamples();

    std::ofstream file (argv[3], std::ios::binary);
    file.write (reinterpret_cast<const char*> (header), sizeof (header));
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        file.write (reinterpret_cast<const char*> (output.getReadPointer (ch)),
                    static_cast<std::streamsize> (sizeof (float)) * output.getNumSamples());
    file.close();
    if (! file)
    {
        std::cerr << "talvo_scalar_reference_render: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
