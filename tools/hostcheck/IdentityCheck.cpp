// What a host sees before any audio: the plug-in's name and class IDs (how saved sessions find
// it), its parameters (how they store automation and values), its latency and tail, and the bus
// layouts it takes and refuses. Held to tests/formats/host-contract.json.

#include "HostCheck.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter")
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cmath>

namespace
{
juce::String hex (const void* data, size_t size)
{
    return juce::String::toHexString (data, (int) size, 0).toUpperCase();
}

// The VST3 class IDs a host finds: the audio component's, as the SDK's preset code writes it into
// a preset's header (bytes 8 to 40), and the edit controller's, as the component names it.
std::pair<juce::String, juce::String> vst3ClassIds (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        juce::String component, controller;
        void visitVST3Client (const VST3Client& client) override
        {
            const auto preset = client.getPreset();
            if (preset.getSize() >= 40)
                component = juce::String::fromUTF8 (static_cast<const char*> (preset.getData()) + 8, 32);
            if (auto* c = client.getIComponentPtr())
            {
                Steinberg::TUID id {};
                if (c->getControllerClassId (id) == Steinberg::kResultOk)
                    controller = hex (id, sizeof (id));
            }
        }
    } visitor;
    instance.getExtensions (visitor);
    return { visitor.component, visitor.controller };
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

void checkParameters (CheckRun& run, juce::AudioPluginInstance& instance)
{
    const auto& contract = run.contract;
    // Each format adds a bypass parameter of its own after ours.
    run.expect (instance.getParameters().size() == (int) contract.parameters.size() + 1,
                "the host lists " + juce::String (instance.getParameters().size()) + " parameters, not "
                    + juce::String (contract.parameters.size()) + " and the host's bypass");

    for (size_t index = 0; index < contract.parameters.size(); ++index)
    {
        const auto& entry = contract.parameters[index];
        run.step ("parameter " + entry.id);
        auto* p = run.parameter (instance, entry);
        if (p == nullptr)
            continue;
        run.expect (p->getName (100) == entry.name, "named \"" + p->getName (100) + "\", not \"" + entry.name + "\"");
        run.expect (std::abs (p->getDefaultValue() - entry.toNormalised (entry.defaultValue)) < 1.0e-6,
                    "default " + juce::String (p->getDefaultValue()) + " (normalised)");
        run.expect (p->isAutomatable(), "not automatable");

        if (run.plugin.isVst3())
        {
            // VST3 keeps the plug-in's order, label, step count and texts.
            run.expect (p == instance.getParameters()[(int) index], "listed out of order");
            run.expect (p->getLabel() == entry.label, "label \"" + p->getLabel() + "\"");
            // JUCE reports steps only for discrete parameters: the default count for a continuous one.
            const auto steps = entry.vst3StepCount == 0 ? juce::AudioProcessor::getDefaultNumParameterSteps() : entry.vst3StepCount + 1;
            run.expect (p->getNumSteps() == steps, "step count " + juce::String (p->getNumSteps()));
            // Values stay on the step grid: 1.4 steps above the minimum shows as one.
            if (! entry.isSwitch())
            {
                const auto text = p->getText (float (1.4 * entry.step / (entry.maximum - entry.minimum)), 100);
                run.expect (std::abs (text.getDoubleValue() - (entry.minimum + entry.step)) < 1.0e-6,
                            "1.4 steps above the minimum shows as " + text);
            }
        }

        for (const auto& [normalised, text] : entry.texts)
        {
            const auto shown = p->getText (normalised, 100);
            // An LV2 host formats the plain numbers itself; the switch it shows by its labels.
            if (run.plugin.isVst3() || entry.isSwitch())
                run.expect (shown == text, "shows \"" + shown + "\" at " + juce::String (normalised) + ", not \"" + text + "\"");
            else
                run.expect (std::abs (shown.getDoubleValue() - text.getDoubleValue()) < 1.0e-4,
                            "shows " + shown + " at " + juce::String (normalised) + ", not " + text);
        }
    }
}
}

