#include "plugin/StateSerializer.h"

#include "plugin/AppState.h"
#include "plugin/StrictNumber.h"
#include "plugin/StrictXmlParser.h"

namespace
{
// JUCE's binary XML envelope ("VC2!", length, UTF-8 text), read as
// juce::AudioProcessor::getXmlFromBinary reads it. The text goes to a strict reader (expat with
// our limits): a saved state comes from outside (a project file, possibly damaged), and JUCE's
// lenient parser can loop for ever, overflow the stack or read past its buffer on some damaged texts.
std::unique_ptr<juce::XmlElement> readEnvelope (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (storedLength <= 0)
        return {};

    const auto length = std::min (sizeInBytes - 8, storedLength);
    return StrictXmlParser::parse (static_cast<const char*> (data) + 8, static_cast<size_t> (length));
}
}

void StateSerializer::save (AppState& appState, juce::MemoryBlock& destData)
{
    auto internalState = std::make_unique<juce::XmlElement> ("InternalState");

    const auto tree = appState.parameters.copyState();
    auto paramsXml = tree.createXml();

    juce::XmlElement root ("State");
    if (paramsXml != nullptr)
        root.addChildElement (paramsXml.release());
    root.addChildElement (internalState.release());

    juce::AudioProcessor::copyXmlToBinary (root, destData);
}

juce::Result StateSerializer::restore (AppState& appState, const void* data, int sizeInBytes)
{
    const auto refuse = [] (const juce::String& reason)
    {
        juce::Logger::outputDebugString (reason);
        return juce::Result::fail (reason);
    };

    const auto xml = readEnvelope (data, sizeInBytes);
    if (xml == nullptr)
        return refuse ("Failed to decode XML from state data");

    const auto typeName = appState.parameters.state.getType().toString();
    const juce::XmlElement* paramsXml = nullptr;
    for (auto* child : xml->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (typeName))
        {
            paramsXml = child;
            break;
        }
    }

    if (paramsXml == nullptr)
        return refuse ("Failed to find app params XML element: " + typeName);

    auto newState = juce::ValueTree::fromXml (*paramsXml);

    // The tree would turn a stored value into a number with JUCE's lenient reader, which takes
    // "3dB" as 3 and overflows on long exponents. Each parameter's value is read here instead,
    // strictly, and handed on as a number already clamped to the parameter's range; a value that
    // is not a finite decimal number counts as missing, which gives the parameter its default.
    for (auto child : newState)
    {
        if (! child.hasProperty ("value"))
            continue;
        auto* parameter = appState.parameters.getParameter (child.getProperty ("id").toString());
        if (parameter == nullptr)
            continue;

        const auto text = child.getProperty ("value").toString();
        if (const auto value = StrictNumber::parse (text.toStdString()))
        {
            const auto& range = parameter->getNormalisableRange();
            child.setProperty ("value", juce::jlimit (double (range.start), double (range.end), *value), nullptr);
        }
        else
        {
            child.removeProperty ("value", nullptr);
        }
    }

    // A parameter that the stored tree does not mention keeps its present value: give it a
    // child holding that value, so the tree's own binding does not fall back to the default.
    for (auto* parameter : appState.parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || newState.getChildWithProperty ("id", ranged->getParameterID()).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", ranged->getParameterID(), nullptr);
        child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        newState.appendChild (child, nullptr);
    }

    appState.parameters.replaceState (newState);
    return juce::Result::ok();
}
