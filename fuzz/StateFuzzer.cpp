// libFuzzer target: arbitrary bytes, and mutations of real saved states, into the plug-in's
// state restore. The processor must survive every input, and afterwards every parameter must
// hold a value inside its range, unchanged when the block was refused.

#include "plugin/Processor.h"
#include "plugin/StateSerializer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace
{
struct Harness
{
    Harness() { previous = std::cerr.rdbuf (swallowed.rdbuf()); }

    std::ostringstream swallowed;   // the processor's diagnostic lines
    std::streambuf* previous = nullptr;
    juce::ScopedJuceInitialiser_GUI juce;
    Processor processor;
};

Harness& harness()
{
    static auto* h = new Harness();   // lives for the whole run
    return *h;
}

}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& h = harness();
    auto& processor = h.processor;
    h.swallowed.str ({});

    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back (p->getValue());

    // The processor's setStateInformation is this call; its result says whether the block was
    // used. A refused block must have changed nothing.
    const bool usable = StateSerializer::restore (processor.getAppState(), data, int (size)).wasOk();
    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        const auto normalised = params[i]->getValue();
        const auto plain = ranged->convertFrom0to1 (normalised);
        const auto& range = ranged->getNormalisableRange();
        if (! (normalised >= 0.0f && normalised <= 1.0f) || ! (plain >= range.start && plain <= range.end))
        {
            std::fprintf (stderr, "parameter %s out of range: %f\n", ranged->getParameterID().toRawUTF8(), (double) plain);
            std::abort();
        }
        if (! usable && normalised != before[(size_t) i])
        {
            std::fprintf (stderr, "refused block changed %s\n", ranged->getParameterID().toRawUTF8());
            std::abort();
        }
    }

    // What was restored saves again and restores to the same values.
    std::vector<float> restored;
    for (auto* p : params)
        restored.push_back (p->getValue());
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), int (saved.getSize()));
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getValue() != restored[(size_t) i])
        {
            std::fprintf (stderr, "save and restore changed parameter %d\n", i);
            std::abort();
        }

    return 0;
}