void runIdentityCheck (CheckRun& run)
{
    const auto& contract = run.contract;
    const auto& description = *run.plugin.description;

    run.step ("description");
    run.expect (description.name == contract.name, "named \"" + description.name + "\"");
    run.expect (description.manufacturerName == contract.vendor, "made by \"" + description.manufacturerName + "\"");
    run.expect (! description.isInstrument, "described as an instrument");
    if (! run.plugin.isVst3())
        run.expect (description.fileOrIdentifier == contract.lv2Uri, "URI " + description.fileOrIdentifier);

    auto instance = run.create (48000.0, 512);
    if (instance == nullptr)
        return;

    run.step ("instance");
    run.expect (instance->getName() == contract.name, "the instance is named \"" + instance->getName() + "\"");
    run.expect (! instance->acceptsMidi() && ! instance->producesMidi(), "takes or makes MIDI");
    if (run.plugin.isVst3())
    {
        const auto [component, controller] = vst3ClassIds (*instance);
        run.expect (component == contract.vst3ComponentClassId, "component class ID " + component);
        run.expect (controller == contract.vst3ControllerClassId, "controller class ID " + controller);
        // JUCE derives both from the manufacturer and plug-in codes: they end in the two codes.
        const auto codes = contract.manufacturerCode + contract.pluginCode;
        const auto codesHex = hex (codes.toRawUTF8(), 8);
        run.expect (component.endsWith (codesHex) && controller.endsWith (codesHex), "class IDs do not end in " + codesHex);
    }

    checkParameters (run, *instance);

    // Latency: a host learns it after preparing (an LV2 host from the latency port, after a run).
    for (const double rate : { 48000.0, 96000.0, 32000.0 })
    {
        run.step ("latency at " + juce::String (rate) + " Hz");
        instance->prepareToPlay (rate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        fillSignal (buffer, rate, 0);
        run.process (*instance, buffer);
        const int expected = rate >= contract.minimumProcessingRate ? contract.latencySamples : 0;
        run.expect (instance->getLatencySamples() == expected,
                    "latency " + juce::String (instance->getLatencySamples()) + " samples, not " + juce::String (expected));
        instance->releaseResources();
    }

    // The tail: VST3 carries it (in samples); LV2 has no such property.
    run.step ("tail");
    instance->prepareToPlay (48000.0, 512);
    if (run.plugin.isVst3())
        run.expect (std::abs (instance->getTailLengthSeconds() - contract.tailSeconds) <= 1.0 / 48000.0,
                    "tail " + juce::String (instance->getTailLengthSeconds()) + " s");
    instance->releaseResources();

    // Layouts: one input and one output bus of equal width. VST3 hosts may ask for any; an LV2
    // plug-in's ports are fixed in its bundle (stereo).
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo(),
               quad = juce::AudioChannelSet::quadraphonic();
    struct LayoutCase
    {
        const char* name;
        juce::AudioChannelSet in, out;
        bool vst3, lv2;
    };
    const LayoutCase layouts[] = {
        { "stereo", stereo, stereo, true, true },
        { "mono", mono, mono, true, false },
        { "quadraphonic", quad, quad, true, false },
        { "mono in, stereo out", mono, stereo, false, false },
        { "stereo in, mono out", stereo, mono, false, false },
        { "no input", juce::AudioChannelSet::disabled(), stereo, false, false },
    };
    for (const auto& c : layouts)
    {
        run.step (juce::String ("layout ") + c.name);
        const bool wanted = run.plugin.isVst3() ? c.vst3 : c.lv2;
        const bool taken = instance->setBusesLayout (layoutOf (c.in, c.out));
        run.expect (taken == wanted, juce::String (c.name) + (taken ? " taken" : " refused"));
        if (taken && wanted)
        {
            instance->prepareToPlay (48000.0, 256);
            juce::AudioBuffer<float> buffer (c.in.size(), 256);
            fillSignal (buffer, 48000.0, 0);
            for (int b = 0; b < 8; ++b)
                run.process (*instance, buffer);
            const auto peak = peakOrNaN (buffer);
            run.expect (std::isfinite (peak) && peak > 0.01f, juce::String (c.name) + ": output peak " + juce::String (peak));
            instance->releaseResources();
        }
    }
    instance->setBusesLayout (layoutOf (stereo, stereo));
}
