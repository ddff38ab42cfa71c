/*
 * Defines the editor's fixed style tables and copies their colours into a LookAndFeel_V4. The
 * colour and number maps feed StylesStore. applyTo builds a colour scheme from the first nine
 * colours and then writes the override table on top of it.
 */
#include "ui/styles/Stylesheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Every ColorIds value has an entry, so the store fills every colour slot and applyTo finds all
// nine scheme colours.
const std::map<StylesStore::ColorIds, juce::uint32> Stylesheet::styleColours {
    { StylesStore::windowBackground, 0xff000000 },
    { StylesStore::widgetBackground, 0xff000000 },
    { StylesStore::menuBackground, 0xff6e4d4d },
    { StylesStore::outline, 0xff817b9b },
    { StylesStore::defaultText, 0xffffffff },
    { StylesStore::defaultFill, 0xff4e4a60 },
    { StylesStore::highlightedText, 0xffc4b0cc },
    { StylesStore::highlightedFill, 0xff303030 },
    { StylesStore::menuText, 0xffc4b0cc },
    { StylesStore::meterBackground, 0xff282828 },
};

// Every NumberIds value has an entry. uiScale multiplies each design value that the store scales
// to pixels, such as the dialog's width and height.
const std::map<StylesStore::NumberIds, float> Stylesheet::styleNumbers {
    { StylesStore::uiScale, 0.57f },
    { StylesStore::designWidth, 540.0f },
    { StylesStore::designHeight, 1024.0f },
    { StylesStore::infoDialogWidth, 550.0f },
    { StylesStore::infoDialogHeight, 550.0f },
    { StylesStore::dialogMargin, 32.0f },
};

// Read-only text fields look like plain text on their parent's background.
const std::map<int, juce::uint32> Stylesheet::lookAndFeel {
    { 0x1000200, 0x00000000 }, // TextEditor::backgroundColourId
    { 0x1000205, 0x00000000 }, // TextEditor::outlineColourId
    { 0x1000206, 0x00000000 }, // TextEditor::focusedOutlineColourId
    { 0x1000207, 0x00000000 }, // TextEditor::shadowColourId
    { 0x1000202, 0x00000000 }, // TextEditor::highlightColourId
};

// Uses the stylesheet's own colour and override tables.
void Stylesheet::applyTo (juce::LookAndFeel_V4& lookAndFeelToSetUp)
{
    applyTo (lookAndFeelToSetUp, styleColours, lookAndFeel);
}

void Stylesheet::applyTo (juce::LookAndFeel_V4& lookAndFeelToSetUp,
                          const std::map<StylesStore::ColorIds, juce::uint32>& colours,
                          const std::map<int, juce::uint32>& overrides)
{
    // The scheme takes its colours by position, in the order of the first nine ColorIds.
    // meterBackground is not part of it.
    const juce::LookAndFeel_V4::ColourScheme scheme { colours.at (StylesStore::windowBackground),
                                                      colours.at (StylesStore::widgetBackground),
                                                      colours.at (StylesStore::menuBackground),
                                                      colours.at (StylesStore::outline),
                                                      colours.at (StylesStore::defaultText),
                                                      colours.at (StylesStore::defaultFill),
                                                      colours.at (StylesStore::highlightedText),
                                                      colours.at (StylesStore::highlightedFill),
                                                      colours.at (StylesStore::menuText) };

    // The scheme comes first because setting it re-derives the widget colours; overrides applied
    // before it would be overwritten.
    lookAndFeelToSetUp.setColourScheme (scheme);

    // Each key is a toolkit colour id written directly over the scheme's value.
    for (const auto& [colourId, argb] : overrides)
        lookAndFeelToSetUp.setColour (colourId, juce::Colour (argb));
}
