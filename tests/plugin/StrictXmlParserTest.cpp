#include "plugin/StrictXmlParser.h"

#include "support/AllocationCounter.h"
#include "support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::unique_ptr<juce::XmlElement> parse (const std::string& text) { return StrictXmlParser::parse (text.data(), text.size()); }

// Elements and attributes, in order; text elements are left out (the strict parser keeps none).
std::string describe (const juce::XmlElement& element)
{
    std::string out = "<" + element.getTagName().toStdString();
    for (int i = 0; i < element.getNumAttributes(); ++i)
        out += " " + element.getAttributeName (i).toStdString() + "=[" + element.getAttributeValue (i).toStdString() + "]";
    out += ">";
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            out += describe (*child);
    return out + "</>";
}

std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}
}

TEST (StrictXmlParser, WellFormedDocumentsGiveTheTreeJuceReadsFromThem)
{
    // Well-formed text on which JUCE's own parser is reliable: both must give the same elements
    // and attributes.
    const char* const documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <State><AppParams><PARAM id=\"hiShelfGain\" value=\"-0.3\"/>"
        "<PARAM id=\"outputGain\" value=\"4.5\"/></AppParams><InternalState/></State>",
        "<a/>",
        "<a  b = 'single' c=\"double\"\n\t d='mixed \"quotes\"' ></a >",
        "<a e=\"&lt;&gt;&amp;&apos;&quot;\" n=\"&#65;&#x42;&#x20AC;&#128512;\"/>",
        "<!-- before --><?pi data?>\n<root><!-- inside --><?target some data?><![CDATA[<not><markup>&]]>"
        "text &amp; more > text<child x=\"1\"/>tail</root>\n<!-- after --><?end?>\n",
        "<r><x.y-z_1 ns:a=\"1\" b=\"\xe2\x82\xac\"/></r>",
        "<p><c i=\"1\"/><c i=\"2\"><g/></c><c i=\"3\"/></p>",
    };

    for (const std::string text : documents)
    {
        const auto ours = parse (text);
        const auto juces = juce::parseXML (juce::String::fromUTF8 (text.data(), int (text.size())));
        ASSERT_NE (ours, nullptr) << text;
        ASSERT_NE (juces, nullptr) << text;
        EXPECT_EQ (describe (*ours), describe (*juces)) << text;
    }
}

TEST (StrictXmlParser, ReadsWellFormedTextsThatJuceCannot)
{
    // Non-ASCII names (JUCE's reader takes only ASCII ones).
    const auto withNames = parse ("<r\xc3\xa9sum\xc3\xa9 gr\xc3\xb6\xc3\x9f" "e=\"1\"/>");
    ASSERT_NE (withNames, nullptr);
    EXPECT_EQ (describe (*withNames), "<r\xc3\xa9sum\xc3\xa9 gr\xc3\xb6\xc3\x9f" "e=[1]></>");

    // A processing instruction followed by text inside an element (JUCE's parser never returns).
    const auto withInstruction = parse ("<State><?pi x?>=\"text\"<PARAM id=\"tiltGain\" value=\"1\"/></State>");
    ASSERT_NE (withInstruction, nullptr);
    EXPECT_EQ (describe (*withInstruction), "<State><PARAM id=[tiltGain] value=[1]></></>");
}

TEST (StrictXmlParser, ReadsBackWhatJuceWrites)
{
    // JUCE writes line ends, tabs and non-ASCII characters in attribute values as character
    // references; all of them must come back.
    juce::XmlElement root ("State");
    auto* child = root.createNewChildElement ("PARAM");
    child->setAttribute ("id", juce::String::fromUTF8 ("a\nb\r\tc\x7f <&>\"' \xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80"));
    child->setAttribute ("value", 1.25);
    root.createNewChildElement ("InternalState");

    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto text = root.toString (format).toStdString();
        const auto ours = parse (text);
        ASSERT_NE (ours, nullptr) << text;
        EXPECT_TRUE (ours->isEquivalentTo (&root, false)) << text;
    }
}

TEST (StrictXmlParser, ControlCharactersOtherThanWhitespaceAreRefusedEvenAsReferences)
{
    // XML 1.0 has no place for them, written out or as references (JUCE writes them as
    // references, but no state holds one: its values are parameter IDs and numbers).
    for (const char* text : { "<a b=\"&#1;\"/>", "<a b=\"&#x1F;\"/>", "<a>&#8;</a>", "<a b=\"\x1b\"/>" })
        EXPECT_EQ (parse (text), nullptr) << text;
    EXPECT_NE (parse ("<a b=\"&#9;&#xA;&#13;&#x7F;&#x80;\"/>"), nullptr);
}

