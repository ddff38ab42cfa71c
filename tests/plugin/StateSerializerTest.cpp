/*
 * Tests how the processor's state is written and read back through StateSerializer. It covers the
 * envelope around the XML text, round trips into new instances, and how lenient the reader is
 * about root names, missing or unknown parameters and out-of-range values. It also covers which
 * damaged blocks are refused, and with which message. The fixture silences construction output,
 * reads and writes parameters in plain units, and restores blocks through a helper that also
 * checks the diagnostic line each refusal writes. Blocks built by envelope follow the saved
 * layout, and each refusal tested here must leave the parameters as they were.
 */
#include "plugin/Processor.h"
#include "plugin/StateSerializer.h"
#include "plugin/ParameterIds.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Members are built in declaration order, so quiet exists before processor and swallows its
// construction line.
struct StateFixture : ::testing::Test
{
    StderrCapture quiet;   // construction lines are not what these tests look at
    Processor processor;

    // Reads the raw parameter value in the parameter's own units, such as dB, not the normalised 0
    // to 1 value.
    float plain (const juce::ParameterID& id) { return processor.getAppState().parameters.getRawParameterValue (id.getParamID())->load(); }

    // Takes a plain value and converts it into the normalised range before setting it.
    void set (Processor& p, const juce::ParameterID& id, float value)
    {
        auto* parameter = p.getAppState().parameters.getParameter (id.getParamID());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The block starts with 27 bytes of junk. EnvelopeLayout finds the header at offset 0 and a
    // length equal to the size minus 9, which shows that getStateInformation replaced these bytes
    // rather than appending after them.
    juce::MemoryBlock save (Processor& p)
    {
        juce::MemoryBlock block;
        block.append ("leftover bytes that must go", 27);
        p.getStateInformation (block);
        return block;
    }

    // Builds a block in the saved layout: a four-byte magic number, the text's UTF-8 byte length
    // as a little-endian int, the text, and a zero byte that the length does not count. For "<a/>"
    // that is 4 + 4 + 4 + 1 = 13 bytes with a stored length of 4.
    static juce::MemoryBlock envelope (const juce::String& xml)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        const auto utf8 = xml.toUTF8();
        // The length counts bytes, not characters, so non-ASCII text gets its true size.
        out.writeInt (int (std::strlen (utf8)));
        out.write (utf8, std::strlen (utf8));
        out.writeByte (0);
        return block;
    }

    // What the restore reported: its result's message, empty when it succeeded. A refused block
    // must also have written that message as its one diagnostic line, and a usable one nothing.
    std::string restore (const juce::MemoryBlock& block)
    {
        // A capture of its own, so only what restore writes is compared.
        StderrCapture capture;
        const auto result = StateSerializer::restore (processor.getAppState(), block.getData(), int (block.getSize()));
        const auto message = result.getErrorMessage().toStdString();
        EXPECT_EQ (capture.text(), result.wasOk() ? std::string() : message + "\n");
        EXPECT_EQ (result.failed(), ! message.empty());
        return message;
    }
};
}

TEST_F (StateFixture, EnvelopeLayout)
{
    const auto block = save (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // More than 9 bytes means there is text between the 8-byte header and the closing zero.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // Assembled byte by byte as little-endian, so the check does not depend on the host's byte
    // order.
    const auto length = juce::uint32 (bytes[4]) | juce::uint32 (bytes[5]) << 8 | juce::uint32 (bytes[6]) << 16
                        | juce::uint32 (bytes[7]) << 24;
    // The 4 magic bytes, the 4 length bytes and the closing zero are the 9 bytes the length does
    // not cover.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const std::string text (reinterpret_cast<const char*> (bytes) + 8, length);
    // The saved text is a single line: the declaration, one space, then the State element.
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <State>", 0), 0u) << text;
    EXPECT_NE (text.find ("<InternalState/></State>"), std::string::npos) << text;

    // Parsed separately with JUCE to check the structure: AppParams with eight PARAM children,
    // followed by an empty InternalState.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.c_str(), int (length)));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "AppParams");
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 8);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "InternalState");
    EXPECT_EQ (xml->getChildElement (1)->getNumAttributes(), 0);
    EXPECT_EQ (xml->getChildElement (1)->getNumChildElements(), 0);
    for (auto* param : xml->getChildElement (0)->getChildIterator())
        EXPECT_EQ (param->getTagName(), "PARAM");
}

