// The in-process processor's delay of one sine, for comparison with a round trip measured through
// the Standalone on JACK. Usage:
//   talvo_phase_delay RATE BLOCK FREQUENCY
// Prints "latency N" (the latency the processor reports after preparation) and "phase-delay D":
// how many samples the processor, at its defaults, delays a steady sine of FREQUENCY Hz, from its
// phase (taken within half a cycle of the reported latency). jack_iodelay derives the fraction of
// its round trip from one tone's phase, so the two compare directly.

#include "plugin/Processor.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: talvo_phase_delay RATE BLOCK FREQUENCY\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const double rate = juce::String (argv[1]).getDoubleValue();
    const int block = juce::String (argv[2]).getIntValue();
    const double frequency = juce::String (argv[3]).getDoubleValue();
    if (rate <= 0.0 || block <= 0 || frequency <= 0.0 || frequency >= rate / 2.0)
    {
        std::cerr << "talvo_phase_delay: needs a rate, a block size and a frequency below half the rate\n";
        return 2;
    }

    Processor processor;
    processor.setPlayConfigDetails (2, 2, rate, block);
    processor.prepareToPlay (rate, block);
    const int latency = processor.getLatencySamples();

    // Two seconds to settle, then one second measured: the sine's amplitude and phase at the
    // output, against the input's, by correlation with the complex tone over whole blocks.
    constexpr double twoPi = 6.283185307179586;
    const double omega = twoPi * frequency / rate;
    const int settleBlocks = int (std::ceil (2.0 * rate / block));
    const int measureBlocks = int (std::ceil (rate / block));
    std::complex<double> in, out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    long long n = 0;
    for (int b = 0; b < settleBlocks + measureBlocks; ++b)
    {
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, float (0.2 * std::sin (omega * double (n + i))));
        processor.processBlock (buffer, midi);
        if (b >= settleBlocks)
            for (int i = 0; i < block; ++i)
            {
                const auto tone = std::polar (1.0, -omega * double (n + i));
                in += 0.2 * std::sin (omega * double (n + i)) * tone;
                out += double (buffer.getSample (0, i)) * tone;
            }
        n += block;
    }

    // The phase gives the delay up to whole cycles; the reported latency picks the cycle.
    const double cycle = rate / frequency;
    double delay = -std::arg (out / in) / omega;
    delay += cycle * std::round ((double (latency) - delay) / cycle);

    std::cout << "latency " << latency << "\n";
    std::printf ("phase-delay %.4f\n", delay);
    return 0;
}
