#include "ui/components/ValuePopup.h"

#include "plugin/Processor.h"
#include "support/StderrCapture.h"
#include "ui/Editor.h"
#include "ui/UiTestSupport.h"
#include "ui/components/StripImageRotary.h"
#include "ui/styles/StylesStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// The value popup as the user meets it: in the real editor, while a knob is turned by mouse,
// wheel or keyboard, rendered to a picture.

namespace
{
// The knobs in the main panel's stacking order, each with its parameter's range.
struct Knob
{
    int panelIndex;
    const char* parameterId;
    double minimum, maximum;
    int decimals; // the parameter's step is one unit of the last decimal
    const char* unit;

    double step() const { return decimals == 0 ? 1.0 : 0.1; }
};

const Knob knobs[] = {
    { 4, "bell2kHzGain", -6.0, 6.0, 1, "dB" },  { 5, "hiShelfGain", -6.0, 6.0, 1, "dB" },
    { 6, "lowShelfGain", -6.0, 6.0, 1, "dB" },  { 7, "bell500HzGain", -6.0, 6.0, 1, "dB" },
    { 8, "colorAmount", 0.0, 100.0, 0, "%" },   { 9, "outputGain", -10.0, 10.0, 1, "dB" },
    { 10, "tiltGain", -6.0, 6.0, 1, "dB" },
};

// The toolkit's rotary drag: horizontal plus upward movement, 250 pixels for the whole range.
constexpr double pixelsForFullRange = 250.0;

struct ValuePopupFixture : ::testing::Test
{
    StderrCapture quiet; // the processor's diagnostic lines
    Processor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor, processor.getAppState());
    const StylesStore styles;

    ~ValuePopupFixture() override
    {
        editor.reset();
        uitest::pumpPendingMessages();
    }

    juce::Component& panel() { return *editor->getChildComponent (0); }

    juce::Component& knobAt (int panelIndex) { return *panel().getChildComponent (panelIndex); }

    juce::Slider& sliderOf (const Knob& knob)
    {
        auto* slider = dynamic_cast<juce::Slider*> (knobAt (knob.panelIndex).getChildComponent (0));
        if (slider == nullptr)
            throw std::runtime_error ("the knob has no slider");
        return *slider;
    }

    juce::RangedAudioParameter& parameter (const Knob& knob)
    {
        return *processor.getAppState().parameters.getParameter (knob.parameterId);
    }

    // Every popup in the panel (there should be at most one).
    std::vector<ValuePopup*> popups()
    {
        std::vector<ValuePopup*> found;
        for (auto* child : panel().getChildren())
            if (auto* popup = dynamic_cast<ValuePopup*> (child))
                found.push_back (popup);
        return found;
    }

    // The one shown popup, or nullptr.
    ValuePopup* shownPopup()
    {
        const auto found = popups();
        return found.size() == 1 && found.front()->isVisible() ? found.front() : nullptr;
    }

    // The text a value of the knob should show, formatted here from the number itself.
    static juce::String textFor (const Knob& knob, double value)
    {
        char number[32];
        std::snprintf (number, sizeof (number), "%.*f", knob.decimals, value);
        return juce::String (number) + " " + knob.unit;
    }

    // What the parameter itself prints for its current value, with its unit.
    juce::String parameterText (const Knob& knob)
    {
        auto& p = parameter (knob);
        return p.getCurrentValueAsText() + " " + p.getLabel();
    }

    // The popup drawn on its own: the style's fill, outline and text colours and the text.
    juce::Image expectedPicture (const ValuePopup& popup, const juce::String& text) const
    {
        juce::Image picture (juce::Image::ARGB, popup.getWidth(), popup.getHeight(), true);
        juce::Graphics g (picture);
        g.fillAll (styles.getColour (StylesStore::defaultFill));
        g.setColour (styles.getColour (StylesStore::outline));
        g.drawRect (0, 0, popup.getWidth(), popup.getHeight(), 1);
        g.setColour (styles.getColour (StylesStore::defaultText));
        g.setFont (popup.getFont());
        g.drawText (text, 0, 0, popup.getWidth(), popup.getHeight(), juce::Justification::centred, false);
        return picture;
    }