TEST_F (StateFixture, RoundTripIntoANewInstance)
{
    {
        Processor fresh;
        // Defaults saved from one instance and loaded into a fresh one must come back exactly
        // equal.
        fresh.setStateInformation (save (processor).getData(), int (save (processor).getSize()));
        for (const juce::ParameterID& id : ParameterIds::all)
            EXPECT_EQ (fresh.getAppState().parameters.getRawParameterValue (id.getParamID())->load(), plain (id)) << id.getParamID();
    }

    // Every one of the eight parameters is moved off its default.
    const std::pair<const juce::ParameterID&, float> changes[] = { { ParameterIds::hiShelfGain, 4.5f }, { ParameterIds::lowShelfGain, -6.0f },
                                                      { ParameterIds::bell500HzGain, 1.2f }, { ParameterIds::bell2kHzGain, -0.3f },
                                                      { ParameterIds::tiltGain, 6.0f }, { ParameterIds::analogEnabled, 1.0f },
                                                      { ParameterIds::colorAmount, 37.0f }, { ParameterIds::outputGain, -9.9f } };
    for (const auto& [id, value] : changes)
        set (processor, id, value);
    const auto block = save (processor);

    Processor restored;
    {
        // A usable block writes nothing to stderr.
        StderrCapture capture;
        restored.setStateInformation (block.getData(), int (block.getSize()));
        EXPECT_EQ (capture.text(), "");
    }
    for (const auto& [id, value] : changes)
        EXPECT_NEAR (restored.getAppState().parameters.getRawParameterValue (id.getParamID())->load(), value, 1e-5) << id.getParamID();
}

TEST_F (StateFixture, RootNameIsFreeAndTheParamsTagIgnoresCase)
{
    // The first root is not named State and the second spells AppParams in lower case; both
    // documents are read.
    for (const char* xml : { "<Other><AppParams><PARAM id=\"tiltGain\" value=\"2.5\"/></AppParams></Other>",
                             "<State><appparams><PARAM id=\"tiltGain\" value=\"2.5\"/></appparams></State>" })
    {
        // Reset to 0 each time, so a value of 2.5 can only come from the restore.
        set (processor, ParameterIds::tiltGain, 0.0f);
        EXPECT_EQ (restore (envelope (xml)), "") << xml;
        EXPECT_FLOAT_EQ (plain (ParameterIds::tiltGain), 2.5f) << xml;
    }
}

TEST_F (StateFixture, UnknownAndMissingParamsAndMissingValues)
{
    set (processor, ParameterIds::outputGain, 5.0f);
    set (processor, ParameterIds::colorAmount, 20.0f);
    // Only the listed parameters change: bell2kHzGain takes -3, outputGain keeps its 5 dB,
    // colorAmount with no value returns to its default of 0, and the unknown id changes no
    // parameter.
    restore (envelope ("<State><AppParams>"
                       "<PARAM id=\"bell2kHzGain\" value=\"-3.0\"/>"
                       "<PARAM id=\"noSuchParameter\" value=\"1.0\"/>"
                       "<PARAM id=\"colorAmount\"/>"
                       "</AppParams><InternalState/></State>"));
    EXPECT_FLOAT_EQ (plain (ParameterIds::bell2kHzGain), -3.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::outputGain), 5.0f);     // missing: keeps its value
    EXPECT_FLOAT_EQ (plain (ParameterIds::colorAmount), 0.0f);    // no "value": back to its default
    // The unknown child stays in the tree without effect.
    EXPECT_TRUE (processor.getAppState().parameters.state.getChildWithProperty ("id", "noSuchParameter").isValid());
    // The unknown entry adds no parameter to the processor.
    EXPECT_EQ (processor.getParameters().size(), 8);
}

