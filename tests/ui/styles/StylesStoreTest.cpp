/*
 * Checks StylesStore in four ways. A default-built store holds each stylesheet colour and number
 * at a fixed enum position. A store built from partial tables leaves every unlisted slot at zero.
 * Keys at or past the slot counts throw std::out_of_range from a bounds-checked array lookup.
 * scaled() turns a design value into whole pixels by rounding halves away from zero. Each test
 * builds its own store, so no state carries between them.
 */
#include "ui/styles/StylesStore.h"
#include "ui/styles/Stylesheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

// Both id enums must have an 8-bit fixed underlying type, which also makes the cast of 255 to
// ColorIds below well defined.
static_assert (std::is_same_v<std::underlying_type_t<StylesStore::ColorIds>, std::uint8_t>);
static_assert (std::is_same_v<std::underlying_type_t<StylesStore::NumberIds>, std::uint8_t>);

TEST (StylesStoreTest, DefaultStoreHoldsEveryStylesheetColour)
{
    const StylesStore store;

    struct Case
    {
        StylesStore::ColorIds id;
        // The id's integer value, checked so the enum order stays fixed: windowBackground must be
        // 0 and meterBackground 9.
        int expectedIndex;
        juce::uint32 argb;
    };
    const Case cases[] = {
        { StylesStore::windowBackground, 0, 0xff000000 }, { StylesStore::widgetBackground, 1, 0xff000000 },
        { StylesStore::menuBackground, 2, 0xff6e4d4d },   { StylesStore::outline, 3, 0xff817b9b },
        { StylesStore::defaultText, 4, 0xffffffff },      { StylesStore::defaultFill, 5, 0xff4e4a60 },
        { StylesStore::highlightedText, 6, 0xffc4b0cc },  { StylesStore::highlightedFill, 7, 0xff303030 },
        { StylesStore::menuText, 8, 0xffc4b0cc },         { StylesStore::meterBackground, 9, 0xff282828 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (static_cast<int> (c.id), c.expectedIndex);
        EXPECT_EQ (store.getColour (c.id).getARGB(), c.argb) << "colour id " << c.expectedIndex;
    }
}

TEST (StylesStoreTest, DefaultStoreHoldsEveryStylesheetNumber)
{
    const StylesStore store;

    EXPECT_EQ (store.getNumber (StylesStore::uiScale), 0.57f);
    EXPECT_EQ (store.getNumber (StylesStore::designWidth), 540.0f);
    EXPECT_EQ (store.getNumber (StylesStore::designHeight), 1024.0f);
    EXPECT_EQ (store.getNumber (StylesStore::infoDialogWidth), 550.0f);
    EXPECT_EQ (store.getNumber (StylesStore::infoDialogHeight), 550.0f);
    EXPECT_EQ (store.getNumber (StylesStore::dialogMargin), 32.0f);
}

TEST (StylesStoreTest, SlotsLeftOutOfTheTablesHoldZero)
{
    // Only outline and designWidth are given, so every other colour must read as ARGB 0 and every
    // other number as 0.0f.
    const StylesStore store ({ { StylesStore::outline, 0xff123456 } }, { { StylesStore::designWidth, 10.0f } });

    EXPECT_EQ (store.getColour (StylesStore::outline).getARGB(), 0xff123456u);
    EXPECT_EQ (store.getColour (StylesStore::meterBackground).getARGB(), 0u);
    EXPECT_EQ (store.getColour (StylesStore::windowBackground).getARGB(), 0u);
    EXPECT_EQ (store.getNumber (StylesStore::designWidth), 10.0f);
    EXPECT_EQ (store.getNumber (StylesStore::uiScale), 0.0f);
}

TEST (StylesStoreTest, KeysOutsideTheSlotsThrowOutOfRange)
{
    // numColours and numNumbers sit at the end of the real slots, so casting them gives keys the
    // store must reject.
    const auto badColour = static_cast<StylesStore::ColorIds> (StylesStore::numColours);
    const auto badNumber = static_cast<StylesStore::NumberIds> (StylesStore::numNumbers);

    try
    {
        StylesStore store ({ { StylesStore::outline, 0xff000000 }, { badColour, 0xffffffff } }, {});
        FAIL() << "a colour key outside the slots was accepted";
    }
    catch (const std::out_of_range& e)
    {
        // The prefix ties the throw to a bounds-checked array lookup, and the valid outline entry
        // listed before the bad key does not stop it.
        EXPECT_THAT (e.what(), ::testing::StartsWith ("array::at"));
    }

    EXPECT_THROW (StylesStore ({}, { { badNumber, 1.0f } }), std::out_of_range);
    EXPECT_THROW (StylesStore ({ { static_cast<StylesStore::ColorIds> (255), 0u } }, {}), std::out_of_range);
}

TEST (StylesStoreTest, ScalingRoundsTheSinglePrecisionProductHalvesAwayFromZero)
{
    const StylesStore store;

    struct Case
    {
        float design;
        int pixels;
    };
    // Pixels follow the default uiScale of 0.57. For example, 540 × 0.57 = 307.8 rounds to 308,
    // and 50 × 0.57 = 28.5 must give 29, where round-half-to-even would give 28.
    const Case cases[] = {
        { 540.0f, 308 }, // editor width, 307.8
        { 1024.0f, 584 }, // editor height, 583.68
        { 550.0f, 314 }, // info dialog, exactly 313.5 in single precision
        { 50.0f, 29 }, // analogue switch height, exactly 28.5
        { 120.0f, 68 }, // analogue switch width
        { 140.0f, 80 }, // knob size
        { 496.0f, 283 }, { 16.0f, 9 }, { 337.0f, 192 }, { 748.0f, 426 }, { 222.0f, 127 },
        { 0.0f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (store.scaled (c.design), c.pixels) << "design value " << c.design;

    // Halves go away from zero on both sides, unlike round-half-to-even.
    EXPECT_EQ (StylesStore::scaled (2.5f, 1.0f), 3);
    // The static overload takes the scale directly; −2.5 going to −3 tells away-from-zero apart
    // from rounding towards positive infinity.
    EXPECT_EQ (StylesStore::scaled (-2.5f, 1.0f), -3);
    // 31 × 0.57 = 17.67 rounds up to 18 while 30 × 0.57 = 17.1 rounds down to 17, so the two image
    // sizes differ by one pixel.
    EXPECT_EQ (StylesStore::scaled (31.0f, 0.57f), 18); // info button 31 x 30 images
    EXPECT_EQ (StylesStore::scaled (30.0f, 0.57f), 17);
}
