/*
 * Tests the main editor panel laid out at 308 by 584. Its twelve children must stack from the
 * meters through the background to the controls, at the layout table's boxes scaled by 0.57. Clear
 * corners must show the window background, and the info button must call the panel's callback.
 * Each knob must turn only with its own parameter, and the analog switch must show its on or off
 * picture as analogEnabled changes. Expected bounds are derived from EditorLayout, and parameter
 * changes are pumped through the message queue before each render.
 */
#include "ui/panels/MainPanel.h"
#include "plugin/ParameterIds.h"

#include "BinaryData.h"
#include "ui/panels/EmbeddedPictures.h"
#include "plugin/AppState.h"
#include "ui/UiTestSupport.h"
#include "ui/components/ExtendedImageComponent.h"
#include "ui/components/ImageSwitch.h"
#include "ui/components/StripImageRotary.h"
#include "ui/panels/EditorLayout.h"
#include "ui/panels/InfoButton.h"
#include "ui/styles/StylesStore.h"
#include "ui/viewers/LevelMeterViewer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <stdexcept>

namespace
{
// The children from back to front, with their pixel bounds at uiScale 0.57.
enum Child
{
    inputMeter = 0,
    outputMeter,
    background,
    infoButton,
    // The knob entries follow EditorLayout::knobs in order, so bell2kHzKnob + i is knob i of the
    // table.
    bell2kHzKnob,
    hiShelfKnob,
    lowShelfKnob,
    bell500HzKnob,
    colorAmountKnob,
    outputGainKnob,
    tiltKnob,
    analogSwitch,
    numChildren
};

// A box of the layout table in pixels at uiScale 0.57, each value rounded on its own (halves
// away from zero).
juce::Rectangle<int> inPixels (juce::Rectangle<int> box)
{
    // lroundf rounds halves away from zero, and each value is scaled on its own. For example, 0.57
    // × 75 = 42.75 gives 43, and a box at x 1 with width 1 gives x 1 and width 1 even though its
    // scaled right edge, 1.14, rounds to 1.
    const auto scaled = [] (int v) { return static_cast<int> (std::lroundf (static_cast<float> (v) * 0.57f)); };
    return { scaled (box.getX()), scaled (box.getY()), scaled (box.getWidth()), scaled (box.getHeight()) };
}

// Filled in Child order, so pixelBounds[i] is the expected box of child i.
const std::array<juce::Rectangle<int>, numChildren> pixelBounds = []
{
    std::array<juce::Rectangle<int>, numChildren> bounds;
    bounds[inputMeter] = inPixels (EditorLayout::inputMeter);
    bounds[outputMeter] = inPixels (EditorLayout::outputMeter);
    bounds[background] = inPixels ({ 0, 0, EditorLayout::backgroundWidth, EditorLayout::backgroundHeight });
    // The info button is as large as its picture.
    bounds[infoButton] = inPixels ({ EditorLayout::infoButton.x, EditorLayout::infoButton.y, 0, 0 }).withSize (18, 17);
    // Knob i of the table lands at bell2kHzKnob + i, so the table's knob order must match the
    // enum's.
    for (size_t i = 0; i < EditorLayout::knobs.size(); ++i)
        bounds[bell2kHzKnob + i] = inPixels (EditorLayout::knobs[i].box);
    bounds[analogSwitch] = inPixels (EditorLayout::analogSwitch);
    return bounds;
}();

// Pairs a child index with the parameter that the panel binds that knob to.
struct Knob
{
    Child index;
    const juce::ParameterID& parameter;
};

// The knobs in the table's order, which is the order the panel adds them in.
const std::vector<Knob> knobs = []
{
    std::vector<Knob> list;
    for (size_t i = 0; i < EditorLayout::knobs.size(); ++i)
        list.push_back ({ static_cast<Child> (bell2kHzKnob + i), EditorLayout::knobs[i].parameter });
    return list;
}();

struct MainPanelFixture : ::testing::Test
{
    // Construction runs processor, then state over it, then the panel reading both; destruction
    // runs in reverse, so the panel goes first.
    uitest::TestProcessor processor;
    AppState state { processor };
    StylesStore styles;
    int infoClicks = 0;
    MainPanel panel { styles, state, [this] { ++infoClicks; } };

