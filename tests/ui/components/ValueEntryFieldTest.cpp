#include "ui/components/ValueEntryField.h"

#include "plugin/AppState.h"
#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"
#include "support/StderrCapture.h"
#include "ui/Editor.h"
#include "ui/GestureRecorder.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowTestSupport.h"
#include "ui/components/StripImageRotary.h"
#include "ui/styles/StylesStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

// Typing a knob's value: the field that "Enter value…" opens beside the knob, used through its
// keys as a user types.

namespace
{
// A refused text shows in the refusal colour, its frame too.
bool showsRefusal (const juce::Component& field)
{
    const juce::Colour refusal { 0xffff5a4a };
    return field.findColour (juce::TextEditor::outlineColourId) == refusal
           && field.findColour (juce::TextEditor::textColourId) == refusal;
}

struct TypedCase
{
    const char* kind;
    const juce::ParameterID& id;
    const char* typed; // UTF-8
    std::optional<float> expected; // nothing: refused
};

void PrintTo (const TypedCase& c, std::ostream* os)
{
    *os << c.kind << " \"" << c.typed << "\" -> ";
    if (c.expected)
        *os << *c.expected;
    else
        *os << "refused";
}

constexpr auto refused = std::nullopt;
#define MINUS "\xe2\x88\x92" // U+2212, the typographic minus

// Each parameter starts away from every value in its rows, so that an applied row always
// changes it: gains at +4 dB, the colour at 40 %, the output gain at +5 dB.
const TypedCase typedCases[] = {
    // Gain in dB, -6 to +6.
    { "gain", ParameterIds::bell2kHzGain, "-3.5", -3.5f },
    { "gain", ParameterIds::bell2kHzGain, MINUS "3.5", -3.5f },
    { "gain", ParameterIds::bell2kHzGain, "+2", 2.0f },
    { "gain", ParameterIds::bell2kHzGain, "2 dB", 2.0f },
    { "gain", ParameterIds::bell2kHzGain, "2dB", 2.0f },
    { "gain", ParameterIds::bell2kHzGain, " 2 ", 2.0f },
    { "gain", ParameterIds::bell2kHzGain, "-1.5 db", -1.5f },
    { "gain", ParameterIds::bell2kHzGain, "0", 0.0f },
    { "gain", ParameterIds::bell2kHzGain, "12", 6.0f },
    { "gain", ParameterIds::bell2kHzGain, MINUS "7.25 dB", -6.0f },
    { "gain", ParameterIds::bell2kHzGain, "", refused },
    { "gain", ParameterIds::bell2kHzGain, "dB", refused },
    { "gain", ParameterIds::bell2kHzGain, "nan", refused },
    { "gain", ParameterIds::bell2kHzGain, "inf", refused },
    { "gain", ParameterIds::bell2kHzGain, "-inf dB", refused },
    { "gain", ParameterIds::bell2kHzGain, "0x2", refused },
    { "gain", ParameterIds::bell2kHzGain, "2 dBx", refused },
    { "gain", ParameterIds::bell2kHzGain, "2 dB dB", refused },
    { "gain", ParameterIds::bell2kHzGain, "2 %", refused },
    { "gain", ParameterIds::bell2kHzGain, "2,5", 2.5f },
    { "gain", ParameterIds::bell2kHzGain, "-3,5 dB", -3.5f },
    { "gain", ParameterIds::bell2kHzGain, "1,2,5", refused },
    { "gain", ParameterIds::bell2kHzGain, "1.2,5", refused },
    { "gain", ParameterIds::bell2kHzGain, ",", refused },
    { "gain", ParameterIds::bell2kHzGain, "- 3", refused },
    { "gain", ParameterIds::bell2kHzGain, "two", refused },
    // Colour in %, 0 to 100.
    { "colour", ParameterIds::colorAmount, "65", 65.0f },
    { "colour", ParameterIds::colorAmount, "65 %", 65.0f },
    { "colour", ParameterIds::colorAmount, "65%", 65.0f },
    { "colour", ParameterIds::colorAmount, " 65 ", 65.0f },
    { "colour", ParameterIds::colorAmount, "+2", 2.0f },
    { "colour", ParameterIds::colorAmount, "150", 100.0f },
    { "colour", ParameterIds::colorAmount, MINUS "5", 0.0f },
    { "colour", ParameterIds::colorAmount, "65 dB", refused },
    { "colour", ParameterIds::colorAmount, "65 percent", refused },
    { "colour", ParameterIds::colorAmount, "%", refused },
    { "colour", ParameterIds::colorAmount, "NaN %", refused },
    // Output gain in dB, -10 to +10.
    { "outputGain", ParameterIds::outputGain, "-10", -10.0f },
    { "outputGain", ParameterIds::outputGain, MINUS "10 dB", -10.0f },
    { "outputGain", ParameterIds::outputGain, "-3.5", -3.5f },
    { "outputGain", ParameterIds::outputGain, "+2", 2.0f },
    { "outputGain", ParameterIds::outputGain, "2dB", 2.0f },
    { "outputGain", ParameterIds::outputGain, "11", 10.0f },
    { "outputGain", ParameterIds::outputGain, "-20 dB", -10.0f },
    { "outputGain", ParameterIds::outputGain, "Infinity", refused },
    { "outputGain", ParameterIds::outputGain, "1e999", refused },
    { "outputGain", ParameterIds::outputGain, "10 %", refused },
};

float startValue (const juce::ParameterID& id)
{
    if (id.getParamID() == ParameterIds::colorAmount.getParamID())
        return 40.0f;
    return id.getParamID() == ParameterIds::outputGain.getParamID() ? 5.0f : 4.0f;
}

struct FieldFixture : ::testing::Test
{
    uitest::TestProcessor processor;
    AppState state { processor };
    StylesStore styles;
    juce::Component parent;
    uitest::GestureRecorder gestures { processor };

