#include "ui/components/StripImageRotary.h"
#include "plugin/ParameterIds.h"

#include "plugin/AppState.h"
#include "ui/UiTestSupport.h"
#include "ui/styles/StylesStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <thread>

namespace
{
constexpr int frameSize = 145;
constexpr int numFrames = 100;
const juce::Colour leftoverColour { 0xffff00ff };

// Each frame is split into four quadrants at pixel 72 of each axis; a pixel's colour encodes
// its frame index (red) and quadrant (green), so any picture shows which part of which frame
// ended up where.
juce::Colour frameColour (int frame, int quadrant)
{
    return juce::Colour (static_cast<juce::uint8> (frame), static_cast<juce::uint8> (40 + 50 * quadrant),
                         static_cast<juce::uint8> (200), static_cast<juce::uint8> (255));
}

int quadrantOf (int xInFrame, int yInFrame) { return (xInFrame < 72 ? 0 : 1) + (yInFrame < 72 ? 0 : 2); }

// A filmstrip of numFrames square frames, side by side or stacked, followed by `leftover`
// pixels of another colour that belong to no frame.
juce::Image makeStrip (bool vertical, int leftover)
{
    const int length = numFrames * frameSize + leftover;
    juce::Image strip (juce::Image::ARGB, vertical ? frameSize : length, vertical ? length : frameSize, true);
    juce::Graphics g (strip);
    g.fillAll (leftoverColour);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        const int ox = vertical ? 0 : frame * frameSize;
        const int oy = vertical ? frame * frameSize : 0;

        for (int q = 0; q < 4; ++q)
        {
            const int x = (q % 2 == 0) ? 0 : 72;
            const int y = (q < 2) ? 0 : 72;
            g.setColour (frameColour (frame, q));
            g.fillRect (ox + x, oy + y, q % 2 == 0 ? 72 : frameSize - 72, q < 2 ? 72 : frameSize - 72);
        }
    }

    return strip;
}

struct KnobFixture : ::testing::Test
{
    uitest::TestProcessor processor;
    AppState state { processor };
    StylesStore styles;

    std::unique_ptr<StripImageRotary> makeKnob (const juce::String& id, juce::Image strip, bool vertical,
                                                int width = frameSize, int height = frameSize)
    {
        auto knob = std::make_unique<StripImageRotary> (state, styles, id, strip, numFrames, vertical);
        knob->setBounds (0, 0, width, height);
        return knob;
    }

    static juce::Slider& sliderOf (StripImageRotary& knob)
    {
        auto* slider = dynamic_cast<juce::Slider*> (knob.getChildComponent (0));
        if (slider == nullptr)
            throw std::runtime_error ("the knob has no slider");
        return *slider;
    }

    juce::RangedAudioParameter& parameter (const juce::ParameterID& id) { return *state.parameters.getParameter (id.getParamID()); }

    // Frame index shown in the top-left quadrant of a rendered knob.
    static int frameShown (StripImageRotary& knob)
    {
        return uitest::render (knob).getPixelAt (5, 5).getRed();
    }

    // Checks that a knob rendered at the frame size shows exactly the given frame, pixel for pixel.
    static void expectShowsWholeFrame (StripImageRotary& knob, int frame)
    {
        const auto picture = uitest::render (knob);
        ASSERT_EQ (picture.getWidth(), frameSize);
        ASSERT_EQ (picture.getHeight(), frameSize);

        int wrong = 0;
        for (int y = 0; y < frameSize; ++y)
            for (int x = 0; x < frameSize; ++x)
                if (picture.getPixelAt (x, y) != frameColour (frame, quadrantOf (x, y)))
                    ++wrong;

        EXPECT_EQ (wrong, 0) << "frame " << frame << ", pixel (0, 0) is "
                             << picture.getPixelAt (0, 0).toDisplayString (true);
    }
};

struct StripLayout
{
    bool vertical;
    int leftover;
};

