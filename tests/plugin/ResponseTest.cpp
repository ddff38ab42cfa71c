// The EQ's magnitude responses through the whole processor, at every kind of sample rate, against
// the cookbook cascades in double precision: within 0.01 dB from 20 Hz to 0.45 x the rate.

#include "plugin/Processor.h"
#include "support/ResponseCases.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The impulse response of a processor with the given settings (the Analog switch off), channel 0.
std::vector<float> impulseResponse (double fs, const std::vector<responses::Setting>& settings)
{
    StderrCapture quiet;
    Processor processor;
    for (const auto& s : settings)
    {
        auto* p = processor.getAppState().parameters.getParameter (s.id);
        p->setValueNotifyingHost (p->convertTo0to1 (s.plain));
    }
    constexpr int block = 4096;
    processor.prepareToPlay (fs, block);

    const auto length = responses::impulseLength (fs);
    std::vector<float> h;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        buffer.clear();
        if (start == 0)
            buffer.setSample (0, 0, 1.0f);
        processor.processBlock (buffer, midi);
        h.insert (h.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + std::min (block, length - start));
    }
    return h;
}

class ProcessorEqResponse : public ::testing::TestWithParam<double> {};
}

TEST_P (ProcessorEqResponse, EveryBandMatchesTheCookbookWithinAHundredthOfADecibel)
{
    const double fs = GetParam();
    // The oversampling filters are in the path too; dividing by the response at the defaults
    // (where only they act) leaves the EQ's own response.
    const auto flat = impulseResponse (fs, {});
    const auto frequencies = responses::checkFrequencies (fs);
    std::vector<double> flatDb;
    for (auto f : frequencies)
        flatDb.push_back (responses::magnitudeDb (flat, f, fs));

    for (const auto& c : responses::cases())
    {
        const auto h = impulseResponse (fs, c.settings);
        const auto expected = responses::expected (c, fs);
        double worst = 0.0, worstAt = 0.0;
        for (size_t i = 0; i < frequencies.size(); ++i)
        {
            const auto error = std::abs (responses::magnitudeDb (h, frequencies[i], fs) - flatDb[i]
                                         - expected.magnitudeDb (frequencies[i], fs));
            if (error > worst)
                worst = error, worstAt = frequencies[i];
        }
        EXPECT_LT (worst, 0.01) << c.name << ": " << worst << " dB off at " << worstAt << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessorEqResponse, ::testing::ValuesIn (responses::sampleRates()),
                          [] (const auto& info) { return std::to_string (int (info.param)) + "Hz"; });
