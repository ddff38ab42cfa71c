/*
 * Holds the stylesheet's colours and numbers in fixed arrays indexed by the enum ids, and converts
 * design units to pixels. Every lookup uses at(), so an id outside the arrays throws
 * std::out_of_range.
 */
#include "ui/styles/StylesStore.h"

#include "ui/styles/Stylesheet.h"

#include <cmath>

StylesStore::StylesStore()
    : StylesStore (Stylesheet::styleColours, Stylesheet::styleNumbers)
{
}

StylesStore::StylesStore (const ColourTable& colourTable, const NumberTable& numberTable)
{
    // Zero any slot the tables leave out.
    colours.fill (0);
    numbers.fill (0.0f);

    for (const auto& [id, argb] : colourTable)
        colours.at (static_cast<std::size_t> (id)) = argb;

    for (const auto& [id, value] : numberTable)
        numbers.at (static_cast<std::size_t> (id)) = value;
}

juce::Colour StylesStore::getColour (ColorIds id) const
{
    return juce::Colour (colours.at (static_cast<std::size_t> (id)));
}

float StylesStore::getNumber (NumberIds id) const
{
    return numbers.at (static_cast<std::size_t> (id));
}

int StylesStore::scaled (float designValue) const
{
    return scaled (designValue, getNumber (uiScale));
}

int StylesStore::scaled (float designValue, float scale)
{
    const float product = designValue * scale;
    // lroundf rounds halves away from zero: a product of 2.5 gives 3 and −2.5 gives −3.
    return static_cast<int> (std::lroundf (product));
}