TEST_F (StateFixture, UnusableBlocksAreRefusedWithTheirMessage)
{
    // 3.3 dB, checked after every case to show that a refused block changes nothing.
    set (processor, ParameterIds::hiShelfGain, 3.3f);
    const auto decodeFailure = std::string ("Failed to decode XML from state data");
    const auto good = save (processor);

    auto wrongMagic = good;
    // Only the first byte of the magic number is changed.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = good;
    // Bytes 4 to 7 hold the length, so this stores a length of zero.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto negativeLength = good;
    // Four 0xff bytes read as -1 when taken as a signed int.
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);
    auto truncated = good;
    // Cut in half, the XML text loses its end while the header still claims the full length.
    truncated.setSize (good.getSize() / 2);

    struct Case { const char* name; juce::MemoryBlock block; std::string message; };
    const Case cases[] = {
        { "empty", {}, decodeFailure },
        { "short", juce::MemoryBlock ("VC2!\x01\0\0\0", 8), decodeFailure },
        { "wrong magic", wrongMagic, decodeFailure },
        { "zero length", zeroLength, decodeFailure },
        { "negative length", negativeLength, decodeFailure },
        { "not XML", envelope ("this is not xml <<"), decodeFailure },
        { "cut in half", truncated, decodeFailure },
        { "malformed UTF-8", [] {
              // The header claims 16 text bytes and exactly 16 follow, so the refusal can only
              // come from the encoding of the last eight.
              juce::MemoryBlock b ("VC2!\x10\0\0\0<?xml ve\xf2\xf2\xf2\xf2\xf2\xf2\xf2\xf2", 24);
              return b; }(), decodeFailure },
        { "broken UTF-8 inside", [] {
              // Lead bytes of three-byte sequences without their continuation bytes.
              const std::string text = std::string ("<State><AppParams/></Stat") + std::string (20, '\xec') + "e>";
              juce::MemoryBlock b ("VC2!", 4);
              // swapIfBigEndian keeps the length little-endian on any host, as in the saved
              // layout; appending size plus one includes the string's terminating zero.
              const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
              b.append (&length, 4);
              b.append (text.data(), text.size() + 1);
              return b; }(), decodeFailure },
        { "not well-formed: unknown entity", envelope ("<State><AppParams><PARAM id=\"hiShelfGain\" value=\"&one;\"/>"
                                                       "</AppParams></State>"), decodeFailure },
        { "not well-formed: text after the document",
          envelope ("<State><AppParams><PARAM id=\"hiShelfGain\" value=\"1\"/></AppParams></State>trailing"), decodeFailure },
        // Well-formed, though JUCE's own parser never returned on it.
        { "processing instruction inside", envelope ("<State><?pi x?>=\"text\"<PARAM id=\"tiltGain\" value=\"1\"/></State>"),
          "Failed to find app params XML element: AppParams" },
        { "too many attributes", [] {
              // Together with id and value, this element carries 1002 attributes; the block is
              // refused as a decode failure.
              juce::String tag ("<PARAM id=\"hiShelfGain\" value=\"1\"");
              for (int i = 0; i < 1000; ++i)
                  tag << " a" << i << "=\"0\"";
              return envelope ("<State><AppParams>" + tag + "/></AppParams></State>"); }(), decodeFailure },
        { "repeated attribute", envelope ("<State><AppParams><PARAM id=\"hiShelfGain\" value=\"-0.3\" value=\"4.5\"/>"
                                          "</AppParams></State>"), decodeFailure },
        { "no params element", envelope ("<State><InternalState/></State>"),
          "Failed to find app params XML element: AppParams" },
        { "params as the root only", envelope ("<AppParams><PARAM id=\"hiShelfGain\" value=\"1\"/></AppParams>"),
          "Failed to find app params XML element: AppParams" },
    };

    // Each case must give its exact message and leave hiShelfGain at 3.3.
    for (const auto& c : cases)
    {
        EXPECT_EQ (restore (c.block), c.message) << c.name;
        EXPECT_FLOAT_EQ (plain (ParameterIds::hiShelfGain), 3.3f) << c.name;
    }
    // A default-constructed block is refused again on its own, after all the other cases have run.
    EXPECT_EQ (restore (juce::MemoryBlock()), decodeFailure);
}

TEST_F (StateFixture, LengthLargerThanTheDataIsCutAtTheEnd)
{
    // A complete document whose stored length claims more bytes than there are.
    auto block = envelope ("<State><AppParams><PARAM id=\"tiltGain\" value=\"-4.0\"/></AppParams></State>");
    // Byte 5 holds bits 8 to 15 of the length, so the stored length grows by 4096 beyond the short
    // text, yet the document is still read.
    static_cast<unsigned char*> (block.getData())[5] = 0x10;
    EXPECT_EQ (restore (block), "");
    EXPECT_FLOAT_EQ (plain (ParameterIds::tiltGain), -4.0f);
}

TEST_F (StateFixture, StoredValuesOutsideTheRangesOrNotNumbersStayUsable)
{
    // Starting values off their defaults, so a return to the default is visible.
    set (processor, ParameterIds::tiltGain, 1.0f);
    set (processor, ParameterIds::colorAmount, 30.0f);
    restore (envelope ("<State><AppParams>"
                       "<PARAM id=\"hiShelfGain\" value=\"60\"/>"
                       "<PARAM id=\"outputGain\" value=\"-1e30\"/>"
                       "<PARAM id=\"analogEnabled\" value=\"0.7\"/>"
                       "<PARAM id=\"tiltGain\" value=\"nan\"/>"
                       "<PARAM id=\"colorAmount\" value=\"inf\"/>"
                       "<PARAM id=\"bell500HzGain\" value=\"loud\"/>"
                       "</AppParams></State>"));
    EXPECT_FLOAT_EQ (plain (ParameterIds::hiShelfGain), 6.0f);      // clamped into the range
    // -1e30 is clamped to the bottom of the range, -10 dB.
    EXPECT_FLOAT_EQ (plain (ParameterIds::outputGain), -10.0f);
    // 0.7 on the switch reads as on.
    EXPECT_FLOAT_EQ (plain (ParameterIds::analogEnabled), 1.0f);
    // Not a finite number: treated as a missing value, so the parameter's default.
    EXPECT_FLOAT_EQ (plain (ParameterIds::tiltGain), 0.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::colorAmount), 0.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::bell500HzGain), 0.0f);
    // Whatever was stored, every parameter ends up with a finite value.
    for (const juce::ParameterID& id : ParameterIds::all)
        EXPECT_TRUE (std::isfinite (plain (id))) << id.getParamID();
}

