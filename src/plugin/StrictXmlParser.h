#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reads the XML text of a saved state into a juce::XmlElement tree, with expat: a non-validating
// XML 1.0 reader that only gives a document for well-formed text, in time proportional to the
// text's length, without recursing per level of nesting.
//
// A saved state is whatever the host gives back, possibly damaged; JUCE's lenient XmlDocument
// can loop for ever or read past its buffer on some damaged texts, so states never reach it.
//
// The text is always read as UTF-8, whatever its declaration says. On top of XML's own
// well-formedness rules (which refuse bytes that are not UTF-8, characters XML does not allow,
// references to undeclared entities, repeated attributes and anything but whitespace, comments
// and processing instructions after the document element), this reader refuses:
//  - any document type declaration: no state has one, and it is the door to entity expansion;
//  - elements nested deeper than maximumDepth (the tree's own operations recurse once per level);
//  - elements with more than maximumAttributes attributes (JUCE's XmlElement, and the ValueTree a
//    state becomes, look up every attribute they add by walking the ones they hold, so an element
//    with 100000 attributes in a 1 MB text would keep the host busy for a minute).
//
// The tree keeps elements and attributes; character data is checked but not kept (the documents
// read here have none, and the value tree they become has no place for it).
class StrictXmlParser
{
public:
    static constexpr int maximumDepth = 256;
    static constexpr int maximumAttributes = 256;

    // Parses the UTF-8 text in the first numBytes bytes of text, or up to a zero byte if there is
    // one before that. Returns the document element, or nullptr if the text is not a well-formed
    // document or breaks one of the limits above.
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);
};