TEST (StrictXmlParser, AnyDocumentTypeDeclarationIsRefused)
{
    // No state has one, and refusing them all keeps entity declarations, and their expansion,
    // out of reach.
    const char* const texts[] = {
        "<!DOCTYPE root><root/>",
        "<!DOCTYPE root SYSTEM \"root.dtd\"><root/>",
        "<!DOCTYPE root PUBLIC \"-//x//y//EN\" \"root.dtd\"><root/>",
        "<!DOCTYPE root [ <!ELEMENT root (#PCDATA)> <!ATTLIST root a CDATA \"x>]y\"> ]><root/>",
        "<!DOCTYPE r [ <!ENTITY a \"aaaaaaaaaa\"> <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"> ]><r v=\"&b;\"/>",
        "<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE State><State><AppParams/></State>",
    };
    for (const auto* text : texts)
        EXPECT_EQ (parse (text), nullptr) << text;
}

TEST (StrictXmlParser, AttributeValuesAreNormalisedAsXmlAsks)
{
    // A literal line end (CR LF counting once) or tab in a value is a space; references are kept.
    const auto xml = parse ("<a v=\"x\ty\r\nz\rw\nq\" r=\"&#9;&#10;\"/>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("v"), "x y z w q");
    EXPECT_EQ (xml->getStringAttribute ("r"), "\t\n");
}

TEST (StrictXmlParser, TextEndsAtTheGivenLengthOrAZeroByte)
{
    const std::string withZero ("<a/>\0<<garbage", 14);
    ASSERT_NE (parse (withZero), nullptr);
    const std::string longer = "<a/><b";
    EXPECT_NE (StrictXmlParser::parse (longer.data(), 4), nullptr);
    EXPECT_EQ (StrictXmlParser::parse (longer.data(), 3), nullptr);
    EXPECT_EQ (StrictXmlParser::parse (nullptr, 10), nullptr);
}

TEST (StrictXmlParser, TextThatIsNotAWellFormedDocumentIsRefused)
{
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "only whitespace", " \n\t" },
        { "only a declaration", "<?xml version=\"1.0\"?>" },
        { "text only", "hello" },
        { "text before the root", "x<a/>" },
        { "two roots", "<a/><b/>" },
        { "text after the root", "<a/>x" },
        { "unclosed", "<a><b></b>" },
        { "cut inside a tag", "<a><b x=\"1" },
        { "mismatched end tag", "<a><b></a></b>" },
        { "end tag in other case", "<a></A>" },
        { "stray end tag", "<a/></a>" },
        { "unquoted value", "<a b=1/>" },
        { "attribute without value", "<a b/>" },
        { "no space between attributes", "<a b=\"1\"c=\"2\"/>" },
        { "attribute without name", "<a =\"1\"/>" },
        { "'<' in a value", "<a b=\"<\"/>" },
        { "unterminated value", "<a b=\"1/>" },
        { "repeated attribute", "<a b=\"1\" c=\"2\" b=\"1\"/>" },
        { "repeated attribute, other quotes", "<a id=\"x\" id='x'/>" },
        { "name starting with a digit", "<1a/>" },
        { "space before the name", "< a/>" },
        { "unknown entity", "<a>&nbsp;</a>" },
        { "unknown entity in a value", "<a b=\"&foo;\"/>" },
        { "bare ampersand", "<a>fish & chips</a>" },
        { "unterminated reference", "<a b=\"&amp\"/>" },
        { "reference to zero", "<a b=\"&#0;\"/>" },
        { "reference to a surrogate", "<a b=\"&#xD800;\"/>" },
        { "reference beyond Unicode", "<a b=\"&#x110000;\"/>" },
        { "reference with endless digits", "<a b=\"&#99999999999999999999;\"/>" },
        { "empty reference", "<a b=\"&#;\"/>" },
        { "decimal reference with hex digits", "<a b=\"&#1F;\"/>" },
        { "']]>' in text", "<a>x]]>y</a>" },
        { "'--' inside a comment", "<a><!-- x -- y --></a>" },
        { "unterminated comment", "<a><!-- x </a>" },
        { "unterminated CDATA", "<a><![CDATA[ x </a>" },
        { "CDATA outside the root", "<![CDATA[x]]><a/>" },
        { "declaration inside the document", "<a><?xml version=\"1.0\"?></a>" },
        { "declaration after whitespace", " <?xml version=\"1.0\"?><a/>" },
        { "second declaration", "<?xml version=\"1.0\"?><?XML version=\"1.0\"?><a/>" },
        { "instruction without target", "<a><? x?></a>" },
        { "unterminated instruction", "<a><?pi x</a>" },
        { "two document types", "<!DOCTYPE a><!DOCTYPE a><a/>" },
        { "document type after the root", "<a/><!DOCTYPE a>" },
        { "unbalanced internal subset", "<!DOCTYPE a [ <!ELEMENT a ANY> <a/>" },
        { "unknown declaration", "<a><!ELEMENT a ANY></a>" },
        { "control character", "<a>\x01</a>" },
        { "character that cannot be in a name", "<a\x7f/>" },
        { "U+FFFE", "<a>\xef\xbf\xbe</a>" },
        { "overlong encoding", "<a>\xc0\xaf</a>" },
        { "encoded surrogate", "<a>\xed\xa0\x80</a>" },
        { "beyond U+10FFFF", "<a>\xf4\x90\x80\x80</a>" },
        { "invalid lead byte", "<a>\xf8\x88\x80\x80\x80</a>" },
        { "missing continuation byte", "<a>\xe2\x82</a>" },
        { "lead byte at the end", "<a/>\xe2" },
        // Texts that made JUCE's parser loop for ever.
        { "instruction inside a tag", "<State><AppParams><PARAM id=\"bell2kHzGain\"\"bell2k<?xml version=\"1.0\" "
                                      "encoding=\"UTF-8\"?> <State><AppParams></AppParams></State>" },
    };

    for (const auto& [name, text] : cases)
        EXPECT_EQ (parse (text), nullptr) << name;
}

