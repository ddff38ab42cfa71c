// Saving and restoring as hosts do it: before the first preparation, between blocks, after
// release and while audio runs on another thread; random values on each parameter's grid come
// back exactly; the states saved by earlier releases load; and damaged states (cut short, bits
// flipped, random bytes) inside the host's own container never crash the plug-in or leave a
// parameter non-finite or out of range. A cut state is read as far as it goes, so each parameter
// then holds its value from before, the saved one, or its default.

#include "HostCheck.h"
#include "RealtimeMonitor.h"

#include <cmath>
#include <cstring>

namespace
{
using Values = std::vector<double>;

Values randomValues (CheckRun& run)
{
    Values values;
    for (const auto& p : run.contract.parameters)
        values.push_back (run.randomOnGrid (p));
    return values;
}

void setValues (CheckRun& run, juce::AudioPluginInstance& instance, const Values& values)
{
    for (size_t p = 0; p < values.size(); ++p)
        run.setPlain (instance, run.contract.parameters[p], values[p]);
}

// A block of audio, through which an LV2 plug-in takes up and reports its control values.
void runABlock (CheckRun& run, juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 256);
    fillSignal (buffer, 48000.0, 0);
    run.process (instance, buffer);
}

bool near (const Contract::Parameter& p, double plain, double expected)
{
    return std::abs (plain - expected) <= std::max (p.step, 1.0) * 1.0e-3;
}

juce::String describe (const Contract::Parameter& p, double plain)
{
    return p.id + " = " + juce::String (plain, 4);
}

void expectValues (CheckRun& run, juce::AudioPluginInstance& instance, const Values& expected, const juce::String& when)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& p = run.contract.parameters[i];
        if (const auto plain = run.plainValue (instance, p); plain.has_value() && ! near (p, *plain, expected[i]))
            run.fail (when + ": " + describe (p, *plain) + ", not " + juce::String (expected[i], 4));
    }
}

juce::MemoryBlock saveOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation (state.getData(), (int) state.getSize());
}

// JUCE's VST3 wrapper appends data of its own to the processor's state: a zero, a value tree,
// its size and the text "JUCEPrivateData". It trusts that size when it reads the state back, so
// damage there makes the wrapper read outside the state (the same in every JUCE 8 VST3 plug-in).
// That part is the toolkit's, not the plug-in's: the check damages the processor's bytes in front
// of it and keeps it whole.
void changeProcessorBytes (juce::MemoryBlock& bytes, const std::function<void (juce::MemoryBlock&)>& change)
{
    static constexpr char marker[] = "JUCEPrivateData";
    constexpr size_t markerSize = sizeof (marker) - 1;
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size >= markerSize + 16 && std::memcmp (data + size - markerSize, marker, markerSize) == 0)
    {
        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, data + size - markerSize - 8, 8);
        const auto trailerSize = markerSize + 8 + (size_t) privateSize + 8;
        if (privateSize < size && trailerSize <= size)
        {
            juce::MemoryBlock processorBytes (data, size - trailerSize);
            const juce::MemoryBlock trailer (data + size - trailerSize, trailerSize);
            change (processorBytes);
            processorBytes.append (trailer.getData(), trailer.getSize());
            bytes = processorBytes;
            return;
        }
    }
    change (bytes);
}

// The plug-in's own bytes sit inside each host's container: the VST3 host's XML (its component's
// state as text), the LV2 host's Turtle (a state property's string). `change` edits the
// processor's bytes and the container is written again around them, so the damage reaches it.
std::optional<juce::MemoryBlock> withPluginBytes (bool vst3, const juce::MemoryBlock& hostState,
                                                  const std::function<void (juce::MemoryBlock&)>& change)
{
    juce::MemoryBlock inner;
    if (vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        if (component == nullptr || ! inner.fromBase64Encoding (component->getAllSubText()))
            return {};
        changeProcessorBytes (inner, change);
        component->deleteAllTextElements();
        component->addTextElement (inner.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }
    const auto text = hostState.toString();
    const auto key = text.indexOf ("StateString>");
    const auto open = text.indexOfChar (key, '"');
    const auto close = text.indexOfChar (open + 1, '"');
    if (key < 0 || open < 0 || close < 0 || ! inner.fromBase64Encoding (text.substring (open + 1, close)))
        return {};
    change (inner);
    const auto edited = text.substring (0, open + 1) + inner.toBase64Encoding() + text.substring (close);
    return juce::MemoryBlock (edited.toRawUTF8(), edited.getNumBytesAsUTF8());
}

// The values the plug-in itself holds, read from its saved state (the "PARAM" children).
std::optional<Values> valuesInState (CheckRun& run, const juce::MemoryBlock& hostState)
{
    Values values;
    bool read = false;
    withPluginBytes (run.plugin.isVst3(), hostState, [&] (juce::MemoryBlock& bytes)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
        const auto* params = xml != nullptr ? xml->getChildByName ("AppParams") : nullptr;
        if (params == nullptr)
            return;
        for (const auto& p : run.contract.parameters)
            for (const auto* child : params->getChildWithTagNameIterator ("PARAM"))
                if (child->getStringAttribute ("id") == p.id)
                    values.push_back (child->getDoubleAttribute ("value"));
        read = values.size() == run.contract.parameters.size();
    });
    if (! read)
        return {};
    return values;
}

