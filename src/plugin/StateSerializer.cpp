#include "plugin/StateSerializer.h"

#include "plugin/AppState.h"

#include <cmath>
#include <cstring>

namespace
{
// Real states nest three elements deep. JUCE's XML parser recurses once per level, so a damaged
// or hostile block nesting thousands of levels would exhaust the calling thread's stack (a
// host's thread may have far less than the main thread's): such text is refused before parsing.
constexpr int maximumNestingDepth = 256;

bool nestsTooDeeplyOrHangsTheParser (const char* text, size_t length)
{
    int depth = 0;
    bool rootOpened = false;
    size_t i = 0;
    auto skipPast = [&] (const char* terminator)
    {
        const auto terminatorLength = std::strlen (terminator);
        while (i + terminatorLength <= length && std::memcmp (text + i, terminator, terminatorLength) != 0)
            ++i;
        i += terminatorLength;
    };

    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const auto rest = length - i;
        if (rest >= 4 && std::memcmp (text + i, "<!--", 4) == 0)
            skipPast ("-->");
        else if (rest >= 9 && std::memcmp (text + i, "<![CDATA[", 9) == 0)
            skipPast ("]]>");
        else if (rest >= 2 && text[i + 1] == '?')
        {
            // A processing instruction inside the document followed by text sends JUCE's
            // parser round in a loop for ever; real states only have the XML declaration.
            if (rootOpened)
                return true;
            skipPast ("?>");
        }
        else if (rest >= 2 && text[i + 1] == '!')
            skipPast (">");
        else if (rest >= 2 && text[i + 1] == '/')
        {
            skipPast (">");
            --depth;
        }
        else
        {
            // A start tag: find its end, stepping over quoted attribute values.
            char quote = 0;
            bool selfClosing = false;
            for (++i; i < length; ++i)
            {
                const auto c = text[i];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    selfClosing = text[i - 1] == '/';
                    break;
                }
            }
            ++i;
            rootOpened = true;
            if (! selfClosing && ++depth > maximumNestingDepth)
                return true;
        }
    }
    return false;
}

// Strict UTF-8 up to the end of the text (or a zero byte, where the text ends): continuation
// bytes where they belong, no overlong forms, no surrogates, nothing above U+10FFFF. JUCE walks
// UTF-8 by its lead bytes alone and its own validity check lets some broken sequences through,
// so broken text would make its parser step past the end of the buffer.
bool isStrictUtf8 (const char* text, size_t length)
{
    static constexpr juce::uint32 smallest[] = { 0, 0x80, 0x800, 0x10000 };
    size_t i = 0;
    while (i < length)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        if (lead == 0)
            return true;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 codePoint = 0;
        if ((lead & 0xe0) == 0xc0)
            extra = 1, codePoint = lead & 0x1fu;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, codePoint = lead & 0x0fu;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, codePoint = lead & 0x07u;
        else
            return false;

        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char> (text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }
        if (codePoint < smallest[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// An element that repeats an attribute name. JUCE keeps both, and the parameter tree would then
// play one value and save the other.
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    for (int i = 1; i < element.getNumAttributes(); ++i)
        for (int j = 0; j < i; ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return true;

    for (auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;
    return false;
}

// JUCE's binary XML envelope ("VC2!", length, UTF-8 text), read as
// juce::AudioProcessor::getXmlFromBinary reads it, with the nesting limit above.
std::unique_ptr<juce::XmlElement> readEnvelope (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto length = std::min (sizeInBytes - 8, storedLength);
    // Malformed UTF-8 makes JUCE's string walking step past the end of its buffer: refuse it
    // instead of parsing it.
    if (! isStrictUtf8 (text, static_cast<size_t> (length)) || nestsTooDeeplyOrHangsTheParser (text, static_cast<size_t> (length)))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, length));
    if (xml != nullptr && repeatsAnAttribute (*xml))
        return {};   // not well-formed XML, though JUCE's lenient parser takes it
    return xml;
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

void StateSerializer::restore (AppState& appState, const void* data, int sizeInBytes)
{
    const auto xml = readEnvelope (data, sizeInBytes);
    if (xml == nullptr)
    {
        juce::Logger::outputDebugString ("Failed to decode XML from state data");
        return;
    }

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
    {
        juce::Logger::outputDebugString ("Failed to find app params XML element: " + typeName);
        return;
    }

    auto newState = juce::ValueTree::fromXml (*paramsXml);

    // A stored value that is not a finite number (a damaged project: "nan", "inf") would reach
    // the audio as a NaN. Treat it as a missing value, which gives the parameter its default.
    for (auto child : newState)
        if (child.hasProperty ("value") && ! std::isfinite (static_cast<double> (child.getProperty ("value"))))
            child.removeProperty ("value", nullptr);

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
}