    bool waitUntilPopupIsGone()
    {
        return uitest::pumpMessagesUntil ([this] { return popups().empty(); });
    }
};
} // namespace

// Dragging a knob: from the moment the button goes down the popup shows the value, follows the
// drag, sits beside the knob and is the only thing on the face that changed; after the button
// comes up it stays a moment, then goes, and the face looks exactly like a freshly opened one.
TEST_F (ValuePopupFixture, FollowsADragAndLeavesTheFaceAsItWas)
{
    const auto& knob = knobs[0]; // bell2kHzGain, from its default 0 dB
    auto& slider = sliderOf (knob);
    const auto knobBounds = knobAt (knob.panelIndex).getBounds();
    const juce::Point<float> start (40.0f, 40.0f);

    ASSERT_TRUE (popups().empty());
    const auto numChildrenAtRest = panel().getNumChildComponents();

    slider.mouseDown (uitest::mouseEventAt (slider, start));
    auto* popup = shownPopup();
    ASSERT_NE (popup, nullptr) << "no popup once the button is down";
    EXPECT_EQ (popup->getTitle(), textFor (knob, 0.0));
    EXPECT_EQ (panel().getChildren().getLast(), popup) << "the popup is not in front";

    // Up and right, then back down past the start: each step's value from the drag's length.
    const struct
    {
        float dx, dy;
    } moves[] = { { 0.0f, -50.0f }, { 20.0f, -60.0f }, { 0.0f, 60.0f } };

    juce::Image whileDragging;
    juce::String lastText;

    for (const auto& move : moves)
    {
        slider.mouseDrag (uitest::mouseEventAt (slider, start + juce::Point<float> (move.dx, move.dy)));
        const double pixels = move.dx - move.dy;
        const double expected = (knob.maximum - knob.minimum) * pixels / pixelsForFullRange;
        lastText = textFor (knob, expected);

        SCOPED_TRACE (lastText);
        ASSERT_EQ (shownPopup(), popup);
        EXPECT_EQ (popup->getTitle(), lastText);
        EXPECT_EQ (popup->getTitle(), parameterText (knob));
        whileDragging = uitest::render (*editor);
    }

    // Beside the knob: clear of it, level with its centre, inside the panel.
    const auto popupBounds = popup->getBounds();
    EXPECT_FALSE (popupBounds.intersects (knobBounds)) << popupBounds.toString() << " on " << knobBounds.toString();
    EXPECT_LE (std::abs (popupBounds.getCentreY() - knobBounds.getCentreY()), 1);
    EXPECT_TRUE (panel().getLocalBounds().contains (popupBounds));

    slider.mouseUp (uitest::mouseEventAt (slider, start, juce::ModifierKeys()));
    EXPECT_EQ (shownPopup(), popup) << "the popup went at once instead of shortly after";

    ASSERT_TRUE (waitUntilPopupIsGone());
    EXPECT_EQ (panel().getNumChildComponents(), numChildrenAtRest);
    const auto afterwards = uitest::render (*editor);

    // While dragging, only the popup's area differed from the face at the same value, and that
    // area showed the popup with the value's text.
    const auto editorArea = editor->getLocalBounds();
    const auto areaOutside = [&]
    {
        int differing = 0;
        for (int y = 0; y < editorArea.getHeight(); ++y)
            for (int x = 0; x < editorArea.getWidth(); ++x)
                if (! popupBounds.contains (x, y))
                    differing += whileDragging.getPixelAt (x, y) != afterwards.getPixelAt (x, y) ? 1 : 0;
        return differing;
    }();
    EXPECT_EQ (areaOutside, 0);

    const auto popupPicture = whileDragging.getClippedImage (popupBounds);
    const auto expected = expectedPicture (*popup, lastText);
    EXPECT_EQ (uitest::differingPixels (popupPicture, expected, expected.getBounds()), 0);
    EXPECT_GT (uitest::differingPixels (popupPicture, expectedPicture (*popup, textFor (knob, 0.0)), expected.getBounds()), 0)
        << "the picture does not tell the texts apart";

    // The face afterwards is the face a new editor shows for the same settings.
    editor = std::make_unique<Editor> (processor, processor.getAppState());
    EXPECT_EQ (uitest::differingPixels (afterwards, uitest::render (*editor), editorArea), 0);
}

