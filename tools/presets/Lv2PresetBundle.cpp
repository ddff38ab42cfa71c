/*
 * Builds an LV2 preset bundle as two Turtle files. write deletes and recreates the folder,
 * declares the state property in presets.ttl, then adds two entries for each preset: a pset:Preset
 * in manifest.ttl naming its label and plugin, and an entry in presets.ttl holding its base-64
 * state under the same URI from presetUri. The manifest is written before the states.
 */
#include "Lv2PresetBundle.h"

namespace
{
// A Turtle string literal: the labels are plain text, the states base-64 text.
juce::String quoted (const juce::String& text)
{
    // Backslashes are escaped before quotes, so the backslashes added in front of quotes are not
    // doubled again.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::Result writeText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, "\n") ? juce::Result::ok()
                                                           : juce::Result::fail ("cannot write '" + file.getFullPathName() + "'");
}
}

juce::String Lv2PresetBundle::presetUri (const juce::String& pluginUri, const juce::String& label)
{
    juce::String slug;
    bool separate = false;
    for (const auto c : label.toLowerCase())
    {
        // The c < 128 test keeps only ASCII letters and digits; any other character, accented
        // letters included, counts as a separator.
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        {
            // A dash goes in only between two kept runs, so "  Warm & Bright!" gives "warm-bright"
            // with no dash at either end; "Warm!" and "warm" give the same slug.
            if (separate && slug.isNotEmpty())
                slug << '-';
            slug << juce::String::charToString (c);
            separate = false;
        }
        else
        {
            separate = true;
        }
    }
    return pluginUri + ":preset:" + slug;
}

juce::Result Lv2PresetBundle::write (const juce::File& bundle, const juce::String& pluginUri, const std::vector<Preset>& presets)
{
    // The old folder is removed as a whole, so no preset from an earlier run is left behind.
    if (bundle.exists() && ! bundle.deleteRecursively())
        return juce::Result::fail ("cannot remove the old '" + bundle.getFullPathName() + "'");
    if (! bundle.createDirectory())
        return juce::Result::fail ("cannot create '" + bundle.getFullPathName() + "'");

    const auto stateKey = pluginUri + ":StateString";

    juce::String manifest;
    manifest << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

    juce::String states;
    states << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
              "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
              "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
              "\n"
              "<" << stateKey << ">\n"
              "\ta rdf:Property ;\n"
              "\trdfs:label \"State\" ;\n"
              "\trdfs:comment \"The plug-in's whole saved state, as base-64 text.\" ;\n"
              "\trdfs:range xsd:string .\n";

    for (const auto& preset : presets)
    {
        const auto uri = presetUri (pluginUri, preset.label);
        manifest << "\n<" << uri << ">\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label " << quoted (preset.label) << " ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n";
        states << "\n<" << uri << ">\n"
               << "\tstate:state [\n"
               << "\t\t<" << stateKey << "> " << quoted (preset.state.toBase64Encoding()) << "\n"
               << "\t] .\n";
    }

    // If the manifest cannot be written, presets.ttl is not attempted and the manifest's error is
    // returned.
    if (const auto result = writeText (bundle.getChildFile ("manifest.ttl"), manifest); result.failed())
        return result;
    return writeText (bundle.getChildFile ("presets.ttl"), states);
}
