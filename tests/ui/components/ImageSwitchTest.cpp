/*
 * Tests a switch that shows one of two pictures and flips a parameter through a toggle button it
 * holds as its first child. The fixture builds each switch over AppState and StylesStore, with
 * solid 10 by 8 pictures on a 40 by 14 switch. pictureShown renders the switch and reports the one
 * colour that fills it. click presses the button and pumps messages until the toggle state flips,
 * so the checks that follow see the updated state. The tests cover clicks, host changes from
 * another thread, hover and press, the button's layout, an unknown parameter ID and a missing
 * picture.
 */
#include "ui/components/ImageSwitch.h"
#include "plugin/ParameterIds.h"

#include "plugin/AppState.h"
#include "ui/UiTestSupport.h"
#include "ui/styles/StylesStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace
{
// Two distinct opaque colours, so a single pixel tells which picture is drawn.
const juce::Colour onColour { 0xff20c040 };
const juce::Colour offColour { 0xffc03020 };

struct SwitchFixture : ::testing::Test
{
    uitest::TestProcessor processor;
    AppState state { processor };
    StylesStore styles;

    // Small pictures on a switch of another shape and size, so stretching shows.
    std::unique_ptr<ImageSwitch> makeSwitch (const juce::String& id)
    {
        auto s = std::make_unique<ImageSwitch> (state, styles, id, uitest::solidImage (10, 8, onColour),
                                                uitest::solidImage (10, 8, offColour));
        s->setBounds (0, 0, 40, 14);
        return s;
    }

    static juce::ToggleButton& buttonOf (ImageSwitch& s)
    {
        // The toggle is expected as child 0, and a missing one throws, so the test fails with a
        // message instead of dereferencing null.
        auto* button = dynamic_cast<juce::ToggleButton*> (s.getChildComponent (0));
        if (button == nullptr)
            throw std::runtime_error ("the switch has no toggle button");
        return *button;
    }

    // Reads the parameter's raw atomic value, which the tests compare with exactly 0 and 1.
    float analogEnabled() const { return state.parameters.getRawParameterValue (ParameterIds::analogEnabled.getParamID())->load(); }

    // The colour that covers the whole switch, or transparent black if the picture does not
    // cover it in one colour.
    static juce::Colour pictureShown (ImageSwitch& s)
    {
        const auto picture = uitest::render (s);
        // Every pixel is compared with the top-left one, so a picture drawn unstretched in a
        // corner, leaving the rest empty, yields transparent black.
        const auto first = picture.getPixelAt (0, 0);

        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (! uitest::nearlyEqual (picture.getPixelAt (x, y), first))
                    return {};

        return first;
    }

    static void click (ImageSwitch& s)
    {
        auto& button = buttonOf (s);
        const bool before = button.getToggleState();
        button.triggerClick();
        // The result of the wait is ignored here, so a click that never flips the toggle shows up
        // in the caller's expectations.
        uitest::pumpMessagesUntil ([&] { return button.getToggleState() != before; });
    }
};
} // namespace

TEST_F (SwitchFixture, ClicksToggleTheParameterAndThePicture)
{
    auto s = makeSwitch (ParameterIds::analogEnabled.getParamID());
    // Asserted because every later check assumes the switch starts off.
    ASSERT_EQ (analogEnabled(), 0.0f);
    EXPECT_EQ (pictureShown (*s), offColour);

    click (*s);
    EXPECT_EQ (analogEnabled(), 1.0f);
    EXPECT_EQ (pictureShown (*s), onColour);

    click (*s);
    EXPECT_EQ (analogEnabled(), 0.0f);
    EXPECT_EQ (pictureShown (*s), offColour);
}

TEST_F (SwitchFixture, HostChangesFlipThePicture)
{
    auto s = makeSwitch (ParameterIds::analogEnabled.getParamID());
    auto* parameter = state.parameters.getParameter (ParameterIds::analogEnabled.getParamID());

    // The host sets the value from another thread, so the button can only follow once the message
    // thread has handled the change; hence the pumping.
    std::thread host ([parameter] { parameter->setValueNotifyingHost (1.0f); });
    host.join();
    EXPECT_TRUE (uitest::pumpMessagesUntil ([&] { return buttonOf (*s).getToggleState(); }));
    EXPECT_EQ (pictureShown (*s), onColour);

    parameter->setValueNotifyingHost (0.0f);
    uitest::pumpPendingMessages();
    EXPECT_EQ (pictureShown (*s), offColour);
}

// Hovering and pressing draw exactly what the resting switch draws, in both states.
TEST_F (SwitchFixture, HoverAndPressChangeNothingOnScreen)
{
    auto s = makeSwitch (ParameterIds::analogEnabled.getParamID());
    auto& button = buttonOf (*s);

    for (bool on : { false, true })
    {
        // Sets only the button's state, without notifying its listeners.
        button.setToggleState (on, juce::dontSendNotification);

        button.setState (juce::Button::buttonNormal);
        const auto resting = uitest::render (*s);
        EXPECT_EQ (pictureShown (*s), on ? onColour : offColour);

        for (auto buttonState : { juce::Button::buttonOver, juce::Button::buttonDown })
        {
            button.setState (buttonState);
            const auto picture = uitest::render (*s);

            // Counts pixels that differ exactly, which is stricter than pictureShown's near
            // comparison.
            int different = 0;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    different += picture.getPixelAt (x, y) != resting.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (different, 0) << "on " << on << ", state " << buttonState;
        }
    }
}

TEST_F (SwitchFixture, ButtonIsATransparentToggleOnTopFillingTheSwitch)
{
    auto s = makeSwitch (ParameterIds::analogEnabled.getParamID());
    auto& button = buttonOf (*s);

    EXPECT_EQ (s->getNumChildComponents(), 1);
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_TRUE (button.isAlwaysOnTop());
    EXPECT_FALSE (button.isOpaque());
    EXPECT_TRUE (button.isVisible());
    // The button fills the switch, so a click anywhere on it lands on the button.
    EXPECT_EQ (button.getBounds(), s->getLocalBounds());
}

// An ID that names no parameter: clicks still flip the picture but change no parameter.
TEST_F (SwitchFixture, UnknownParameterTogglesOnlyThePicture)
{
    auto s = makeSwitch ("noSuchParameter");
    click (*s);

    EXPECT_EQ (pictureShown (*s), onColour);
    // Every parameter must still be at its default, which proves the click reached none of them.
    for (auto* p : processor.getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (64);
}

// A switch without a picture for its state draws nothing for it.
TEST_F (SwitchFixture, NullPictureDrawsNothing)
{
    ImageSwitch s (state, styles, ParameterIds::analogEnabled.getParamID(), uitest::solidImage (10, 8, onColour), juce::Image());
    s.setBounds (0, 0, 40, 14);

    // Off is the starting state and has no picture, so the expected colour is transparent black.
    EXPECT_EQ (pictureShown (s), juce::Colour());
    click (s);
    EXPECT_EQ (pictureShown (s), onColour);
}