    // The corner test reads (307, 583), the last pixel of this 308 by 584 area.
    MainPanelFixture() { panel.setBounds (0, 0, 308, 584); }

    juce::Component& child (Child index) { return *panel.getChildComponent (index); }

    static juce::Slider& sliderOf (juce::Component& knob)
    {
        // Each knob is expected to hold its slider as child 0.
        auto* slider = dynamic_cast<juce::Slider*> (knob.getChildComponent (0));
        if (slider == nullptr)
            throw std::runtime_error ("the knob has no slider");
        return *slider;
    }

    void setParameter (const juce::ParameterID& id, float normalised)
    {
        // setValueNotifyingHost takes a normalised 0..1 value; the pump lets queued updates reach
        // the knobs and the switch before the next render.
        state.parameters.getParameter (id.getParamID())->setValueNotifyingHost (normalised);
        uitest::pumpPendingMessages();
    }

    // Summed channel distance between an area of the picture and an image drawn over that area.
    static long distance (const juce::Image& picture, juce::Rectangle<int> area, const juce::Image& drawn)
    {
        // Alpha is ignored, and identical areas give 0. For example, (10,20,30) against (12,20,25)
        // adds 2 + 0 + 5 = 7.
        long sum = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto a = picture.getPixelAt (area.getX() + x, area.getY() + y);
                const auto b = drawn.getPixelAt (x, y);
                sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                       + std::abs (a.getBlue() - b.getBlue());
            }
        return sum;
    }

    // An embedded picture drawn over the background at the given size, as the switch draws it.
    static juce::Image switchPictureOver (const juce::Image& backdrop, juce::Rectangle<int> area, const char* data,
                                          int size)
    {
        // The clipped area is copied so drawing over it leaves the backdrop untouched; the picture
        // is then stretched to the area with high-quality resampling.
        auto drawn = backdrop.getClippedImage (area).createCopy();
        juce::Graphics g (drawn);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (juce::ImageCache::getFromMemory (data, size), drawn.getBounds().toFloat(),
                     juce::RectanglePlacement::stretchToFit);
        return drawn;
    }
};
} // namespace

TEST_F (MainPanelFixture, ChildrenAreStackedAndPlacedByTheLayoutTable)
{
    ASSERT_EQ (panel.getNumChildComponents(), numChildren);

    for (int i = 0; i < numChildren; ++i)
    {
        EXPECT_EQ (child (static_cast<Child> (i)).getBounds(), pixelBounds[i]) << "child " << i;
        EXPECT_TRUE (child (static_cast<Child> (i)).isVisible()) << "child " << i;
    }

    // The meters lie under the background; the controls above it.
    EXPECT_NE (dynamic_cast<LevelMeterViewer*> (&child (inputMeter)), nullptr);
    EXPECT_NE (dynamic_cast<LevelMeterViewer*> (&child (outputMeter)), nullptr);
    auto* backdrop = dynamic_cast<ExtendedImageComponent*> (&child (background));
    ASSERT_NE (backdrop, nullptr);
    // At one screen pixel to the face's pixel, the picture is prepared at the panel's size.
    EXPECT_EQ (backdrop->getImage().getBounds(), panel.getLocalBounds());
    EXPECT_EQ (backdrop->getImagePlacement(), juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit));
    EXPECT_NE (dynamic_cast<InfoButton*> (&child (infoButton)), nullptr);
    for (const auto& knob : knobs)
        EXPECT_NE (dynamic_cast<StripImageRotary*> (&child (knob.index)), nullptr) << knob.parameter.getParamID();
    EXPECT_NE (dynamic_cast<ImageSwitch*> (&child (analogSwitch)), nullptr);
}