void expectSane (CheckRun& run, juce::AudioPluginInstance& instance, const Values* before, const Values* saved)
{
    for (size_t i = 0; i < run.contract.parameters.size(); ++i)
    {
        const auto& p = run.contract.parameters[i];
        auto* hosted = run.parameter (instance, p);
        if (hosted == nullptr)
            continue;
        const auto normalised = hosted->getValue();
        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
        {
            run.fail (p.id + " is " + juce::String (normalised) + " (normalised) after a damaged state");
            continue;
        }
        if (before != nullptr && saved != nullptr)
        {
            const auto plain = p.toPlain (normalised);
            if (! near (p, plain, (*before)[i]) && ! near (p, plain, (*saved)[i]) && ! near (p, plain, p.defaultValue))
                run.fail ("after a cut state " + describe (p, plain) + ": neither its value before ("
                          + juce::String ((*before)[i]) + "), the saved one (" + juce::String ((*saved)[i]) + ") nor the default");
        }
    }
}
}

void runStateCheck (CheckRun& run)
{
    const bool vst3 = run.plugin.isVst3();
    for (int round = 0; round < run.rounds; ++round)
    {
        // Saved from one instance, restored into one that was never prepared.
        run.step ("round trip of random values on the grid, restored before the first preparation");
        const auto x = randomValues (run);
        auto first = run.create (48000.0, 512);
        auto second = run.create (48000.0, 512);
        if (first == nullptr || second == nullptr)
            return;
        prepareInstance (run, *first, 48000.0, 512, 2);
        setValues (run, *first, x);
        runABlock (run, *first);
        const auto savedX = saveOf (*first);
        restore (*second, savedX);
        prepareInstance (run, *second, 48000.0, 512, 2);
        runABlock (run, *second);
        expectValues (run, *second, x, "restored before the first preparation");

        run.step ("restored between two blocks");
        const auto y = randomValues (run);
        setValues (run, *first, y);
        runABlock (run, *first);
        const auto savedY = saveOf (*first);
        runABlock (run, *second);
        restore (*second, savedY);
        runABlock (run, *second);
        expectValues (run, *second, y, "restored between blocks");

        run.step ("saved and restored after release");
        second->releaseResources();
        const auto afterRelease = saveOf (*second);
        restore (*second, savedX);
        prepareInstance (run, *second, 44100.0, 256, 2);
        runABlock (run, *second);
        // JUCE's LV2 host makes a new plug-in instance in every preparation and learns its values
        // from the changes the new instance reports; one equal to its default is never reported,
        // so the host's own copy keeps the old instance's value. The plug-in's saved values say
        // what it holds.
        if (run.plugin.isVst3())
            expectValues (run, *second, x, "restored after release");
        else if (const auto held = valuesInState (run, saveOf (*second)); run.expect (held.has_value(), "cannot read the saved values"))
            for (size_t i = 0; i < x.size(); ++i)
                if (! near (run.contract.parameters[i], (*held)[i], x[i]))
                    run.fail ("restored after release: " + describe (run.contract.parameters[i], (*held)[i]) + " held, not "
                              + juce::String (x[i], 4));
        restore (*first, afterRelease);
        runABlock (run, *first);
        expectValues (run, *first, y, "saved after release");

        run.step ("saved and restored while audio runs on another thread");
        {
            BackgroundAudio audio (*first, 48000.0, 128);
            for (int i = 0; i < 40; ++i)
            {
                restore (*first, i % 2 == 0 ? savedX : savedY);
                saveOf (*first);
                serviceMessages (2);
            }
            restore (*first, savedX);
            while (audio.blocks() < 4)
                serviceMessages (1);
            audio.stop (run);
        }
        runABlock (run, *first);
        expectValues (run, *first, x, "the last state restored while audio ran");

        // Damaged states, inside the host's container.
        const auto a = randomValues (run);
        const auto b = randomValues (run);
        setValues (run, *first, b);
        runABlock (run, *first);
        const auto savedB = saveOf (*first);
        bool containerRead = false;
        withPluginBytes (vst3, savedB, [&] (juce::MemoryBlock&) { containerRead = true; });
        if (! run.expect (containerRead, "cannot find the plug-in's bytes in the host's state"))
            continue;

        for (int d = 0; d < 30; ++d)
        {
            const int kind = d % 3;
            juce::String what;
            const auto damaged = withPluginBytes (vst3, savedB, [&] (juce::MemoryBlock& bytes)
            {
                if (kind == 0)
                {
                    const auto keep = (size_t) run.random().nextInt ((int) bytes.getSize());
                    bytes.setSize (keep);
                    what = "cut to " + juce::String ((int) keep) + " bytes";
                }
                else if (kind == 1)
                {
                    const int flips = 1 + run.random().nextInt (8);
                    for (int f = 0; f < flips; ++f)
                    {
                        const auto bit = run.random().nextInt ((int) bytes.getSize() * 8);
                        static_cast<char*> (bytes.getData())[bit / 8] ^= (char) (1 << (bit % 8));
                    }
                    what = juce::String (flips) + " bits flipped";
                }
                else
                {
                    const int size = run.random().nextInt (600);
                    bytes.setSize ((size_t) size);
                    run.random().fillBitsRandomly (bytes.getData(), (size_t) size);
                    // Half of them with the envelope's own first bytes, to get past its check.
                    if (size >= 4 && run.random().nextBool())
                        bytes.copyFrom ("VC2!", 0, 4);
                    what = juce::String (size) + " random bytes";
                }
            });
            run.step ("a damaged state: " + what);
            setValues (run, *first, a);
            runABlock (run, *first);
            if (damaged.has_value())
                restore (*first, *damaged);
            runABlock (run, *first);
            expectSane (run, *first, kind == 0 ? &a : nullptr, kind == 0 ? &b : nullptr);
        }
        run.step ("a sound state after the damaged ones");
        restore (*first, savedB);
        runABlock (run, *first);
        expectValues (run, *first, b, "a sound state after damaged ones");
        first->releaseResources();
        second->releaseResources();
    }

    // Sessions saved by earlier releases, with these settings, through each format's host.
    const std::pair<const char*, double> earlierSettings[] = {
        { "hiShelfGain", 4.5 }, { "lowShelfGain", 3.0 }, { "bell500HzGain", -4.0 }, { "bell2kHzGain", 2.5 },
        { "tiltGain", -1.5 },   { "analogEnabled", 1.0 }, { "colorAmount", 70.0 },  { "outputGain", -3.0 },
    };
    Values expected;
    for (const auto& p : run.contract.parameters)
        for (const auto& [id, value] : earlierSettings)
            if (p.id == id)
                expected.push_back (value);
    if (run.contract.saveStatesAs.isNotEmpty() && expected.size() == run.contract.parameters.size())
    {
        run.step ("saves a state with those settings");
        if (auto instance = run.create (48000.0, 512); instance != nullptr && prepareInstance (run, *instance, 48000.0, 512, 2))
        {
            setValues (run, *instance, expected);
            runABlock (run, *instance);
            const auto state = saveOf (*instance);
            const juce::File file (run.contract.saveStatesAs + "-" + run.plugin.formatName + ".state");
            run.expect (file.replaceWithData (state.getData(), state.getSize()), "cannot write " + file.getFullPathName());
        }
    }
    const auto files = run.contract.savedStates.findChildFiles (juce::File::findFiles, false, "TALVO-*-" + run.plugin.formatName + ".state");
    run.step ("states saved by earlier releases");
    run.expect (files.size() >= 2, "found " + juce::String (files.size()) + " states of earlier releases in "
                                       + run.contract.savedStates.getFullPathName());
    auto sorted = files;
    sorted.sort();
    for (const auto& file : sorted)
    {
        run.step ("restores " + file.getFileName());
        juce::MemoryBlock state;
        file.loadFileAsData (state);
        auto instance = run.create (48000.0, 512);
        if (instance == nullptr || expected.size() != run.contract.parameters.size())
            continue;
        prepareInstance (run, *instance, 48000.0, 512, 2);
        restore (*instance, state);
        runABlock (run, *instance);
        expectValues (run, *instance, expected, file.getFileName());
    }
}