    FieldFixture() { parent.setSize (300, 200); }

    std::unique_ptr<StripImageRotary> makeKnob (const juce::ParameterID& id)
    {
        auto knob = std::make_unique<StripImageRotary> (state, styles, id.getParamID(), juce::Image(), 100, false);
        knob->setBounds (10, 60, 80, 80);
        parent.addAndMakeVisible (*knob);
        return knob;
    }

    juce::RangedAudioParameter& parameter (const juce::ParameterID& id) { return *state.parameters.getParameter (id.getParamID()); }
    float valueOf (const juce::ParameterID& id) { return state.parameters.getRawParameterValue (id.getParamID())->load(); }

    void setValue (const juce::ParameterID& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
        uitest::pumpPendingMessages();
        gestures.clear();
    }

    // The open field in the parent, or nullptr.
    ValueEntryField* field()
    {
        for (auto* child : parent.getChildren())
            if (auto* f = dynamic_cast<ValueEntryField*> (child); f != nullptr && f->isVisible())
                return f;
        return nullptr;
    }

    // Types the text key by key, as the keyboard would.
    static void type (ValueEntryField& f, const juce::String& text)
    {
        for (auto c : text)
            f.keyPressed (juce::KeyPress (static_cast<int> (c), juce::ModifierKeys(), c));
    }

    static void press (ValueEntryField& f, int keyCode)
    {
        EXPECT_TRUE (f.keyPressed (juce::KeyPress (keyCode)));
        uitest::pumpPendingMessages(); // the field reports Return and Escape through a message
    }
};

struct TypedValues : FieldFixture, ::testing::WithParamInterface<TypedCase>
{
};
} // namespace

// Opened on a knob, the field stands beside it holding the value as the parameter prints it,
// all of it selected so that typing replaces it.
TEST_F (FieldFixture, OpensBesideTheKnobWithTheValueSelected)
{
    auto knob = makeKnob (ParameterIds::outputGain);
    setValue (ParameterIds::outputGain, -3.5f);
    ASSERT_EQ (field(), nullptr);
    const auto childrenAtRest = parent.getNumChildComponents();

    knob->openValueEntry();
    auto* f = field();
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->getText(), "-3.5 dB");
    EXPECT_EQ (f->getHighlightedRegion(), juce::Range<int> (0, f->getText().length()));
    EXPECT_FALSE (f->getBounds().intersects (knob->getBounds()));
    EXPECT_LE (std::abs (f->getBounds().getCentreY() - knob->getBounds().getCentreY()), 1);
    EXPECT_EQ (parent.getChildren().getLast(), f) << "the field is not in front";

    type (*f, "2");
    EXPECT_EQ (f->getText(), "2");

    press (*f, juce::KeyPress::escapeKey);
    EXPECT_EQ (field(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), childrenAtRest);
    EXPECT_FLOAT_EQ (valueOf (ParameterIds::outputGain), -3.5f);
    EXPECT_EQ (gestures.size(), 0u);
}

