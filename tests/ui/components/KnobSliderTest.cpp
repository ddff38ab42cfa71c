#include "ui/components/KnobSlider.h"

#include "plugin/AppState.h"
#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"
#include "support/StderrCapture.h"
#include "ui/Editor.h"
#include "ui/GestureRecorder.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowTestSupport.h"
#include "ui/components/StripImageRotary.h"
#include "ui/panels/EditorLayout.h"
#include "ui/styles/StylesStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <cstring>
#include <string>

// The knob's slider under the mouse: Shift for fine adjustment, and the resets, with the
// change gestures a host hears from them.

namespace
{
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys shiftDrag { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys shiftKey { juce::ModifierKeys::shiftModifier };

struct KnobSliderFixture : ::testing::Test
{
    uitest::TestProcessor processor;
    AppState state { processor };
    StylesStore styles;
    uitest::GestureRecorder gestures { processor };

    std::unique_ptr<StripImageRotary> makeKnob (const juce::ParameterID& id)
    {
        auto knob = std::make_unique<StripImageRotary> (state, styles, id.getParamID(), juce::Image(), 100, false);
        knob->setBounds (0, 0, 80, 80);
        return knob;
    }

    static KnobSlider& sliderOf (StripImageRotary& knob)
    {
        auto* slider = dynamic_cast<KnobSlider*> (knob.getChildComponent (0));
        if (slider == nullptr)
            throw std::runtime_error ("the knob has no KnobSlider");
        return *slider;
    }

    float valueOf (const juce::ParameterID& id) const
    {
        return state.parameters.getRawParameterValue (id.getParamID())->load();
    }

    int indexOf (const juce::ParameterID& id) { return state.parameters.getParameter (id.getParamID())->getParameterIndex(); }
};

// One drag, held down from start to end, through points given as the total movement
// (horizontal plus upward, in pixels) and whether Shift is held at that point.
struct DragStep
{
    float movement;
    bool shift;
    float expected; // the parameter's value after this step
};

struct ParameterKind
{
    const char* name;
    const juce::ParameterID& id;
    float tenthOfTheRange;
};

void PrintTo (const ParameterKind& kind, std::ostream* os) { *os << kind.name; }

struct FineDrag : KnobSliderFixture, ::testing::WithParamInterface<ParameterKind>
{
};
} // namespace

// 250 pixels with Shift held move a tenth of the range (a plain drag needs 250 for all of it),
// for each kind of parameter; the movement is split between right and up.
TEST_P (FineDrag, TwoHundredFiftyPixelsWithShiftMoveATenthOfTheRange)
{
    const auto& kind = GetParam();
    auto knob = makeKnob (kind.id);
    auto& slider = sliderOf (*knob);
    const float start = valueOf (kind.id);
    const juce::Point<float> down (40.0f, 40.0f);

    slider.mouseDown (uitest::mouseEventAt (slider, down, shiftDrag));
    slider.mouseDrag (uitest::mouseEventAt (slider, down + juce::Point<float> (100.0f, -150.0f), shiftDrag));
    slider.mouseUp (uitest::mouseEventAt (slider, down + juce::Point<float> (100.0f, -150.0f), shiftKey));

    EXPECT_NEAR (valueOf (kind.id) - start, kind.tenthOfTheRange, 1.0e-4f);
    EXPECT_EQ (gestures.eventsFor (indexOf (kind.id)), "begin set end");
}

INSTANTIATE_TEST_SUITE_P (ParameterKinds, FineDrag,
                          ::testing::Values (ParameterKind { "gain", ParameterIds::bell500HzGain, 1.2f },
                                             ParameterKind { "colour", ParameterIds::colorAmount, 10.0f },
                                             ParameterKind { "outputGain", ParameterIds::outputGain, 2.0f }),
                          [] (const auto& info) { return std::string (info.param.name); });

// Shift pressed and released in the middle of a drag: each part of the drag moves at its own
// rate from where the last one left the value; the value never jumps at a change of Shift.
TEST_F (KnobSliderFixture, ShiftPressedOrReleasedDuringADragCarriesOnWithoutAJump)
{
    auto knob = makeKnob (ParameterIds::colorAmount); // 0 to 100 %, 0.4 % per plain pixel
    auto& slider = sliderOf (*knob);
    const juce::Point<float> down (40.0f, 70.0f);

    const DragStep steps[] = {
        { 50.0f, false, 20.0f },  // plain: 50 px = 20 %
        { 50.0f, true, 20.0f },   // Shift goes down without movement: no jump
        { 175.0f, true, 25.0f },  // 125 px fine = 5 %
        { 175.0f, false, 25.0f }, // Shift comes up: no jump
        { 200.0f, false, 35.0f }, // 25 px plain = 10 %
        { 250.0f, true, 37.0f },  // Shift went down during this movement: 50 px fine = 2 %
    };

    slider.mouseDown (uitest::mouseEventAt (slider, down));
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.movement);
        // All of it upwards, then the rest to the right once the top is near.
        const float up = std::min (step.movement, 60.0f);
        const auto at = down + juce::Point<float> (step.movement - up, -up);
        slider.mouseDrag (uitest::mouseEventAt (slider, at, step.shift ? shiftDrag : leftButton));
        EXPECT_NEAR (valueOf (ParameterIds::colorAmount), step.expected, 1.0e-4f);
    }
    slider.mouseUp (uitest::mouseEventAt (slider, down, juce::ModifierKeys()));

    const std::string everyStepChanges = "begin set set set set end";
    EXPECT_EQ (gestures.eventsFor (indexOf (ParameterIds::colorAmount)), everyStepChanges);
}