TEST_F (StateFixture, DeeplyNestedDocumentIsRefusedWithoutExhaustingTheStack)
{
    // A damaged or hostile state whose elements nest far deeper than any real one.
    set (processor, ParameterIds::tiltGain, 1.5f);
    // 200000 opening tags and no closing ones, far past any nesting limit.
    std::string xml ("<State>");
    for (int i = 0; i < 200000; ++i)
        xml += "<a>";
    EXPECT_EQ (restore (envelope (juce::String (xml))), "Failed to decode XML from state data");
    // The refused block leaves tiltGain as it was set.
    EXPECT_FLOAT_EQ (plain (ParameterIds::tiltGain), 1.5f);
}

TEST_F (StateFixture, NestingLimitLeavesOrdinaryDocumentsAlone)
{
    // Comments, CDATA, quoted '>' and self-closing elements do not count as nesting; a hundred
    // real levels are fine.
    juce::String xml ("<?xml version=\"1.0\"?> <!-- <a><a><a> --> <State><AppParams>"
                      "<PARAM id=\"tiltGain\" value=\"-2.0\" note=\"a > b\"/><![CDATA[<x><x><x>]]>");
    // With State and AppParams counted, this is 102 levels of real nesting.
    for (int i = 0; i < 100; ++i)
        xml << "<deep>";
    for (int i = 0; i < 100; ++i)
        xml << "</deep>";
    xml << juce::String::fromUTF8 ("<!-- \xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80 -->");   // real non-ASCII text
    xml << "</AppParams><InternalState/></State>";
    EXPECT_EQ (restore (envelope (xml)), "");
    EXPECT_FLOAT_EQ (plain (ParameterIds::tiltGain), -2.0f);
}

TEST_F (StateFixture, StoredValueTextsAreReadStrictly)
{
    // What a damaged or hand-edited project may hold in a value: either the number it spells or,
    // when it is not one finite decimal number, a missing value (the parameter's default, 0 dB).
    const std::string tenThousandDigits = "1" + std::string (9999, '0');
    const std::string longFraction = "-0." + std::string (10000, '3');
    struct Case { std::string text; std::optional<float> expected; };
    // Expected values come after outputGain's range and its 0.1 steps are applied: 1e2 clamps to
    // 10 and the long fraction snaps to -0.3.
    const Case cases[] = {
        { "2.5", 2.5f }, { "-7", -7.0f }, { "0", 0.0f }, { "-0.0", 0.0f }, { ".5", 0.5f }, { "+3", 3.0f },
        { "1e0", 1.0f }, { "-1.5e+0", -1.5f }, { "1e2", 10.0f } /* clamped */, { "-4.2E-0", -4.2f },
        { longFraction, -0.3f } /* snapped to the 0.1 grid */,
        { " 3", {} }, { "3 ", {} }, { "3dB", {} }, { "", {} }, { "-", {} }, { ".", {} }, { "1e", {} },
        { "+-3", {} }, { "++3", {} }, { "--3", {} }, { "0x1p3", {} }, { "0x10", {} }, { "1,5", {} },
        { "nan", {} }, { "NaN", {} }, { "inf", {} }, { "-inf", {} }, { "infinity", {} },
        { "-1e30000286102295", {} }, { "1e30000286102295", {} }, { "1e400", {} }, { "1e-400", {} },
        { tenThousandDigits, {} },
    };

    for (const auto& c : cases)
    {
        // Reset to 5 dB each time, so a missing value shows as the default 0 rather than as a
        // leftover.
        set (processor, ParameterIds::outputGain, 5.0f);
        const auto xml = "<State><AppParams><PARAM id=\"outputGain\" value=\"" + c.text + "\"/></AppParams></State>";
        // Every text is accepted as a block, since a bad number only makes that one value missing;
        // failure messages show at most 40 characters of the long texts.
        EXPECT_EQ (restore (envelope (juce::String (xml))), "") << c.text.substr (0, 40);
        EXPECT_NEAR (plain (ParameterIds::outputGain), c.expected.value_or (0.0f), 1e-5f) << c.text.substr (0, 40);
    }
}
