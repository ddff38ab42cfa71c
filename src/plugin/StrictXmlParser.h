#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reads the XML text of a saved state: a strict, non-validating XML 1.0 reader that only gives a
// document for well-formed text, in time proportional to the text's length (and to what the tree
// costs to build, see maximumAttributes), using a fixed amount of the calling thread's stack.
//
// A saved state is whatever the host gives back, possibly damaged; JUCE's lenient XmlDocument
// can loop for ever or read past its buffer on some damaged texts, so states never reach it.
//
// What it takes: an optional byte order mark and XML declaration; comments, processing
// instructions and whitespace around the document element; a document type declaration before
// it (skipped, its internal subset too); elements with attributes (quoted either way, no name
// twice, whitespace in values normalised to spaces as XML asks); character data, CDATA sections,
// comments and processing instructions inside elements; the five predefined entities and
// character references. Everything else is refused: a byte sequence that is not UTF-8, a
// character that XML does not allow, a reference to any other entity, unmatched tags, anything
// but whitespace, comments and processing instructions after the document element, elements
// nested deeper than maximumDepth (the tree's own operations recurse once per level) and elements
// with more than maximumAttributes attributes (JUCE's XmlElement, and the ValueTree a state
// becomes, look up every attribute they add by walking the ones they hold, so an element with
// 100000 attributes in a 1 MB text would keep the host busy for a minute).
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
    // document.
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);
};