// A plain drag is the toolkit's: 250 pixels for the whole range, held at the ends.
TEST_F (KnobSliderFixture, APlainDragSweepsTheRangeIn250PixelsAndHoldsAtTheEnds)
{
    auto knob = makeKnob (ParameterIds::outputGain); // -10 to 10 dB
    auto& slider = sliderOf (*knob);
    const juce::Point<float> down (40.0f, 40.0f);

    const struct
    {
        float dx, dy, expected;
    } moves[] = { { 25.0f, 0.0f, 2.0f }, { 0.0f, -125.0f, 10.0f }, { 200.0f, -100.0f, 10.0f },
                  { 0.0f, 100.0f, -8.0f }, { -100.0f, 100.0f, -10.0f } };

    slider.mouseDown (uitest::mouseEventAt (slider, down));
    for (const auto& m : moves)
    {
        slider.mouseDrag (uitest::mouseEventAt (slider, down + juce::Point<float> (m.dx, m.dy)));
        EXPECT_NEAR (valueOf (ParameterIds::outputGain), m.expected, 1.0e-4f) << m.dx << ", " << m.dy;
    }
    slider.mouseUp (uitest::mouseEventAt (slider, down, juce::ModifierKeys()));
}

// A wheel step with Shift held is a tenth of the step without it.
TEST_F (KnobSliderFixture, AWheelStepWithShiftIsATenthOfAStep)
{
    auto knob = makeKnob (ParameterIds::outputGain); // 20 dB: a whole wheel unit is 0.15 of it
    auto& slider = sliderOf (*knob);

    const struct
    {
        juce::ModifierKeys keys;
        float deltaY, expected;
    } steps[] = { { {}, 1.0f, 3.0f }, { shiftKey, 1.0f, 3.3f }, { shiftKey, -1.0f, 3.0f }, { {}, -1.0f, 0.0f } };

    // Each turn is its own event: the toolkit drops one that repeats the last one's time.
    auto time = juce::Time::getCurrentTime();
    for (const auto& step : steps)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = step.deltaY;
        time += juce::RelativeTime::milliseconds (10);
        const juce::Point<float> at (10.0f, 10.0f);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, step.keys,
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &slider, &slider, time, at, time, 0, false);
        slider.mouseWheelMove (e, wheel);
        EXPECT_NEAR (valueOf (ParameterIds::outputGain), step.expected, 1.0e-4f) << step.deltaY;
    }

    EXPECT_EQ (gestures.eventsFor (indexOf (ParameterIds::outputGain)),
               "begin set end begin set end begin set end begin set end");
}

// A wheel notch as X11 reports it (0.2 of a unit) moves a gain by 0.36 dB, shown as 0.4 dB
// (its step is 0.1 dB). With Shift a notch is 0.036 dB, less than a step: the notches add up,
// so ten of them go exactly as far as one without Shift, a step at a time, and ten back return.
TEST_F (KnobSliderFixture, ShiftWheelNotchesSmallerThanAStepAddUp)
{
    auto knob = makeKnob (ParameterIds::lowShelfGain);
    auto& slider = sliderOf (*knob);
    auto time = juce::Time::getCurrentTime();

    const auto turn = [&] (float deltaY, juce::ModifierKeys keys)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = deltaY;
        time += juce::RelativeTime::milliseconds (10);
        const juce::Point<float> at (10.0f, 10.0f);
        slider.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, keys,
                                                 juce::MouseInputSource::defaultPressure,
                                                 juce::MouseInputSource::defaultOrientation,
                                                 juce::MouseInputSource::defaultRotation,
                                                 juce::MouseInputSource::defaultTiltX,
                                                 juce::MouseInputSource::defaultTiltY, &slider, &slider, time, at,
                                                 time, 0, false),
                               wheel);
        return valueOf (ParameterIds::lowShelfGain);
    };

    EXPECT_NEAR (turn (0.2f, {}), 0.4f, 1.0e-4f);
    EXPECT_NEAR (turn (-0.2f, {}), 0.0f, 1.0e-4f);
    gestures.clear();

    // 0.036 dB a notch: the shown value steps when the sum passes the next half step.
    const float afterEachNotch[] = { 0.0f, 0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3f, 0.4f };
    for (float expected : afterEachNotch)
        EXPECT_NEAR (turn (0.2f, shiftKey), expected, 1.0e-4f);

    EXPECT_EQ (gestures.eventsFor (indexOf (ParameterIds::lowShelfGain)),
               "begin set end begin set end begin set end begin set end");

    const float afterEachNotchBack[] = { 0.3f, 0.3f, 0.3f, 0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 0.0f, 0.0f };
    for (float expected : afterEachNotchBack)
        EXPECT_NEAR (turn (-0.2f, shiftKey), expected, 1.0e-4f);
}