// Wheel and arrow keys change the value without a drag; each change shows the popup with the
// parameter's new text, beside its own knob, for every knob on the face.
TEST_F (ValuePopupFixture, WheelAndArrowKeysShowTheNewValueBesideEveryKnob)
{
    const struct
    {
        const char* name;
        std::function<void (juce::Slider&)> apply;
        std::function<double (const Knob&)> change; // by the toolkit's rules for the gesture
    } gestures[] = {
        { "wheel",
          [] (juce::Slider& s)
          {
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = 0.4f;
              s.mouseWheelMove (uitest::mouseEventAt (s, { 10.0f, 10.0f }, juce::ModifierKeys()), wheel);
          },
          [] (const Knob& k) { return 0.4 * 0.15 * (k.maximum - k.minimum); } }, // 0.15 of the range per unit
        { "up arrow", [] (juce::Slider& s) { EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::upKey))); },
          [] (const Knob& k) { return k.step(); } }, // one step of the parameter
    };

    for (const auto& gesture : gestures)
        for (const auto& knob : knobs)
        {
            SCOPED_TRACE (juce::String (gesture.name) + " on " + knob.parameterId);
            auto& p = parameter (knob);
            const double defaultValue = p.convertFrom0to1 (p.getDefaultValue());
            ASSERT_EQ (p.getValue(), p.getDefaultValue());

            gesture.apply (sliderOf (knob));

            auto* popup = shownPopup();
            ASSERT_NE (popup, nullptr);
            EXPECT_EQ (popup->getTitle(), textFor (knob, defaultValue + gesture.change (knob)));
            EXPECT_EQ (popup->getTitle(), parameterText (knob));

            const auto knobBounds = knobAt (knob.panelIndex).getBounds();
            EXPECT_FALSE (popup->getBounds().intersects (knobBounds));
            EXPECT_LE (std::abs (popup->getBounds().getCentreY() - knobBounds.getCentreY()), 1);
            EXPECT_TRUE (panel().getLocalBounds().contains (popup->getBounds()));

            ASSERT_TRUE (waitUntilPopupIsGone());
            p.setValueNotifyingHost (p.getDefaultValue());
            uitest::pumpPendingMessages();
        }
}

// Host automation moves the knobs but shows no popup: it is not the user turning them.
TEST_F (ValuePopupFixture, HostAutomationShowsNoPopup)
{
    for (const auto& knob : knobs)
        parameter (knob).setValueNotifyingHost (0.8f);
    uitest::pumpPendingMessages();

    EXPECT_NEAR (sliderOf (knobs[0]).getValue(), 3.6, 1.0e-5); // the knobs did follow
    EXPECT_TRUE (popups().empty());
}

// A knob that goes while its popup lingers after a click takes the popup out of the parent.
TEST_F (ValuePopupFixture, AKnobTakesItsPopupAlongWhenItGoes)
{
    juce::Component parent;
    parent.setSize (300, 200);
    auto knob = std::make_unique<StripImageRotary> (processor.getAppState(), styles, "colorAmount", juce::Image(),
                                                    100, false);
    knob->setBounds (10, 10, 80, 80);
    parent.addAndMakeVisible (*knob);

    auto* slider = dynamic_cast<juce::Slider*> (knob->getChildComponent (0));
    ASSERT_NE (slider, nullptr);
    slider->mouseDown (uitest::mouseEventAt (*slider, { 40.0f, 40.0f }));
    slider->mouseUp (uitest::mouseEventAt (*slider, { 40.0f, 40.0f }, juce::ModifierKeys()));
    ASSERT_EQ (parent.getNumChildComponents(), 2);
    EXPECT_NE (dynamic_cast<ValuePopup*> (parent.getChildComponent (1)), nullptr);

    knob.reset();
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}