TEST (StrictXmlParser, NestingIsLimitedAndDeepDocumentsAreRefusedWithoutRecursion)
{
    // The documented limit, written out: 256 levels are read, 257 are not.
    EXPECT_NE (parse (nested (256)), nullptr);
    EXPECT_EQ (parse (nested (257)), nullptr);
    // Self-closing elements count as a level too.
    EXPECT_EQ (parse (nested (256).insert (size_t (3 * 256), "<x/>")), nullptr);

    // Far deeper than any stack would hold if each level took a call.
    std::string deep;
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    EXPECT_EQ (parse (deep), nullptr);
}

TEST (StrictXmlParser, ManyChildrenAndAttributesKeepTheirOrder)
{
    constexpr int numAttributes = 256;   // the most an element may have
    std::string text = "<root";
    for (int i = 0; i < numAttributes; ++i)
        text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    text += ">";
    for (int i = 0; i < 50000; ++i)
        text += "<c i=\"" + std::to_string (i) + "\"/>";
    text += "</root>";

    const auto xml = parse (text);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumAttributes(), numAttributes);
    for (int i = 0; i < numAttributes; ++i)
        ASSERT_EQ (xml->getAttributeName (i), "a" + juce::String (i));
    int expected = 0;
    for (auto* child : xml->getChildIterator())
        ASSERT_EQ (child->getIntAttribute ("i"), expected++);
    EXPECT_EQ (expected, 50000);
}

TEST (StrictXmlParser, ElementsWithTooManyAttributesAreRefused)
{
    const auto element = [] (int numAttributes, bool empty)
    {
        std::string tag = "<c";
        for (int i = 0; i < numAttributes; ++i)
            tag += " a" + std::to_string (i) + "='1'";
        return tag + (empty ? "/>" : "></c>");
    };

    for (const bool empty : { true, false })
    {
        const auto limit = 256;   // the documented limit, written out
        EXPECT_NE (parse ("<root>" + element (limit, empty) + "</root>"), nullptr) << empty;
        EXPECT_EQ (parse ("<root>" + element (limit + 1, empty) + "</root>"), nullptr) << empty;
        EXPECT_EQ (parse (element (limit + 1, empty)), nullptr) << empty;
    }

    // A megabyte of attributes on one element is refused at once, not after building a tree that
    // costs the square of their number. (Unbounded, this took seconds in JUCE's XmlElement alone.)
    EXPECT_EQ (parse ("<root>" + element (100000, true) + "</root>"), nullptr);
}

TEST (StrictXmlParser, RunningOutOfMemoryAnywhereInTheDocumentRefusesIt)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "operator new belongs to the sanitizer runtime here";

    // Every allocation that building this tree makes fails once, in turn: each time the document
    // is refused (no exception comes out of the parser, which would have had to cross expat).
    const std::string text = "<State version=\"1.1.1\"><AppParams><PARAM id=\"lowShelfGain\" value=\"2\"/>"
                             "<PARAM id=\"tiltGain\" value=\"-1\"/></AppParams><Editor/></State>";
    size_t refusals = 0;
    for (size_t succeeding = 0;; ++succeeding)
    {
        ASSERT_LT (succeeding, 10000u) << "the parse never finished";
        std::unique_ptr<juce::XmlElement> xml;
        bool failed = false;
        {
            const AllocationFailure failure (succeeding);
            EXPECT_NO_THROW (xml = parse (text)) << "allocation " << succeeding;
            failed = failure.hasFailed();
        }
        if (! failed)
        {
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (describe (*xml), "<State version=[1.1.1]><AppParams><PARAM id=[lowShelfGain] value=[2]></>"
                                        "<PARAM id=[tiltGain] value=[-1]></></><Editor></></>");
            break;
        }
        EXPECT_EQ (xml, nullptr) << "allocation " << succeeding;
        ++refusals;
    }
    // Elements, attribute names and values, and the lists holding them all allocate.
    EXPECT_GE (refusals, 10u);
}