void PrintTo (const StripLayout& layout, std::ostream* os)
{
    *os << (layout.vertical ? "vertical" : "horizontal") << " strip, " << layout.leftover << " pixels left over";
}

struct KnobFrames : KnobFixture, ::testing::WithParamInterface<StripLayout>
{
};
} // namespace

// Minimum, the exact middle (99 × 0.5 = 49.5 goes up to 50) and maximum, for strips laid out
// either way and for strips whose length is not a multiple of the frame count: every frame has
// the truncated size and the leftover pixels never appear.
TEST_P (KnobFrames, ShowsTheFrameOfTheParameterPosition)
{
    const auto layout = GetParam();
    auto knob = makeKnob (ParameterIds::hiShelfGain.getParamID(), makeStrip (layout.vertical, layout.leftover), layout.vertical);

    const struct
    {
        float normalised;
        int frame;
    } cases[] = { { 0.0f, 0 }, { 0.5f, 50 }, { 1.0f, 99 }, { 0.25f, 25 } };

    for (const auto& c : cases)
    {
        parameter (ParameterIds::hiShelfGain).setValueNotifyingHost (c.normalised);
        uitest::pumpPendingMessages();
        SCOPED_TRACE (c.normalised);
        expectShowsWholeFrame (*knob, c.frame);
    }
}

INSTANTIATE_TEST_SUITE_P (StripLayouts, KnobFrames,
                          ::testing::Values (StripLayout { false, 0 }, StripLayout { false, 37 },
                                             StripLayout { false, 99 }, StripLayout { true, 0 },
                                             StripLayout { true, 37 }),
                          [] (const auto& info)
                          {
                              return std::string (info.param.vertical ? "Vertical" : "Horizontal") + "Leftover"
                                     + std::to_string (info.param.leftover);
                          });

// A knob of another size shows the whole frame stretched over its bounds on both axes: each
// quadrant of the frame lands in the matching quadrant of the knob, corners included. (The
// renderer leaves the last column of a scaled image a little short of full coverage.)
TEST_F (KnobFixture, StretchesTheFrameOverAKnobOfAnySize)
{
    const struct
    {
        int width, height;
    } sizes[] = { { 290, 72 }, { 60, 60 }, { 100, 200 } };

    const auto strip = makeStrip (false, 0);

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (juce::String (size.width) + "x" + juce::String (size.height));
        auto knob = makeKnob (ParameterIds::hiShelfGain.getParamID(), strip, false, size.width, size.height);
        const auto picture = uitest::render (*knob);

        const int w = size.width, h = size.height;
        const struct
        {
            int x, y, quadrant;
        } samples[] = { { 0, 0, 0 },         { w / 4, h / 4, 0 },         { w - 1, 0, 1 },
                        { 3 * w / 4, h / 4, 1 }, { 0, h - 1, 2 },         { w / 4, 3 * h / 4, 2 },
                        { w - 1, h - 1, 3 }, { 3 * w / 4, 3 * h / 4, 3 } };

        for (const auto& s : samples)
            EXPECT_TRUE (uitest::nearlyEqual (picture.getPixelAt (s.x, s.y), frameColour (50, s.quadrant)))
                << "at " << s.x << ", " << s.y << ": " << picture.getPixelAt (s.x, s.y).toDisplayString (true);
    }
}

// The host sets the parameter from its own thread; the attachment carries the change to the
// message thread and the knob then shows the matching frame.
TEST_F (KnobFixture, FollowsHostAutomation)
{
    auto knob = makeKnob (ParameterIds::colorAmount.getParamID(), makeStrip (false, 0), false);
    ASSERT_EQ (frameShown (*knob), 0);

    std::thread host ([this] { parameter (ParameterIds::colorAmount).setValueNotifyingHost (0.37f); });
    host.join();

    EXPECT_TRUE (uitest::pumpMessagesUntil ([&] { return frameShown (*knob) != 0; }));
    EXPECT_FLOAT_EQ (static_cast<float> (sliderOf (*knob).getValue()), 37.0f);
    expectShowsWholeFrame (*knob, 37); // lroundf (99 × 0.37 = 36.63)

    std::thread hostAgain ([this] { parameter (ParameterIds::colorAmount).setValueNotifyingHost (1.0f); });
    hostAgain.join();

    EXPECT_TRUE (uitest::pumpMessagesUntil ([&] { return frameShown (*knob) == 99; }));
}

