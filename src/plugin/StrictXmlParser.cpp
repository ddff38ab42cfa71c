#include "plugin/StrictXmlParser.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// Builds the tree from expat's callbacks, with an explicit stack of the open elements.
class TreeBuilder
{
public:
    explicit TreeBuilder (XML_Parser p) : parser (p)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
    }

    std::unique_ptr<juce::XmlElement> takeDocument() { return std::move (document); }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    XML_Parser parser;
    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> document;
    bool refused = false;

    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    // Ends the parse: XML_Parse then reports an error. expat may still call the end handler of
    // an empty element whose start was refused; nothing is built after a refusal.
    void refuse() noexcept
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static juce::String fromUtf8 (const XML_Char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // expat is C: nothing may unwind through it. A callback that fails (out of memory, say)
    // refuses the document instead, and the parse reports it like any other refused text.
    template <typename Body>
    static void guarded (void* userData, Body&& body) noexcept
    {
        auto& builder = of (userData);
        try
        {
            body (builder);
        }
        catch (...)
        {
            builder.refuse();
        }
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        guarded (userData, [&] (TreeBuilder& builder) { builder.start (name, attributes); });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        guarded (userData, [] (TreeBuilder& builder) { builder.end(); });
    }

    void start (const XML_Char* name, const XML_Char** attributes)
    {
        if (refused)
            return;
        if (open.size() >= static_cast<size_t> (StrictXmlParser::maximumDepth))
            return refuse();

        // The attributes come as name, value, name, value, ..., then a null pointer.
        int numAttributes = 0;
        while (attributes[2 * numAttributes] != nullptr)
            if (++numAttributes > StrictXmlParser::maximumAttributes)
                return refuse();

        auto element = std::make_unique<juce::XmlElement> (fromUtf8 (name));
        for (int i = 0; i < numAttributes; ++i)
            element->setAttribute (juce::Identifier (fromUtf8 (attributes[2 * i])), fromUtf8 (attributes[2 * i + 1]));
        open.push_back ({ std::move (element), {} });
    }

    void end()
    {
        if (refused || open.empty())
            return;
        auto closed = std::move (open.back());
        open.pop_back();

        // Children are prepended in reverse: appending walks the whole list each time.
        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());

        if (open.empty())
            document = std::move (closed.element);
        else
            open.back().children.push_back (std::move (closed.element));
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};
} // namespace

std::unique_ptr<juce::XmlElement> StrictXmlParser::parse (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};

    // The text ends at a zero byte, as a C string would.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = static_cast<size_t> (zero - text);

    // UTF-8 given here overrides whatever encoding the text declares.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return {};
    TreeBuilder builder (parser.get());

    // expat takes the text in pieces of at most INT_MAX bytes.
    constexpr size_t largestPiece = INT_MAX;
    do
    {
        const auto piece = std::min (numBytes, largestPiece);
        const bool isFinal = piece == numBytes;
        if (XML_Parse (parser.get(), text, static_cast<int> (piece), isFinal ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            return {};
        text += piece;
        numBytes -= piece;
    } while (numBytes > 0);

    return builder.takeDocument();
}
