// A test-only build of the plug-in with one fault switched on at a time (TALVO_FAULT names it),
// each the kind of mistake a host check must catch. Loaded by the suite's host-check tests, which
// expect the check that guards against each fault to fail on it, and every check to pass with no
// fault switched on. Never shipped.

#include "plugin/Processor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
juce::String faultSwitchedOn()
{
    const auto* name = std::getenv ("TALVO_FAULT");
    return name != nullptr ? juce::String (name) : juce::String();
}

bool isSubnormal (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0 && (bits & 0x007fffffu) != 0;
}

class FaultyProcessor : public Processor
{
public:
    FaultyProcessor() : fault (faultSwitchedOn()) {}

    using Processor::processBlock;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override
    {
        Processor::prepareToPlay (sampleRate, samplesPerBlock);
        // "stale-latency": the latency of the first preparation stays reported.
        if (fault == "stale-latency")
        {
            if (firstLatency < 0)
                firstLatency = getLatencySamples();
            setLatencySamples (firstLatency);
        }
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // "allocation": a scratch buffer made on every block.
        if (fault == "allocation")
        {
            std::vector<float> scratch ((size_t) buffer.getNumSamples() + 1);
            scratch[0] = buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0 ? buffer.getSample (0, 0) : 0.0f;
            volatile float keep = scratch[0];
            (void) keep;
        }

        bool subnormalInput = false;
        if (fault == "denormal-nan")
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    subnormalInput = subnormalInput || isSubnormal (buffer.getSample (ch, i));

        Processor::processBlock (buffer, midi);

        // "denormal-nan": a subnormal input sample turns the block's first output sample into NaN.
        if (subnormalInput && buffer.getNumSamples() > 0)
            buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());

        // "block-glide": an output trim that follows the output gain one step per block, not per
        // sample, so the result depends on how the host cuts its blocks.
        if (fault == "block-glide")
        {
            const auto target = 1.0f + 0.01f * getAppState().parameters.getRawParameterValue ("outputGain")->load();
            trim = target > trim ? std::min (target, trim + 0.01f) : std::max (target, trim - 0.01f);
            buffer.applyGain (trim);
        }
    }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        Processor::getStateInformation (destData);
        // "dropped-parameter": the tilt is left out of the saved state.
        if (fault == "dropped-parameter")
            if (auto xml = getXmlFromBinary (destData.getData(), (int) destData.getSize()))
            {
                if (auto* params = xml->getChildByName ("AppParams"))
                    for (auto* param : params->getChildIterator())
                        if (param->getStringAttribute ("id") == "tiltGain")
                        {
                            params->removeChildElement (param, true);
                            break;
                        }
                copyXmlToBinary (*xml, destData);
            }
    }

    juce::AudioProcessorEditor* createEditor() override
    {
        // "leaking-editor": every editor also opens a small desktop window that nothing closes.
        if (fault == "leaking-editor")
        {
            auto* leaked = new juce::Component ("leaked");
            leaked->setBounds (0, 0, 10, 10);
            leaked->addToDesktop (0);
            leaked->setVisible (true);
        }
        return Processor::createEditor();
    }

private:
    const juce::String fault;
    int firstLatency = -1;
    float trim = 1.0f;
};
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FaultyProcessor();
}