// Double-clicking, or clicking with Alt held, returns the parameter to its default (0 dB, the
// middle of the range) and the knob to the middle frame.
TEST_F (KnobFixture, DoubleClickOrAltClickReturnsToTheDefault)
{
    enum class Gesture
    {
        doubleClick,
        altClick
    };

    for (auto gesture : { Gesture::doubleClick, Gesture::altClick })
    {
        SCOPED_TRACE (gesture == Gesture::doubleClick ? "double-click" : "alt-click");
        auto knob = makeKnob (ParameterIds::bell2kHzGain.getParamID(), makeStrip (false, 0), false);
        auto& slider = sliderOf (*knob);

        parameter (ParameterIds::bell2kHzGain).setValueNotifyingHost (0.9f);
        uitest::pumpPendingMessages();
        ASSERT_NEAR (state.parameters.getRawParameterValue (ParameterIds::bell2kHzGain.getParamID())->load(), 4.8f, 1.0e-5f);
        ASSERT_EQ (frameShown (*knob), 89);

        const juce::Point<float> centre (72.0f, 72.0f);

        if (gesture == Gesture::doubleClick)
        {
            slider.mouseDown (uitest::mouseEventAt (slider, centre));
            slider.mouseUp (uitest::mouseEventAt (slider, centre));
            slider.mouseDoubleClick (uitest::mouseEventAt (slider, centre, juce::ModifierKeys::leftButtonModifier, 2));
        }
        else
        {
            const juce::ModifierKeys altClick (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
            slider.mouseDown (uitest::mouseEventAt (slider, centre, altClick));
            slider.mouseUp (uitest::mouseEventAt (slider, centre, juce::ModifierKeys::altModifier));
        }

        uitest::pumpPendingMessages();
        EXPECT_EQ (state.parameters.getRawParameterValue (ParameterIds::bell2kHzGain.getParamID())->load(), 0.0f);
        expectShowsWholeFrame (*knob, 50);
    }
}

// An ID that names no parameter: the knob shows frame 0 of the slider's own 0..10 range, still
// moves, and changes no parameter.
TEST_F (KnobFixture, UnknownParameterGivesAWorkingUnboundKnob)
{
    auto knob = makeKnob ("noSuchParameter", makeStrip (false, 0), false);
    auto& slider = sliderOf (*knob);

    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 10.0);
    expectShowsWholeFrame (*knob, 0);

    slider.setValue (10.0, juce::sendNotificationSync);
    uitest::pumpPendingMessages();
    expectShowsWholeFrame (*knob, 99);

    for (auto* p : processor.getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (64);
}

// The slider is set up as a pure rotary control: no text box, no jump to the mouse.
TEST_F (KnobFixture, SliderIsARotaryWithoutTextBoxThatDoesNotJumpToTheMouse)
{
    auto knob = makeKnob (ParameterIds::tiltGain.getParamID(), makeStrip (false, 0), false);
    auto& slider = sliderOf (*knob);

    EXPECT_EQ (knob->getNumChildComponents(), 1);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (slider.getSliderSnapsToMousePosition());
    EXPECT_EQ (slider.getBounds(), knob->getLocalBounds());
    EXPECT_EQ (slider.getMinimum(), -6.0);
    EXPECT_EQ (slider.getMaximum(), 6.0);

    knob->setBounds (10, 20, 80, 50);
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, 0, 80, 50));
}
