#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <map>

// The editor's colours and layout numbers, copied once from the stylesheet into fixed slots.
// The editor owns one store and hands it by constant reference to every styled component.
class StylesStore
{
public:
    // The first nine follow the slots of juce::LookAndFeel_V4::ColourScheme, so id n fills slot n.
    enum ColorIds : std::uint8_t
    {
        windowBackground = 0,
        widgetBackground,
        menuBackground,
        outline,
        defaultText,
        defaultFill,
        highlightedText,
        highlightedFill,
        menuText,
        meterBackground
    };

    enum NumberIds : std::uint8_t
    {
        uiScale = 0,
        designWidth,
        designHeight,
        infoDialogWidth,
        infoDialogHeight,
        dialogMargin
    };

    static constexpr std::size_t numColours = static_cast<std::size_t> (meterBackground) + 1;
    static constexpr std::size_t numNumbers = static_cast<std::size_t> (dialogMargin) + 1;

    using ColourTable = std::map<ColorIds, juce::uint32>;
    using NumberTable = std::map<NumberIds, float>;

    // Built from Stylesheet::styleColours and Stylesheet::styleNumbers.
    StylesStore();

    // Built from the given tables. Slots the tables leave out hold 0; a key outside the slots
    // throws std::out_of_range.
    StylesStore (const ColourTable& colourTable, const NumberTable& numberTable);

    juce::Colour getColour (ColorIds id) const;
    float getNumber (NumberIds id) const;

    // Design units to pixels with this store's uiScale.
    int scaled (float designValue) const;

    // Design units to pixels: the product in single precision, rounded to the nearest integer
    // with halves away from zero (juce::roundToInt would round halves to even).
    static int scaled (float designValue, float scale);

private:
    std::array<juce::uint32, numColours> colours {};
    std::array<float, numNumbers> numbers {};
};
