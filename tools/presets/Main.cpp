// talvo_presets: writes the factory presets (src/plugin/FactoryPresets) as the files hosts read,
// at build time:
//   talvo_presets LV2_BUNDLE VST3_FOLDER
// LV2_BUNDLE (TALVO-presets.lv2) becomes the LV2 preset bundle; VST3_FOLDER gets
// "<vendor>/<plug-in>/<preset>.vstpreset", the layout of VST3's preset folders
// (~/.vst3/presets/, /usr/share/vst3/presets/ on Linux). Both are replaced as a whole.

#include "Lv2PresetBundle.h"
#include "Vst3PresetFile.h"
#include "plugin/FactoryPresets.h"
#include "plugin/Processor.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace
{
// The state the plug-in saves with the preset's values: what a host stores after choosing them.
juce::MemoryBlock stateOf (const FactoryPresets::Preset& preset)
{
    Processor processor;
    FactoryPresets::apply (preset, processor.getAppState().parameters);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "talvo_presets: %s\n", message.toRawUTF8());
    return 1;
}
}

int main (int argc, char* argv[])
{
    if (argc != 3)
        return fail ("usage: talvo_presets LV2_BUNDLE VST3_FOLDER");
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto lv2Bundle = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto vst3Folder = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));

    // The processor's diagnostic lines belong in a host's log, not in the build's output.
    std::ostringstream swallowed;
    auto* previous = std::cerr.rdbuf (swallowed.rdbuf());
    const juce::ScopedJuceInitialiser_GUI juce;

    std::vector<Lv2PresetBundle::Preset> lv2Presets;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> vst3Files;
    for (const auto& preset : FactoryPresets::all())
    {
        const auto state = stateOf (preset);
        lv2Presets.push_back ({ preset.name, state });
        vst3Files.emplace_back (Vst3PresetFile::safeFileName (preset.name) + ".vstpreset", Vst3PresetFile::make (state));
    }
    std::cerr.rdbuf (previous);

    if (const auto result = Lv2PresetBundle::write (lv2Bundle, JucePlugin_LV2URI, lv2Presets); result.failed())
        return fail (result.getErrorMessage());

    if (vst3Folder.exists() && ! vst3Folder.deleteRecursively())
        return fail ("cannot remove the old '" + vst3Folder.getFullPathName() + "'");
    const auto folder = vst3Folder.getChildFile (Vst3PresetFile::safeFileName (JucePlugin_Manufacturer))
                            .getChildFile (Vst3PresetFile::safeFileName (JucePlugin_Name));
    if (! folder.createDirectory())
        return fail ("cannot create '" + folder.getFullPathName() + "'");
    for (const auto& [name, data] : vst3Files)
    {
        if (data.isEmpty())
            return fail ("the VST3 SDK could not write '" + name + "'");
        if (! folder.getChildFile (name).replaceWithData (data.getData(), data.getSize()))
            return fail ("cannot write '" + folder.getChildFile (name).getFullPathName() + "'");
    }
    return 0;
}
