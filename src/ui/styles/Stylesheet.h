#pragma once

#include "ui/styles/StylesStore.h"

#include <map>

namespace juce
{
class LookAndFeel_V4;
}

// The editor's stylesheet, fixed at build time: style colours, style numbers and the colour
// overrides for the toolkit's own widgets.
class Stylesheet
{
public:
    Stylesheet() = delete;

    static const std::map<StylesStore::ColorIds, juce::uint32> styleColours;
    static const std::map<StylesStore::NumberIds, float> styleNumbers;
    static const std::map<int, juce::uint32> lookAndFeel;

    // Gives the look-and-feel a colour scheme made from the first nine style colours (which
    // re-derives all its widget colours), then applies the override table on top.
    // Throws std::out_of_range if a scheme colour is missing from the table.
    static void applyTo (juce::LookAndFeel_V4& lookAndFeelToSetUp);

    // The same, reading the scheme colours and the overrides from the given tables.
    static void applyTo (juce::LookAndFeel_V4& lookAndFeelToSetUp,
                         const std::map<StylesStore::ColorIds, juce::uint32>& colours,
                         const std::map<int, juce::uint32>& overrides);
};
