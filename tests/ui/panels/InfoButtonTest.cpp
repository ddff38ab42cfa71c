/*
 * Tests that the info button wraps a single image button showing the embedded resting picture,
 * with the over picture for both hover and press. It also checks that the button takes its scale
 * from the styles store, takes clicks at its see-through corners, and forwards each click to the
 * callback given at construction. The fixture builds one button per test with a click counter. Its
 * helpers reach the inner image button and deliver clicks through the message queue, which must be
 * pumped before the counter is read.
 */
#include "ui/panels/InfoButton.h"

#include "BinaryData.h"
#include "ui/panels/EmbeddedPictures.h"
#include "ui/UiTestSupport.h"
#include "ui/styles/StylesStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// Members are built in declaration order, so the styles and the counter exist before the button
// that reads the styles and captures this.
struct InfoButtonFixture : ::testing::Test
{
    StylesStore styles;
    int clicks = 0;
    InfoButton button { styles, [this] { ++clicks; } };

    // The inner button is expected as child 0; throwing rather than returning null turns a changed
    // child layout into a test failure instead of a crash.
    static juce::ImageButton& imageButtonOf (InfoButton& b)
    {
        auto* child = dynamic_cast<juce::ImageButton*> (b.getChildComponent (0));
        if (child == nullptr)
            throw std::runtime_error ("the info button has no image button");
        return *child;
    }

    // Pumping right after posting means onClick has already run when the caller reads the counter.
    static void click (juce::ImageButton& b)
    {
        b.triggerClick(); // delivered through the message queue
        uitest::pumpPendingMessages();
    }
};
} // namespace

TEST_F (InfoButtonFixture, ShowsTheRestingPictureAndTheOverPictureWhenHoveredOrPressed)
{
    auto& child = imageButtonOf (button);
    const auto normal = EmbeddedPictures::get (BinaryData::infoButtonImage, BinaryData::infoButtonImageSize);
    const auto over = EmbeddedPictures::get (BinaryData::infoButtonOverImage, BinaryData::infoButtonOverImageSize);

    EXPECT_EQ (button.getNumChildComponents(), 1);
    EXPECT_TRUE (child.isVisible());
    EXPECT_TRUE (child.getName().isEmpty());
    EXPECT_EQ (button.getNormalImage(), normal);
    EXPECT_EQ (child.getNormalImage(), normal);
    EXPECT_EQ (child.getOverImage(), over);
    EXPECT_EQ (child.getDownImage(), over);

    // Drawn at the panel's size, hovering changes the picture and pressing keeps the hover one.
    button.setSize (18, 17);
    // The image button fills the whole info button, so its picture is drawn at 18 by 17.
    EXPECT_EQ (child.getBounds(), button.getLocalBounds());

    // States are set directly instead of simulating a mouse, and each one gets its own render.
    child.setState (juce::Button::buttonNormal);
    const auto resting = uitest::render (button);
    child.setState (juce::Button::buttonOver);
    const auto hovered = uitest::render (button);
    child.setState (juce::Button::buttonDown);
    const auto pressed = uitest::render (button);

    // More than 10 differing pixels between resting and hover shows the over picture is in use;
    // zero between hover and press shows the down picture is the over one.
    int hoverDifferences = 0;
    int pressDifferences = 0;
    for (int y = 0; y < resting.getHeight(); ++y)
        for (int x = 0; x < resting.getWidth(); ++x)
        {
            hoverDifferences += resting.getPixelAt (x, y) != hovered.getPixelAt (x, y) ? 1 : 0;
            pressDifferences += hovered.getPixelAt (x, y) != pressed.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_GT (hoverDifferences, 10);
    EXPECT_EQ (pressDifferences, 0);
}

TEST_F (InfoButtonFixture, TakesItsScaleFromTheStylesAndIsClickableEdgeToEdge)
{
    // The scale comes from the fixture's default StylesStore; 0.57 is the same uiScale the panel
    // layout tests assume.
    EXPECT_FLOAT_EQ (button.getScale(), 0.57f);

    button.setSize (18, 17);
    juce::Component& child = imageButtonOf (button);

    // The picture's corners are see-through; they still take clicks.
    ASSERT_LT (button.getNormalImage().getPixelAt (0, 0).getAlpha(), 128);
    // The corners of an 18 by 17 box are (0,0), (17,0), (0,16) and (17,16); each must hit even
    // though the picture is transparent there.
    for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (17, 0), juce::Point<int> (0, 16),
                         juce::Point<int> (17, 16) })
        EXPECT_TRUE (child.hitTest (corner.x, corner.y)) << corner.toString();
}

TEST_F (InfoButtonFixture, EveryClickCallsTheCallback)
{
    auto& child = imageButtonOf (button);
    click (child);
    EXPECT_EQ (clicks, 1);
    click (child);
    EXPECT_EQ (clicks, 2);
}

TEST_F (InfoButtonFixture, AnEmptyCallbackMakesClicksDoNothing)
{
    // Calling an empty std::function throws std::bad_function_call, so neither the direct onClick
    // call nor a queued click may reach the empty callback unguarded.
    InfoButton silent (styles, {});
    auto& child = imageButtonOf (silent);
    EXPECT_NO_THROW (child.onClick());
    EXPECT_NO_THROW (click (child));
}
