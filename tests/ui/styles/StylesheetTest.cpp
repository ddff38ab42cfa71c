/*
 * Checks the Stylesheet tables and applyTo(). The override table must hold exactly five
 * text-editor colour ids, all transparent, and the colour and number tables ten and six entries.
 * Applying the sheet must set a LookAndFeel_V4 colour scheme from the colour table and then write
 * the overrides, with widget colours following from the scheme. A scheme colour missing from the
 * table must fail through std::map::at, while meterBackground, which the scheme does not read, may
 * be absent.
 */
#include "ui/styles/Stylesheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

TEST (StylesheetTest, OverrideTableHoldsTheFiveTextEditorColours)
{
    const std::map<int, juce::uint32> expected {
        { juce::TextEditor::backgroundColourId, 0u },     { juce::TextEditor::highlightColourId, 0u },
        { juce::TextEditor::outlineColourId, 0u },        { juce::TextEditor::focusedOutlineColourId, 0u },
        { juce::TextEditor::shadowColourId, 0u },
    };
    EXPECT_EQ (Stylesheet::lookAndFeel, expected);
    EXPECT_EQ (Stylesheet::styleColours.size(), 10u);
    EXPECT_EQ (Stylesheet::styleNumbers.size(), 6u);
}

TEST (StylesheetTest, LookAndFeelGetsTheSchemeThenTheOverrides)
{
    juce::LookAndFeel_V4 lf; // starts with the dark scheme
    // The expected values below are those of the stylesheet's own tables, so this one-argument
    // form is checked against them.
    Stylesheet::applyTo (lf);

    const auto& scheme = lf.getCurrentColourScheme();
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    EXPECT_EQ (scheme.getUIColour (UI::windowBackground).getARGB(), 0xff000000u);
    EXPECT_EQ (scheme.getUIColour (UI::menuBackground).getARGB(), 0xff6e4d4du);
    EXPECT_EQ (scheme.getUIColour (UI::outline).getARGB(), 0xff817b9bu);
    EXPECT_EQ (scheme.getUIColour (UI::defaultFill).getARGB(), 0xff4e4a60u);
    EXPECT_EQ (scheme.getUIColour (UI::highlightedText).getARGB(), 0xffc4b0ccu);
    EXPECT_EQ (scheme.getUIColour (UI::highlightedFill).getARGB(), 0xff303030u);
    EXPECT_EQ (scheme.getUIColour (UI::menuText).getARGB(), 0xffc4b0ccu);

    // These raw ids must read fully transparent after applyTo, so the overrides have to be written
    // after the scheme is set.
    for (const int id : { 0x1000200, 0x1000202, 0x1000205, 0x1000206, 0x1000207 })
        EXPECT_EQ (lf.findColour (id).getARGB(), 0x00000000u) << std::hex << id;

    // Widget colours derived from the scheme.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff6e4d4du);
    // Widget colours are not set one by one; popup text, for example, takes the scheme's menuText
    // colour 0xffc4b0cc.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId).getARGB(), 0xffc4b0ccu);
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (lf.findColour (juce::TextEditor::textColourId).getARGB(), 0xffffffffu);
}

TEST (StylesheetTest, MissingSchemeColourThrowsMapAt)
{
    auto colours = Stylesheet::styleColours;
    // menuText is needed to build the scheme, so removing it must make applyTo throw from a map
    // lookup instead of falling back to a default.
    colours.erase (StylesStore::menuText);

    juce::LookAndFeel_V4 lf;
    try
    {
        Stylesheet::applyTo (lf, colours, Stylesheet::lookAndFeel);
        FAIL() << "a missing scheme colour was accepted";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_THAT (e.what(), ::testing::StartsWith ("map::at"));
    }

    // The meter colour is not part of the scheme; without it the scheme still builds.
    colours = Stylesheet::styleColours;
    colours.erase (StylesStore::meterBackground);
    // The override table is empty here, so the only thing tested is that building the scheme does
    // not read meterBackground.
    EXPECT_NO_THROW (Stylesheet::applyTo (lf, colours, {}));
}
