#include "plugin/StrictXmlParser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using CodePoint = juce::uint32;

// XML 1.0's Char production.
bool isXmlChar (CodePoint c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

bool isNameStartChar (CodePoint c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'
           || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
           || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
           || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
           || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

bool isNameChar (CodePoint c)
{
    return isNameStartChar (c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xb7
           || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Strict UTF-8 (continuation bytes where they belong, no overlong forms, no surrogates, nothing
// above U+10FFFF) of characters that XML allows. JUCE walks UTF-8 by its lead bytes alone, so
// anything else could make string operations step past the end of a buffer.
bool isXmlText (const char* text, size_t length)
{
    static constexpr CodePoint smallest[] = { 0, 0x80, 0x800, 0x10000 };
    size_t i = 0;
    while (i < length)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        size_t extra = 0;
        CodePoint c = lead;
        if (lead < 0x80)
            extra = 0;
        else if ((lead & 0xe0) == 0xc0)
            extra = 1, c = lead & 0x1fu;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, c = lead & 0x0fu;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, c = lead & 0x07u;
        else
            return false;

        if (extra >= length - i)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char> (text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3fu);
        }
        if (c < smallest[extra] || ! isXmlChar (c))
            return false;
        i += extra + 1;
    }
    return true;
}

void appendUtf8 (std::string& out, CodePoint c)
{
    if (c < 0x80)
        out += static_cast<char> (c);
    else if (c < 0x800)
    {
        out += static_cast<char> (0xc0 | (c >> 6));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char> (0xe0 | (c >> 12));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (c >> 18));
        out += static_cast<char> (0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
}

juce::String toJuceString (std::string_view s) { return juce::String::fromUTF8 (s.data(), static_cast<int> (s.size())); }

// Reads the markup left to right, with an explicit stack for the open elements. Every step
// consumes input or fails, so the reader ends after at most a few passes over the text.
class Reader
{
public:
    Reader (const char* text, size_t length) : pos (text), end (text + length) {}

    std::unique_ptr<juce::XmlElement> readDocument()
    {
        if (startsWith ("\xef\xbb\xbf"))
            pos += 3;

        // Prolog: an XML declaration first, then comments, processing instructions and at most
        // one document type declaration.
        const auto* const documentStart = pos;
        bool seenDoctype = false;
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! readComment())
                    return {};
            }
            else if (startsWith ("<?"))
            {
                if (! readProcessingInstruction (pos == documentStart))
                    return {};
            }
            else if (startsWith ("<!DOCTYPE") && ! seenDoctype)
            {
                if (! skipDoctype())
                    return {};
                seenDoctype = true;
            }
            else if (startsWith ("<"))
                break;
            else
                return {};   // text before the document element, or no document element at all
        }

        auto root = readElementTree();
        if (root == nullptr)
            return {};

        // Epilog: nothing but comments, processing instructions and whitespace.
        for (;;)
        {
            skipSpace();
            if (pos == end)
                return root;
            const bool ok = startsWith ("<!--") ? readComment()
                                                : startsWith ("<?") && readProcessingInstruction (false);
            if (! ok)
                return {};
        }
    }

private:
    const char* pos;
    const char* const end;

    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::string_view name;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    bool startsWith (std::string_view s) const
    {
        return static_cast<size_t> (end - pos) >= s.size() && std::memcmp (pos, s.data(), s.size()) == 0;
    }

    bool skipSpace()
    {
        const auto* const start = pos;
        while (pos != end && isSpace (*pos))
            ++pos;
        return pos != start;
    }

    // The text is known to be valid UTF-8 here.
    CodePoint peekCodePoint (size_t& numBytes) const
    {
        const auto lead = static_cast<unsigned char> (*pos);
        numBytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        CodePoint c = numBytes == 1 ? lead : numBytes == 2 ? (lead & 0x1fu) : numBytes == 3 ? (lead & 0x0fu) : (lead & 0x07u);
        for (size_t k = 1; k < numBytes; ++k)
            c = (c << 6) | (static_cast<unsigned char> (pos[k]) & 0x3fu);
        return c;
    }

    bool readName (std::string_view& name)
    {
        const auto* const start = pos;
        size_t numBytes = 0;
        if (pos == end || ! isNameStartChar (peekCodePoint (numBytes)))
            return false;
        pos += numBytes;
        while (pos != end && isNameChar (peekCodePoint (numBytes)))
            pos += numBytes;
        name = std::string_view (start, static_cast<size_t> (pos - start));
        return true;
    }

    // Moves past the next occurrence of terminator; false if there is none.
    bool skipPast (std::string_view terminator)
    {
        const std::string_view rest (pos, static_cast<size_t> (end - pos));
        const auto found = rest.find (terminator);
        if (found == std::string_view::npos)
            return false;
        pos += found + terminator.size();
        return true;
    }

    bool readComment()
    {
        pos += 4;
        // "--" may only appear as the start of the comment's end.
        if (! skipPast ("--"))
            return false;
        if (pos == end || *pos != '>')
            return false;
        ++pos;
        return true;
    }

    bool readProcessingInstruction (bool atDocumentStart)
    {
        pos += 2;
        std::string_view target;
        if (! readName (target))
            return false;
        // The target "xml" is the XML declaration, which only the very start of a document holds.
        const auto isLetter = [] (char c, char lower) { return c == lower || c == lower - ('a' - 'A'); };
        if (target.size() == 3 && isLetter (target[0], 'x') && isLetter (target[1], 'm') && isLetter (target[2], 'l')
            && ! atDocumentStart)
            return false;
        if (startsWith ("?>"))
        {
            pos += 2;
            return true;
        }
        return skipSpace() && skipPast ("?>");
    }

    // The document type declaration is skipped, internal subset and all: nothing it declares is
    // used (entities other than the predefined ones are refused where they are referenced).
    bool skipDoctype()
    {
        pos += 9;
        if (! skipSpace())
            return false;
        char quote = 0;
        int brackets = 0;
        for (; pos != end; ++pos)
        {
            const auto c = *pos;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '>' && brackets <= 0)
            {
                ++pos;
                return brackets == 0;
            }
        }
        return false;
    }

    // At '&': a predefined entity or a character reference, appended to out as UTF-8.
    bool readReference (std::string& out)
    {
        ++pos;
        if (pos != end && *pos == '#')
        {
            ++pos;
            const bool hex = pos != end && *pos == 'x';
            if (hex)
                ++pos;
            CodePoint value = 0;
            const auto* const digits = pos;
            for (; pos != end && *pos != ';'; ++pos)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*pos));
                if (digit < 0 || (! hex && digit > 9))
                    return false;
                value = value * (hex ? 16u : 10u) + static_cast<CodePoint> (digit);
                if (value > 0x10ffff)
                    return false;
            }
            if (pos == end || pos == digits)
                return false;
            ++pos;
            // Any character but zero and the surrogates: JUCE writes control characters in
            // attribute values as references, though XML 1.0 has no place for them.
            if (value == 0 || (value >= 0xd800 && value <= 0xdfff))
                return false;
            appendUtf8 (out, value);
            return true;
        }

        std::string_view name;
        if (! readName (name) || pos == end || *pos != ';')
            return false;
        ++pos;
        static constexpr std::pair<std::string_view, char> predefined[] = {
            { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "apos", '\'' }, { "quot", '"' }
        };
        for (const auto& [entity, character] : predefined)
        {
            if (name == entity)
            {
                out += character;
                return true;
            }
        }
        return false;
    }

    // At the opening quote of an attribute value.
    bool readAttributeValue (std::string& value)
    {
        const auto quote = *pos++;
        while (pos != end && *pos != quote)
        {
            const auto c = *pos;
            if (c == '<')
                return false;
            if (c == '&')
            {
                if (! readReference (value))
                    return false;
                continue;
            }
            // Line ends count as one, and each white space character becomes a space.
            if (c == '\r' && end - pos > 1 && pos[1] == '\n')
                ++pos;
            value += isSpace (c) ? ' ' : c;
            ++pos;
        }
        if (pos == end)
            return false;
        ++pos;
        return true;
    }

    // At '<' of a start tag: reads the tag into a new element.
    std::unique_ptr<juce::XmlElement> readStartTag (std::string_view& name, bool& isEmpty)
    {
        ++pos;
        if (! readName (name))
            return {};

        std::vector<std::pair<std::string_view, std::string>> attributes;
        for (;;)
        {
            const bool spaced = skipSpace();
            if (startsWith ("/>") || startsWith (">"))
                break;

            if (attributes.size() >= static_cast<size_t> (StrictXmlParser::maximumAttributes))
                return {};
            std::string_view attributeName;
            if (! spaced || ! readName (attributeName))
                return {};
            skipSpace();
            if (pos == end || *pos != '=')
                return {};
            ++pos;
            skipSpace();
            if (pos == end || (*pos != '"' && *pos != '\''))
                return {};
            std::string value;
            if (! readAttributeValue (value))
                return {};
            attributes.emplace_back (attributeName, std::move (value));
        }
        isEmpty = *pos == '/';
        pos += isEmpty ? 2 : 1;

        // No attribute name twice.
        std::vector<std::string_view> names;
        names.reserve (attributes.size());
        for (const auto& attribute : attributes)
            names.push_back (attribute.first);
        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return {};

        auto element = std::make_unique<juce::XmlElement> (toJuceString (name));
        for (const auto& [attributeName, value] : attributes)
            element->setAttribute (juce::Identifier (toJuceString (attributeName)), toJuceString (value));
        return element;
    }

    // Character data up to the next markup; "]]>" may not appear in it.
    bool skipCharacterData()
    {
        const auto* const start = pos;
        while (pos != end && *pos != '<' && *pos != '&')
            ++pos;
        return std::string_view (start, static_cast<size_t> (pos - start)).find ("]]>") == std::string_view::npos;
    }

    // At '<' of the document element's start tag: reads it with everything inside it.
    std::unique_ptr<juce::XmlElement> readElementTree()
    {
        std::vector<OpenElement> open;
        std::string discardedText;

        // A finished element goes to its parent's list, or is the document element.
        auto finish = [&open] (std::unique_ptr<juce::XmlElement> element) -> std::unique_ptr<juce::XmlElement>
        {
            if (open.empty())
                return element;
            open.back().children.push_back (std::move (element));
            return {};
        };

        for (;;)
        {
            if (pos == end)
                return {};   // unclosed elements

            if (startsWith ("</"))
            {
                pos += 2;
                std::string_view name;
                if (open.empty() || ! readName (name) || name != open.back().name)
                    return {};
                skipSpace();
                if (pos == end || *pos != '>')
                    return {};
                ++pos;

                auto closed = std::move (open.back());
                open.pop_back();
                // Children are prepended in reverse: appending walks the whole list each time.
                for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
                    closed.element->prependChildElement (child->release());
                if (auto document = finish (std::move (closed.element)))
                    return document;
            }
            else if (startsWith ("<!--"))
            {
                if (open.empty() || ! readComment())
                    return {};
            }
            else if (startsWith ("<![CDATA["))
            {
                if (open.empty() || ! skipPast ("]]>"))
                    return {};
            }
            else if (startsWith ("<?"))
            {
                if (open.empty() || ! readProcessingInstruction (false))
                    return {};
            }
            else if (startsWith ("<"))
            {
                if (open.size() >= static_cast<size_t> (StrictXmlParser::maximumDepth))
                    return {};
                std::string_view name;
                bool isEmpty = false;
                auto element = readStartTag (name, isEmpty);
                if (element == nullptr)
                    return {};
                if (isEmpty)
                {
                    if (auto document = finish (std::move (element)))
                        return document;
                }
                else
                    open.push_back ({ std::move (element), name, {} });
            }
            else if (open.empty())
                return {};
            else if (*pos == '&')
            {
                discardedText.clear();
                if (! readReference (discardedText))
                    return {};
            }
            else if (! skipCharacterData())
                return {};
        }
    }
};
}

std::unique_ptr<juce::XmlElement> StrictXmlParser::parse (const char* text, size_t numBytes)
{
    if (text == nullptr)
        return {};

    // The text ends at a zero byte, as a C string would.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = static_cast<size_t> (zero - text);

    if (! isXmlText (text, numBytes))
        return {};

    return Reader (text, numBytes).readDocument();
}
