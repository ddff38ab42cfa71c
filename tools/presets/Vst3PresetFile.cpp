/*
 * Builds .vstpreset bytes with the VST3 SDK's PresetFile::savePreset, using the class ID that
 * JUCE's VST3 wrapper derives from the manufacturer and plug-in codes. componentFuid feeds both
 * the printable ID and the writer, so the ID text and the file's header always agree.
 */
#include "Vst3PresetFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's declarations; its sources are compiled in Vst3Sdk.cpp.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
Steinberg::FUID componentFuid()
{
    const auto id = juce::VST3ClientExtensions::convertJucePluginId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode,
                                                                    juce::VST3ClientExtensions::InterfaceType::component);
    return Steinberg::FUID::fromTUID (reinterpret_cast<const char*> (id.data()));
}
}

juce::String Vst3PresetFile::componentClassId()
{
    // 32 hex digits plus the terminating zero that toString writes, zero-initialised.
    Steinberg::char8 text[33] {};
    componentFuid().toString (text);
    return juce::String (text);
}

juce::MemoryBlock Vst3PresetFile::make (const juce::MemoryBlock& componentState)
{
    // MemoryStream over existing memory takes a non-const pointer, so the state is copied first
    // and the stream reads the copy.
    auto copy = componentState;
    auto component = Steinberg::owned (new Steinberg::MemoryStream (copy.getData(), (Steinberg::TSize) copy.getSize()));
    auto controller = Steinberg::owned (new Steinberg::MemoryStream());
    auto file = Steinberg::owned (new Steinberg::MemoryStream());

    // An empty block is the failure signal; Main reports it as the SDK failing to write the
    // preset.
    if (! Steinberg::Vst::PresetFile::savePreset (file, componentFuid(), component, controller))
        return {};
    return { file->getData(), (size_t) file->getSize() };
}

juce::String Vst3PresetFile::safeFileName (const juce::String& name)
{
    juce::String result;
    for (const auto c : name)
        result << (juce::String ("\\*?/:<>|").containsChar (c) ? juce::String ("_") : juce::String::charToString (c));
    return result;
}