// Each text typed into the field and entered with Return: an understood one sets the clamped
// value as one gesture and closes the field; any other changes nothing, tells the host nothing
// and leaves the field open, showing that it was not understood.
TEST_P (TypedValues, ReturnAppliesWhatIsUnderstoodAndRefusesTheRest)
{
    const auto& c = GetParam();
    auto knob = makeKnob (c.id);
    setValue (c.id, startValue (c.id));

    knob->openValueEntry();
    auto* f = field();
    ASSERT_NE (f, nullptr);
    if (const auto typed = juce::String::fromUTF8 (c.typed); typed.isEmpty())
        f->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); // the selection goes
    else
        type (*f, typed);
    ASSERT_EQ (f->getText(), juce::String::fromUTF8 (c.typed));
    ASSERT_FALSE (showsRefusal (*f));

    press (*f, juce::KeyPress::returnKey);
    const int index = parameter (c.id).getParameterIndex();

    if (c.expected)
    {
        EXPECT_NEAR (valueOf (c.id), *c.expected, 1.0e-5f);
        EXPECT_EQ (field(), nullptr);
        EXPECT_EQ (gestures.eventsFor (index), "begin set end");
    }
    else
    {
        EXPECT_FLOAT_EQ (valueOf (c.id), startValue (c.id));
        ASSERT_EQ (field(), f);
        EXPECT_TRUE (showsRefusal (*f));
        EXPECT_EQ (f->getText(), juce::String::fromUTF8 (c.typed));
        EXPECT_EQ (gestures.size(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, TypedValues, ::testing::ValuesIn (typedCases),
                          [] (const auto& info) { return "row" + std::to_string (info.index); });

// A refused text looks different from the same text before Return, and the mark goes as soon
// as the text is changed; a corrected text is then applied.
TEST_F (FieldFixture, ARefusedTextIsShownAsSuchUntilItIsChanged)
{
    auto knob = makeKnob (ParameterIds::tiltGain);
    knob->openValueEntry();
    auto* f = field();
    ASSERT_NE (f, nullptr);

    type (*f, "3 d");
    const auto before = uitest::render (*f);
    press (*f, juce::KeyPress::returnKey);
    ASSERT_TRUE (showsRefusal (*f));
    const auto refusedPicture = uitest::render (*f);
    EXPECT_GT (uitest::differingPixels (before, refusedPicture, before.getBounds()), 20);

    type (*f, "B");
    uitest::pumpPendingMessages(); // the field hears of its own change through a message
    EXPECT_FALSE (showsRefusal (*f));
    press (*f, juce::KeyPress::returnKey);
    EXPECT_EQ (field(), nullptr);
    EXPECT_FLOAT_EQ (valueOf (ParameterIds::tiltGain), 3.0f);
    EXPECT_EQ (gestures.eventsFor (parameter (ParameterIds::tiltGain).getParameterIndex()), "begin set end");
}

namespace
{
// The real editor in its own window, for clicks that the whole window sees.
struct EditorFieldFixture : ::testing::Test
{
    StderrCapture quiet; // the processor's diagnostic lines
    Processor processor;
    std::unique_ptr<Editor> editor;

    void SetUp() override
    {
        ASSERT_TRUE (uitest::tolerateMissingWindowManagerAtoms()) << "these tests need an X display";
        editor = std::make_unique<Editor> (processor, processor.getAppState());
        ASSERT_TRUE (uitest::showOnDesktop (*editor, 60, 60));
    }

    void TearDown() override
    {
        editor.reset();
        uitest::pumpPendingMessages();
    }

    juce::Component& panel() { return *editor->getChildComponent (0); }
    StripImageRotary& knob (int panelIndex) { return dynamic_cast<StripImageRotary&> (*panel().getChildComponent (panelIndex)); }

    ValueEntryField* field()
    {
        for (auto* child : panel().getChildren())
            if (auto* f = dynamic_cast<ValueEntryField*> (child))
                return f;
        return nullptr;
    }
};
} // namespace

// The open field has the keyboard; a click anywhere else on the face closes it without
// applying anything and the keyboard is given up; a click inside it keeps it open. The face
// afterwards has the children it had at rest and looks as it did.
TEST_F (EditorFieldFixture, AClickElsewhereCancelsAndGivesTheKeyboardUp)
{
    const auto atRest = uitest::render (*editor);
    const auto childrenAtRest = panel().getNumChildComponents();
    auto& colour = knob (8);
    auto& p = *processor.getAppState().parameters.getParameter ("colorAmount");
    uitest::WindowMouse mouse { *editor->getPeer() };

    colour.openValueEntry();
    auto* f = field();
    ASSERT_NE (f, nullptr);
    EXPECT_TRUE (f->hasKeyboardFocus (false));
    FieldFixture::type (*f, "70");

    mouse.click (editor->getLocalPoint (f, f->getLocalBounds().getCentre()).toFloat());
    ASSERT_EQ (field(), f) << "a click in the field closed it";
    EXPECT_EQ (f->getText(), "70");

    mouse.click ({ 150.0f, 560.0f }); // the background, below the knobs
    uitest::pumpPendingMessages();
    EXPECT_EQ (field(), nullptr);
    EXPECT_EQ (p.getValue(), p.getDefaultValue());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    EXPECT_EQ (panel().getNumChildComponents(), childrenAtRest);
    EXPECT_EQ (uitest::differingPixels (atRest, uitest::render (*editor), editor->getLocalBounds()), 0);
}