namespace
{
// The real editor in a window of its own, used through the mouse as a user would.
struct EditorMouseFixture : ::testing::Test
{
    StderrCapture quiet; // the processor's diagnostic lines
    Processor processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<uitest::GestureRecorder> gestures;

    void SetUp() override
    {
        ASSERT_TRUE (uitest::tolerateMissingWindowManagerAtoms()) << "these tests need an X display";
        editor = std::make_unique<Editor> (processor, processor.getAppState());
        ASSERT_TRUE (uitest::showOnDesktop (*editor, 40, 40));
        gestures = std::make_unique<uitest::GestureRecorder> (processor);
    }

    void TearDown() override
    {
        gestures.reset();
        editor.reset();
        uitest::pumpPendingMessages();
    }

    juce::RangedAudioParameter& parameter (const juce::ParameterID& id)
    {
        return *processor.getAppState().parameters.getParameter (id.getParamID());
    }

    // The middle of the knob for this parameter, in the editor's window.
    juce::Point<float> knobCentre (const juce::ParameterID& id)
    {
        auto& panel = *editor->getChildComponent (0);
        for (size_t i = 0; i < EditorLayout::knobs.size(); ++i)
            if (EditorLayout::knobs[i].parameter.getParamID() == id.getParamID())
                return editor->getLocalPoint (&panel, panel.getChildComponent (4 + static_cast<int> (i))->getBounds().getCentre()).toFloat();
        throw std::runtime_error ("no such knob");
    }
};
} // namespace

// A double-click, or a click with Alt held, on a knob in the editor returns its parameter to
// the default, and the host hears one gesture for it: the first click of the double-click is
// a click like any other (a gesture without a change), the second press is the reset.
TEST_F (EditorMouseFixture, DoubleClickAndAltClickResetAsOneGesture)
{
    const struct
    {
        const char* name;
        const juce::ParameterID& id;
        bool doubleClick;
        const char* heard;
    } cases[] = {
        { "double-click", ParameterIds::bell2kHzGain, true, "begin end begin set end" },
        { "Alt-click", ParameterIds::tiltGain, false, "begin set end" },
        { "double-click", ParameterIds::outputGain, true, "begin end begin set end" },
        { "Alt-click", ParameterIds::colorAmount, false, "begin set end" },
    };

    uitest::WindowMouse mouse { *editor->getPeer() };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + " on " + c.id.getParamID().toStdString());
        auto& p = parameter (c.id);
        p.setValueNotifyingHost (0.85f);
        uitest::pumpPendingMessages();
        ASSERT_NE (p.getValue(), p.getDefaultValue());
        gestures->clear();

        const auto centre = knobCentre (c.id);
        if (c.doubleClick)
        {
            mouse.click (centre);
            mouse.click (centre, {}, 60);
        }
        else
        {
            mouse.click (centre, juce::ModifierKeys (juce::ModifierKeys::altModifier));
        }
        uitest::pumpPendingMessages();

        EXPECT_EQ (p.getValue(), p.getDefaultValue());
        EXPECT_EQ (gestures->eventsFor (p.getParameterIndex()), c.heard);
        const auto words = static_cast<size_t> (std::count (c.heard, c.heard + std::strlen (c.heard), ' ') + 1);
        EXPECT_EQ (gestures->size(), words) << "other parameters were touched";
    }
}

// Jitter of the mouse while the second press of a double-click is down moves nothing: the
// value stays at the default.
TEST_F (EditorMouseFixture, MovementDuringTheResettingPressLeavesTheDefault)
{
    auto& p = parameter (ParameterIds::hiShelfGain);
    p.setValueNotifyingHost (0.2f);
    uitest::pumpPendingMessages();
    gestures->clear();

    uitest::WindowMouse mouse { *editor->getPeer() };
    const auto centre = knobCentre (ParameterIds::hiShelfGain);
    mouse.click (centre);
    mouse.send (centre, {}, {}, 60);
    mouse.send (centre, leftButton, {}, 20);
    mouse.send (centre + juce::Point<float> (3.0f, -4.0f), leftButton, {}, 20);
    mouse.send (centre + juce::Point<float> (3.0f, -4.0f), {}, {}, 20);
    uitest::pumpPendingMessages();

    EXPECT_EQ (p.getValue(), p.getDefaultValue());
    EXPECT_EQ (gestures->eventsFor (p.getParameterIndex()), "begin end begin set end");
}