TEST_F (MainPanelFixture, PaintsTheWindowBackgroundWhereThePictureIsClear)
{
    // The background picture's rounded corners are see-through.
    const auto picture = uitest::render (panel);
    // These are the panel's first and last pixels, both inside the picture's rounded corners.
    EXPECT_EQ (picture.getPixelAt (0, 0), juce::Colour (0xff000000));
    EXPECT_EQ (picture.getPixelAt (307, 583), juce::Colour (0xff000000));
}

TEST_F (MainPanelFixture, InfoButtonCallsTheCallbackHandedToThePanel)
{
    auto* button = dynamic_cast<juce::Button*> (child (infoButton).getChildComponent (0));
    ASSERT_NE (button, nullptr);
    // The click is posted rather than run at once, so the test pumps until the counter reaches 1
    // and expects that to happen.
    button->triggerClick();
    EXPECT_TRUE (uitest::pumpMessagesUntil ([this] { return infoClicks == 1; }));
}

// Each knob is bound to its own parameter: moving that parameter turns the knob, and only that
// knob changes on screen.
TEST_F (MainPanelFixture, EachKnobFollowsItsParameter)
{
    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.parameter.getParamID());
        auto* parameter = state.parameters.getParameter (knob.parameter.getParamID());
        auto& slider = sliderOf (child (knob.index));

        const auto before = uitest::render (panel);
        // Moving to the far end from the current value guarantees a change: a value below 0.5 goes
        // to 1, anything else goes to 0.
        const float target = parameter->getValue() < 0.5f ? 1.0f : 0.0f;
        setParameter (knob.parameter, target);
        const auto after = uitest::render (panel);

        // convertFrom0to1 maps the normalised target onto the parameter's real range, which is
        // what the slider must hold.
        EXPECT_FLOAT_EQ (static_cast<float> (slider.getValue()), parameter->convertFrom0to1 (target));
        // More than 100 differing pixels in the knob's own box shows that it redrew; zero in every
        // other knob box and in the switch box shows that nothing else moved.
        EXPECT_GT (uitest::differingPixels (before, after, pixelBounds[knob.index]), 100);

        for (const auto& other : knobs)
        {
            if (other.index != knob.index)
            {
                EXPECT_EQ (uitest::differingPixels (before, after, pixelBounds[other.index]), 0) << other.parameter.getParamID();
            }
        }
        EXPECT_EQ (uitest::differingPixels (before, after, pixelBounds[analogSwitch]), 0);

        // Restoring the default lets every iteration start from the same panel, so each
        // before-render is comparable.
        setParameter (knob.parameter, parameter->getDefaultValue());
    }
}

TEST_F (MainPanelFixture, SwitchPictureFollowsAnalogEnabled)
{
    const auto area = pixelBounds[analogSwitch];

    // The backdrop for the switch: the panel drawn without it.
    child (analogSwitch).setVisible (false);
    const auto backdrop = uitest::render (panel);
    child (analogSwitch).setVisible (true);

    const auto onPicture = switchPictureOver (backdrop, area, BinaryData::analogSwitchOnImage,
                                              BinaryData::analogSwitchOnImageSize);
    const auto offPicture = switchPictureOver (backdrop, area, BinaryData::analogSwitchOffImage,
                                               BinaryData::analogSwitchOffImageSize);

    // On, off, then on again checks that the switch follows in both directions, not just once from
    // its starting state.
    for (float value : { 1.0f, 0.0f, 1.0f })
    {
        setParameter (ParameterIds::analogEnabled, value);
        const auto shown = uitest::render (panel);
        const auto toOn = distance (shown, area, onPicture);
        const auto toOff = distance (shown, area, offPicture);

        if (value > 0.5f)
        {
            // Requiring the shown area to be four times closer to one picture than to the other
            // allows for resampling differences while still telling the states apart.
            EXPECT_LT (toOn * 4, toOff) << "on";
        }
        else
        {
            EXPECT_LT (toOff * 4, toOn) << "off";
        }
    }
}
