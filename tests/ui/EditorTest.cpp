#include "ui/Editor.h"
#include "BinaryData.h"
#include "plugin/ParameterIds.h"

#include "plugin/Processor.h"
#include "support/StderrCapture.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowTestSupport.h"
#include "ui/panels/EditorLayout.h"
#include "ui/panels/EmbeddedPictures.h"
#include "ui/panels/InfoDialogContent.h"
#include "ui/panels/MainPanel.h"
#include "ui/components/ExtendedImageComponent.h"
#include "ui/components/StripImageRotary.h"
#include "ui/components/ValueEntryField.h"
#include "ui/settings/ZoomSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
// The typed-value field joins the knob's parent (the face) only while it is open.
bool valueEntryOpenIn (juce::Component& face)
{
    for (auto* child : face.getChildren())
        if (dynamic_cast<ValueEntryField*> (child) != nullptr)
            return true;
    return false;
}

// The clear middle of each meter window in the background picture, in editor pixels.
const juce::Rectangle<int> inputWindow { 23, 176, 16, 116 };
const juce::Rectangle<int> outputWindow { 267, 64, 16, 100 };

const juce::Colour meterBackground { 0xff282828 };
const juce::Colour meterGrey { 0xfff1f1f1 };
const juce::Colour meterRed { 0xffe10000 };

// Every dialog window on the desktop, shown or waiting to be deleted.
std::vector<juce::DialogWindow*> dialogWindows()
{
    std::vector<juce::DialogWindow*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            found.push_back (window);

    return found;
}

// Presses a key on the window as the keyboard would.
bool pressKey (juce::Component& window, int keyCode) { return window.keyPressed (juce::KeyPress (keyCode)); }

std::vector<juce::DialogWindow*> shownDialogWindows()
{
    std::vector<juce::DialogWindow*> shown;
    for (auto* window : dialogWindows())
        if (window->isVisible())
            shown.push_back (window);
    return shown;
}

struct EditorFixture : ::testing::Test
{
    StderrCapture quiet; // the processor's diagnostic lines
    Processor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor, processor.getAppState());

    ~EditorFixture() override
    {
        editor.reset();
        uitest::pumpPendingMessages();
    }

    juce::Component& panel() { return *editor->getChildComponent (0); }
    juce::Component& panelChild (int index) { return *panel().getChildComponent (index); }

    juce::Button& infoButton()
    {
        auto* button = dynamic_cast<juce::Button*> (panelChild (3).getChildComponent (0));
        if (button == nullptr)
            throw std::runtime_error ("no info button");
        return *button;
    }

    void setParameter (const juce::ParameterID& id, float normalised)
    {
        processor.getAppState().parameters.getParameter (id.getParamID())->setValueNotifyingHost (normalised);
        uitest::pumpPendingMessages();
    }

    // Clicks the info button and waits for an About window.
    juce::DialogWindow* openAboutWindow()
    {
        infoButton().triggerClick();
        if (! uitest::pumpMessagesUntil ([] { return ! shownDialogWindows().empty(); }))
            return nullptr;
        return shownDialogWindows().front();
    }

    static InfoDialogContent* contentOf (juce::DialogWindow& window)
    {
        return dynamic_cast<InfoDialogContent*> (window.getContentComponent());
    }

    // Plays a loud sine through the processor while the monitors' timers run.
    void playLoudAudio (int durationMs)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 480;
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (durationMs);

        while (juce::Time::getMillisecondCounter() < end)
        {
            for (int i = 0; i < blockSize; ++i, ++position)
            {
                const auto s = static_cast<float> (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                   * static_cast<double> (position) / sampleRate));
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }

            processor.processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    // Share of the area's pixels that match one of the given colours.
    static float shareOf (const juce::Image& picture, juce::Rectangle<int> area,
                          std::initializer_list<juce::Colour> colours, int tolerance)
    {
        int matching = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                for (auto c : colours)
                    if (uitest::nearlyEqual (picture.getPixelAt (x, y), c, tolerance))
                    {
                        ++matching;
                        break;
                    }

        return static_cast<float> (matching) / static_cast<float> (area.getWidth() * area.getHeight());
    }
};

// For the tests that open the About window, a real top-level window.
struct AboutWindowFixture : EditorFixture
{
    void SetUp() override { ASSERT_TRUE (uitest::tolerateMissingWindowManagerAtoms()) << "these tests need an X display"; }
};
} // namespace

TEST_F (EditorFixture, FixedSizeWithTheMainPanelAsOnlyChild)
{
    EXPECT_EQ (editor->getWidth(), 308);
    EXPECT_EQ (editor->getHeight(), 584);
    EXPECT_FALSE (editor->isResizable());
    ASSERT_EQ (editor->getNumChildComponents(), 1);
    EXPECT_NE (dynamic_cast<MainPanel*> (&panel()), nullptr);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 308, 584));
    EXPECT_TRUE (panel().isVisible());
}

TEST_F (EditorFixture, ProcessorCreatesThisEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    ASSERT_NE (dynamic_cast<Editor*> (created.get()), nullptr);
    EXPECT_EQ (created->getBounds(), juce::Rectangle<int> (0, 0, 308, 584));
    EXPECT_EQ (created->getAudioProcessor(), &processor);
    EXPECT_TRUE (processor.hasEditor());
}

// The style sheet's scheme sets every widget colour; the override table then wins where it
// has an entry. The whole tree inherits the editor's look-and-feel.
TEST_F (EditorFixture, LookAndFeelHasTheSchemeWithTheOverridesOnTop)
{
    auto& lookAndFeel = editor->getLookAndFeel();
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (&lookAndFeel), nullptr);
    EXPECT_NE (&lookAndFeel, &juce::LookAndFeel::getDefaultLookAndFeel());

    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), juce::Colour (0xff4e4a60));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff6e4d4d));
    for (int id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                    juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), juce::Colour (0x00000000)) << std::hex << id;

    EXPECT_EQ (&panel().getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (&panelChild (2).getLookAndFeel(), &lookAndFeel);
}

TEST_F (EditorFixture, SilentMetersShowTheirBackgroundThroughTheWindows)
{
    const auto picture = uitest::render (*editor);

    EXPECT_GT (shareOf (picture, inputWindow, { meterBackground }, 3), 0.99f);
    EXPECT_GT (shareOf (picture, outputWindow, { meterBackground }, 3), 0.99f);
}

// The background's windows and the knobs' places are drawn by the artwork tool from the same
// table the editor places its children by: read the table, render the editor, and look inside
// each meter window and each knob's box.
TEST_F (EditorFixture, ChildrenSitWhereTheLayoutTablePutsThem)
{
    const auto picture = uitest::render (*editor);
    ASSERT_GT (picture.getWidth(), 0);
    const auto scale = static_cast<float> (picture.getWidth()) / static_cast<float> (EditorLayout::backgroundWidth);
    EXPECT_EQ (picture.getHeight(), juce::roundToInt (static_cast<float> (EditorLayout::backgroundHeight) * scale));
    const auto toEditor = [scale] (juce::Point<int> p) { return (p.toFloat() * scale).roundToInt(); };
    const auto near = [] (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    };

    // A silent meter shows its background through its window.
    for (const auto& window : { EditorLayout::inputWindow, EditorLayout::outputWindow })
    {
        const auto centre = toEditor (window.getCentre());
        EXPECT_TRUE (near (picture.getPixelAt (centre.x, centre.y), meterBackground, 3)) << window.toString();
    }

    // Each knob's middle is the knob itself, the one bound to the table's parameter.
    const auto background = uitest::render (panelChild (2));
    for (size_t i = 0; i < EditorLayout::knobs.size(); ++i)
    {
        const auto& entry = EditorLayout::knobs[i];
        SCOPED_TRACE (entry.parameter.getParamID());
        auto& knob = panelChild (4 + static_cast<int> (i));
        auto* slider = dynamic_cast<juce::Slider*> (knob.getChildComponent (0));
        ASSERT_NE (slider, nullptr);
        setParameter (entry.parameter, 1.0f);
        EXPECT_EQ (slider->getValue(), processor.getAppState().parameters.getParameter (entry.parameter.getParamID())
                                           ->convertFrom0to1 (1.0f));

        const auto centre = toEditor (entry.box.getCentre());
        const auto own = uitest::render (knob);
        const auto inKnob = centre - knob.getPosition();
        ASSERT_TRUE (own.getBounds().contains (inKnob));
        const auto editorPixel = uitest::render (*editor).getPixelAt (centre.x, centre.y);
        EXPECT_TRUE (near (editorPixel, own.getPixelAt (inKnob.x, inKnob.y), 2));
        EXPECT_FALSE (near (editorPixel, background.getPixelAt (centre.x, centre.y), 8));
    }
}

TEST_F (EditorFixture, LoudAudioLightsBothMetersInsideTheWindows)
{
    playLoudAudio (600);
    ASSERT_GT (processor.getAppState().inputMonitor->getCurrentValue(), 0.5f);
    ASSERT_GT (processor.getAppState().outputMonitor->getCurrentValue(), 0.5f);

    const auto picture = uitest::render (*editor);

    EXPECT_GT (shareOf (picture, inputWindow, { meterGrey, meterRed }, 10), 0.8f);
    EXPECT_GT (shareOf (picture, outputWindow, { meterGrey, meterRed }, 10), 0.8f);

    // Outside the windows the background covers the meters.
    const juce::Rectangle<int> coveredPartOfOutputMeter { 262, 51, 23, 6 };
    EXPECT_EQ (shareOf (picture, coveredPartOfOutputMeter, { meterGrey, meterRed }, 10), 0.0f);
}

// A new editor reads every control from the parameters: it looks exactly like the one that was
// open while they changed.
TEST_F (EditorFixture, ReopeningShowsTheCurrentValues)
{
    const std::pair<const juce::ParameterID&, float> settings[] = {
        { ParameterIds::hiShelfGain, 0.9f },  { ParameterIds::lowShelfGain, 0.1f }, { ParameterIds::bell500HzGain, 0.3f }, { ParameterIds::bell2kHzGain, 0.75f },
        { ParameterIds::tiltGain, 0.0f },     { ParameterIds::colorAmount, 0.6f },  { ParameterIds::outputGain, 1.0f },    { ParameterIds::analogEnabled, 1.0f },
    };

    const auto atDefaults = uitest::render (*editor);
    for (const auto& [id, value] : settings)
        setParameter (id, value);
    const auto whileOpen = uitest::render (*editor);

    editor = std::make_unique<Editor> (processor, processor.getAppState());
    const auto reopened = uitest::render (*editor);

    int changed = 0;
    int differing = 0;
    for (int y = 0; y < reopened.getHeight(); ++y)
        for (int x = 0; x < reopened.getWidth(); ++x)
        {
            changed += atDefaults.getPixelAt (x, y) != whileOpen.getPixelAt (x, y) ? 1 : 0;
            differing += whileOpen.getPixelAt (x, y) != reopened.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_GT (changed, 1000);
    EXPECT_EQ (differing, 0);

    auto* toggle = dynamic_cast<juce::ToggleButton*> (panelChild (11).getChildComponent (0));
    ASSERT_NE (toggle, nullptr);
    EXPECT_TRUE (toggle->getToggleState());
}

TEST_F (AboutWindowFixture, InfoButtonOpensOneModalAboutWindow)
{
    auto* window = openAboutWindow();
    ASSERT_NE (window, nullptr);

    EXPECT_EQ (window->getName(), "About TALVO");
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_TRUE (editor->isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff000000));

    auto* content = contentOf (*window);
    ASSERT_NE (content, nullptr);
    // Shown at its own size, so the children keep their laid-out bounds.
    EXPECT_EQ (content->getLocalBounds(), juce::Rectangle<int> (0, 0, 314, 314));
    EXPECT_EQ (content->getChildComponent (1)->getBounds(), juce::Rectangle<int> (56, 124, 202, 19));
    EXPECT_EQ (content->getChildComponent (4)->getBounds(), juce::Rectangle<int> (53, 241, 208, 47));
    EXPECT_EQ (&content->getLookAndFeel(), &editor->getLookAndFeel());

    // Another click while it is open opens nothing new and leaves the open one alone.
    juce::Component::SafePointer<juce::Component> first (window);
    infoButton().triggerClick();
    uitest::pumpPendingMessages();
    EXPECT_EQ (dialogWindows().size(), 1u);
    EXPECT_NE (first.getComponent(), nullptr);
    EXPECT_TRUE (window->isCurrentlyModal());
}

TEST_F (AboutWindowFixture, EscapeClosesTheWindowAndTheNextClickOpensAFreshOne)
{
    auto* window = openAboutWindow();
    ASSERT_NE (window, nullptr);

    EXPECT_TRUE (pressKey (*window, juce::KeyPress::escapeKey));
    EXPECT_TRUE (uitest::pumpMessagesUntil ([] { return dialogWindows().empty(); }));
    EXPECT_FALSE (editor->isCurrentlyBlockedByAnotherModalComponent());

    auto* again = openAboutWindow();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (dialogWindows().size(), 1u);
    EXPECT_TRUE (again->isCurrentlyModal());
}

TEST_F (AboutWindowFixture, AboutWindowIsCentredOnTheEditor)
{
    editor->setTopLeftPosition (120, 90);
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto* window = openAboutWindow();
    ASSERT_NE (window, nullptr);

    const auto editorCentre = editor->getScreenBounds().getCentre();
    const auto windowCentre = window->getScreenBounds().getCentre();
    EXPECT_LE (std::abs (windowCentre.x - editorCentre.x), 2) << windowCentre.toString() << " vs " << editorCentre.toString();
    EXPECT_LE (std::abs (windowCentre.y - editorCentre.y), 2) << windowCentre.toString() << " vs " << editorCentre.toString();
}

TEST_F (AboutWindowFixture, AboutWindowNamesTheFormatTheProcessorRunsIn)
{
    processor.getAppState().wrapperType = juce::AudioProcessor::wrapperType_AudioUnit;
    auto* window = openAboutWindow();
    ASSERT_NE (window, nullptr);

    auto* content = contentOf (*window);
    ASSERT_NE (content, nullptr);
    auto* trademark = dynamic_cast<juce::TextEditor*> (content->getChildComponent (4));
    ASSERT_NE (trademark, nullptr);
    EXPECT_EQ (trademark->getText(), "Audio Unit is a registered trademark of Apple Inc.");
}

// The window uses the editor's styles and look-and-feel, so it goes when the editor goes: at
// once, and also when it was closed but not yet deleted.
TEST_F (AboutWindowFixture, ClosingTheEditorTakesTheAboutWindowWithIt)
{
    for (bool closedFirst : { false, true })
    {
        SCOPED_TRACE (closedFirst ? "closed, not yet deleted" : "open");

        if (editor == nullptr)
            editor = std::make_unique<Editor> (processor, processor.getAppState());

        auto* window = openAboutWindow();
        ASSERT_NE (window, nullptr);
        juce::Component::SafePointer<juce::Component> watched (window);

        if (closedFirst)
            pressKey (*window, juce::KeyPress::escapeKey);

        editor.reset();
        EXPECT_EQ (watched.getComponent(), nullptr);
        EXPECT_TRUE (dialogWindows().empty());

        // The modal manager's own clean-up runs afterwards and finds nothing left to do.
        uitest::pumpPendingMessages();
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_TRUE (dialogWindows().empty());
    }
}

namespace
{
// The editor embedded in a window of a host, as VST3 and LV2 hosts show it on Linux, with the
// host's window holding the keyboard (its transport shortcuts) to begin with.
struct EmbeddedEditorFixture : ::testing::Test
{
    StderrCapture quiet; // the processor's diagnostic lines
    Processor processor;
    std::unique_ptr<uitest::HostWindow> host;
    std::unique_ptr<Editor> editor;

    void SetUp() override
    {
        ASSERT_TRUE (uitest::tolerateMissingWindowManagerAtoms()) << "these tests need an X display";
        host = std::make_unique<uitest::HostWindow> (400, 700);
        ASSERT_TRUE (host->isValid());

        editor = std::make_unique<Editor> (processor, processor.getAppState());
        editor->addToDesktop (0, host->nativeHandle());
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr);
        uitest::pumpPendingMessages();

        host->takeKeyboard();
        ASSERT_EQ (host->windowWithKeyboard(), host->id());
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpPendingMessages();
        editor.reset();
        uitest::pumpPendingMessages();
        host.reset();
    }

    unsigned long editorWindow() const { return reinterpret_cast<unsigned long> (editor->getPeer()->getNativeHandle()); }

    juce::Component& panel() { return *editor->getChildComponent (0); }
    juce::Component& panelChild (int index) { return *panel().getChildComponent (index); }

    // The middle of a child of the main panel, in the editor's window.
    juce::Point<float> centreOf (int panelIndex)
    {
        return editor->getLocalPoint (&panel(), panel().getChildComponent (panelIndex)->getBounds().getCentre()).toFloat();
    }
};

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
} // namespace

// Clicking, dragging, double-clicking or turning the wheel anywhere on the face leaves the
// keyboard with the host's window. (The toolkit's default hands it to the plug-in's window on
// any click: a click on a knob or on the background passes it on to the first child that wants
// it, the switch, and the host's shortcuts stop working.)
TEST_F (EmbeddedEditorFixture, UsingTheControlsLeavesTheKeyboardWithTheHost)
{
    const struct
    {
        const char* name;
        int panelIndex; // of the child that the mouse is used on
        std::function<void (EmbeddedEditorFixture&, uitest::WindowMouse&)> use;
    } uses[] = {
        { "click on a knob", 4, [] (auto& f, auto& mouse) { mouse.click (f.centreOf (4)); } },
        { "drag of a knob", 9,
          [] (auto& f, auto& mouse)
          {
              const auto at = f.centreOf (9);
              mouse.send (at, {}, {}, 1000);
              mouse.send (at, left, {}, 20);
              mouse.send (at + juce::Point<float> (0.0f, -30.0f), left, {}, 20);
              mouse.send (at + juce::Point<float> (0.0f, -30.0f), {}, {}, 20);
          } },
        { "Shift-drag of a knob", 8,
          [] (auto& f, auto& mouse)
          {
              const auto at = f.centreOf (8);
              const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
              mouse.send (at, {}, shift, 1000);
              mouse.send (at, left, shift, 20);
              mouse.send (at + juce::Point<float> (10.0f, -30.0f), left, shift, 20);
              mouse.send (at + juce::Point<float> (10.0f, -30.0f), {}, shift, 20);
          } },
        { "double-click on a knob", 5,
          [] (auto& f, auto& mouse)
          {
              mouse.click (f.centreOf (5));
              mouse.click (f.centreOf (5), {}, 60);
          } },
        { "wheel on a knob", 6,
          [] (auto& f, auto& mouse)
          {
              mouse.send (f.centreOf (6), {}, {}, 1000);
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = 0.5f;
              mouse.peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, f.centreOf (6), mouse.time + 20, wheel);
          } },
        { "click on the switch", 11, [] (auto& f, auto& mouse) { mouse.click (f.centreOf (11)); } },
        { "click on the background", 2, [] (auto&, auto& mouse) { mouse.click ({ 150.0f, 560.0f }); } },
    };

    // Notes which component the mouse went down or turned its wheel on.
    struct Reached final : juce::MouseListener
    {
        juce::Component* component = nullptr;
        void mouseDown (const juce::MouseEvent& e) override { component = e.eventComponent; }
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { component = e.eventComponent; }
    } reached;
    editor->addMouseListener (&reached, true);

    uitest::WindowMouse mouse { *editor->getPeer() };

    for (const auto& use : uses)
    {
        SCOPED_TRACE (use.name);
        host->takeKeyboard();
        reached.component = nullptr;

        use.use (*this, mouse);
        uitest::pumpPendingMessages();

        EXPECT_EQ (host->windowWithKeyboard(), host->id()) << "the plug-in's window is " << editorWindow();
        auto& target = panelChild (use.panelIndex);
        EXPECT_TRUE (reached.component == &target || target.isParentOf (reached.component)) << "the mouse missed it";
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    }

    editor->removeMouseListener (&reached);
}

// The typed-value field takes the keyboard for the plug-in's window while it is open and hands
// it back to the host's window when it closes, whether Return applied the text or Escape
// cancelled it; the right-click menu borrows it the same way.
TEST_F (EmbeddedEditorFixture, TheFieldAndTheMenuBorrowTheKeyboardAndGiveItBack)
{
    auto& knob = dynamic_cast<StripImageRotary&> (*panel().getChildComponent (9)); // outputGain
    auto& parameter = *processor.getAppState().parameters.getParameter ("outputGain");

    for (int key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (key == juce::KeyPress::returnKey ? "Return" : "Escape");
        parameter.setValueNotifyingHost (parameter.getDefaultValue());
        knob.openValueEntry();
        ASSERT_TRUE (valueEntryOpenIn (panel()));
        EXPECT_EQ (host->windowWithKeyboard(), editorWindow());

        auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        ASSERT_NE (field, nullptr) << "the field does not have the keyboard";
        field->keyPressed (juce::KeyPress ('2', {}, '2'));
        field->keyPressed (juce::KeyPress (key));
        ASSERT_TRUE (uitest::pumpMessagesUntil ([&] { return ! valueEntryOpenIn (panel()); }));

        EXPECT_EQ (host->windowWithKeyboard(), host->id());
        EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), key == juce::KeyPress::returnKey ? 2.0f : 0.0f);
    }

    uitest::WindowMouse mouse { *editor->getPeer() };
    const auto at = centreOf (11); // the switch
    mouse.send (at, {}, {}, 1000);
    mouse.send (at, juce::ModifierKeys::rightButtonModifier, {}, 20);
    mouse.send (at, {}, {}, 40);
    const auto menuShown = [] { return uitest::findPopupMenu() != nullptr; };
    ASSERT_TRUE (uitest::pumpMessagesUntil (menuShown));
    EXPECT_EQ (host->windowWithKeyboard(), editorWindow());

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (uitest::pumpMessagesUntil ([&] { return ! menuShown(); }));
    uitest::pumpPendingMessages();
    EXPECT_EQ (host->windowWithKeyboard(), host->id());
}

namespace
{
// The zoom the editor should show for a chosen step: the largest step up to it whose size fits
// in the primary screen's usable area less 40 pixels above and below (window frames).
int fittingZoom (int chosen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return chosen;
    const auto area = display->userArea.reduced (0, 40);
    int best = 100;
    for (const auto step : ZoomSetting::steps)
        if (step <= chosen && std::lround (308 * step / 100.0) <= area.getWidth()
            && std::lround (584 * step / 100.0) <= area.getHeight())
            best = step;
    return best;
}

struct ZoomFixture : EditorFixture
{
    juce::SharedResourcePointer<ZoomSetting> zoom;

    ~ZoomFixture() override { zoom->setPercent (100); }

    void expectZoomed (Editor& e, int percent)
    {
        const double z = percent / 100.0;
        // Each side of the face (308 × 584) times the zoom, rounded to the nearest pixel.
        EXPECT_EQ (e.getWidth(), std::lround (308 * z));
        EXPECT_EQ (e.getHeight(), std::lround (584 * z));
        auto& face = *e.getChildComponent (0);
        EXPECT_EQ (face.getBounds(), juce::Rectangle<int> (0, 0, 308, 584));
        const auto t = face.getTransform();
        EXPECT_FLOAT_EQ (t.mat00, static_cast<float> (z));
        EXPECT_FLOAT_EQ (t.mat11, static_cast<float> (z));
        EXPECT_FLOAT_EQ (t.mat01, 0.0f);
        EXPECT_FLOAT_EQ (t.mat02, 0.0f);
        if (percent == 100)
        {
            EXPECT_TRUE (t.isIdentity());
        }
        EXPECT_FALSE (e.isResizable());
    }
};
} // namespace

// Each step applies at once to every open editor (stepped down where it would not fit on the
// screen), is remembered for the next editor, and 100 % is the face unscaled.
TEST_F (ZoomFixture, EachStepSizesEveryOpenEditorAndTheNext)
{
    expectZoomed (*editor, 100);
    auto second = std::make_unique<Editor> (processor, processor.getAppState());

    for (const auto step : ZoomSetting::steps)
    {
        SCOPED_TRACE (step);
        zoom->setPercent (step);
        expectZoomed (*editor, fittingZoom (step));
        expectZoomed (*second, fittingZoom (step));
        Editor next (processor, processor.getAppState());
        expectZoomed (next, fittingZoom (step));
    }

    // The settings file holds the choice, not the step that fitted.
    EXPECT_EQ (zoom->getPercent(), 200);
    second.reset();
    uitest::pumpPendingMessages();
}

// A right-click on the face away from the controls offers the steps with the current one
// ticked; choosing one zooms the face.
TEST_F (ZoomFixture, ARightClickOnTheFaceOffersTheSteps)
{
    ASSERT_TRUE (uitest::tolerateMissingWindowManagerAtoms()) << "these tests need an X display";
    ASSERT_TRUE (uitest::showOnDesktop (*editor, 30, 30));

    uitest::WindowMouse mouse { *editor->getPeer() };
    const juce::Point<float> background { 150.0f, 555.0f }; // below the knobs, on the picture
    mouse.send (background, {}, {}, 1000);
    mouse.send (background, juce::ModifierKeys::rightButtonModifier, {}, 20);
    ASSERT_TRUE (uitest::pumpMessagesUntil ([] { return uitest::findPopupMenu() != nullptr; }));
    mouse.send (background, {}, {}, 40);

    auto* menu = uitest::findPopupMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getParentComponent(), &panel()); // scaled with the face
    std::vector<juce::AccessibilityHandler*> items;
    juce::StringArray titles;
    for (auto* child : menu->getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
        {
            items.push_back (handler);
            titles.add (handler->getTitle());
        }
    // Under a "Zoom" heading.
    EXPECT_EQ (titles, juce::StringArray ({ "Zoom", "100 %", "125 %", "150 %", "175 %", "200 %" }));
    ASSERT_EQ (items.size(), 6u);
    EXPECT_TRUE (items[1]->getCurrentState().isChecked());
    EXPECT_FALSE (items[3]->getCurrentState().isChecked());

    ASSERT_TRUE (items[2]->getActions().invoke (juce::AccessibilityActionType::press));
    ASSERT_TRUE (uitest::pumpMessagesUntil ([] { return uitest::findPopupMenu (true) == nullptr; }));
    EXPECT_EQ (zoom->getPercent(), 125);
    expectZoomed (*editor, fittingZoom (125));
}

// The face at 100 % is the face it has always been, pixel for pixel: compared with a picture
// of it rendered before the editor could zoom (meters at silence, every control at its default).
// TALVO_WRITE_FACE_REFERENCE=1 writes the picture anew instead.
TEST_F (EditorFixture, AtFullSizeTheFaceIsItsReferencePicture)
{
    const juce::File reference (TALVO_FACE_REFERENCE_FILE);
    const auto picture = uitest::render (*editor);

    if (std::getenv ("TALVO_WRITE_FACE_REFERENCE") != nullptr)
    {
        reference.deleteFile();
        juce::FileOutputStream out (reference);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        GTEST_SKIP() << "wrote " << reference.getFullPathName();
    }

    const auto expected = juce::ImageFileFormat::loadFrom (reference);
    ASSERT_TRUE (expected.isValid()) << "no picture at " << reference.getFullPathName();
    ASSERT_EQ (picture.getBounds(), expected.getBounds());

    int differing = 0;
    juce::Point<int> first;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt (x, y) != expected.getPixelAt (x, y) && differing++ == 0)
                first = { x, y };

    EXPECT_EQ (differing, 0) << "first at " << first.toString() << ": "
                             << picture.getPixelAt (first.x, first.y).toDisplayString (true) << " instead of "
                             << expected.getPixelAt (first.x, first.y).toDisplayString (true);
}

namespace
{
// Mean difference per channel (0-255) between two pictures of one size, premultiplied.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pa.getPixelColour (x, y).getPixelARGB(), q = pb.getPixelColour (x, y).getPixelARGB();
            sum += std::abs (p.getAlpha() - q.getAlpha()) + std::abs (p.getRed() - q.getRed())
                   + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

juce::Image frameOf (const juce::Image& strip, int index)
{
    const int size = strip.getHeight();
    return strip.getClippedImage ({ index * size, 0, size, size }).createCopy();
}
} // namespace

// The embedded strip a knob of the face is drawn from (the knobs are the face's children in
// EditorLayout::knobs' order).
const char* stripNameOf (juce::Component& face, const StripImageRotary& knob)
{
    size_t index = 0;
    for (auto* child : face.getChildren())
        if (auto* k = dynamic_cast<StripImageRotary*> (child))
        {
            if (k == &knob)
                return EditorLayout::knobs[index].resourceName;
            ++index;
        }
    throw std::logic_error ("not a knob of this face");
}

// The knob's strip of 100 frames for a strip width: drawn pixel on pixel for the knob's 80-pixel
// box (8000), the standard set (14500) or the fine set (16000).
juce::Image stripOfWidth (const char* name, int width)
{
    if (width == 100 * 80)
        return EmbeddedPictures::preparedForSize (name, 100, 80, 80);
    return EmbeddedPictures::get (name, width == 16000 ? EmbeddedPictures::Set::fine : EmbeddedPictures::Set::standard);
}

// Whether the knob, drawn at `scale`, is drawn from the strip of that width: it shows the same
// pixels when given that strip, and others when given another strip (but for the standard strip
// at one screen pixel to the face's pixel, which the strip prepared for that draws exactly alike:
// it is the standard strip drawn once at the knob's size). Leaves the knob with the strip of that
// width.
::testing::AssertionResult drawsFromStripOfWidth (juce::Component& face, StripImageRotary& knob, float scale, int width)
{
    const auto* name = stripNameOf (face, knob);
    const auto drawn = knob.createComponentSnapshot (knob.getLocalBounds(), true, scale);
    std::vector<int> alike;
    for (const int candidate : { 100 * 80, 14500, 16000 })
    {
        knob.setStripImage (stripOfWidth (name, candidate));
        const auto again = knob.createComponentSnapshot (knob.getLocalBounds(), true, scale);
        if (uitest::differingPixels (drawn, again, drawn.getBounds()) == 0)
            alike.push_back (candidate);
    }
    knob.setStripImage (stripOfWidth (name, width));

    const bool pixelOnPixel = juce::exactlyEqual (scale, 1.0f);
    const std::vector<int> expected = pixelOnPixel && width != 16000 ? std::vector<int> { 100 * 80, 14500 } : std::vector<int> { width };
    if (alike == expected)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "drawn like the strips of widths";
    for (const auto w : alike)
        failure << " " << w;
    return failure << ", expected " << width;
}

// The pictures follow the screen pixels to the face's pixel, the zoom times the host's scale:
// pixel on pixel at one, the standard set drawn scaled up to 1.75, the fine set beyond.
TEST_F (ZoomFixture, ThePicturesFollowTheZoomTimesTheHostsScale)
{
    auto& face = dynamic_cast<MainPanel&> (panel());
    auto& knob = dynamic_cast<StripImageRotary&> (panelChild (4));
    auto& backdrop = dynamic_cast<ExtendedImageComponent&> (panelChild (2));

    // On the tests' 1280 x 1024 screen (usable height less 80: 944), the face fits up to
    // 944 / 584 = 1.62 times: the host's scale counts in the fit.
    struct Case
    {
        int chosen, shown;
        float hostScale;
        int stripWidth; // the knob's strip: 100 frames
        juce::Rectangle<int> backgroundSize;
    };
    const Case cases[] = {
        { 100, 100, 1.0f, 100 * 80, { 308, 584 } }, // prepared at the knob's and the face's size
        { 125, 125, 1.0f, 14500, { 540, 1024 } },   // the standard set
        { 150, 150, 1.0f, 14500, { 540, 1024 } },
        { 100, 100, 1.5f, 14500, { 540, 1024 } },
        { 100, 100, 2.0f, 16000, { 616, 1168 } },   // the fine set
        { 125, 100, 1.5f, 14500, { 540, 1024 } },   // 125 % would not fit at 1.5
        { 100, 100, 1.0f, 100 * 80, { 308, 584 } }, // and back
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chosen) + " % at host scale " + juce::String (c.hostScale));
        editor->setScaleFactor (c.hostScale);
        zoom->setPercent (c.chosen);
        ASSERT_EQ (editor->getWidth(), std::lround (308 * c.shown / 100.0));
        EXPECT_FLOAT_EQ (editor->getTransform().getDeterminant(), c.hostScale * c.hostScale);
        EXPECT_TRUE (drawsFromStripOfWidth (face, knob, c.shown / 100.0f * c.hostScale, c.stripWidth));
        EXPECT_EQ (backdrop.getImage().getBounds(), c.backgroundSize);
    }
}

// A scale the panel was not told about (a snapshot, a host's that never reached the editor)
// shows at its first paint; the pictures for it follow.
TEST_F (ZoomFixture, APaintAtAnotherScaleBringsThePicturesForIt)
{
    auto& face = dynamic_cast<MainPanel&> (panel());
    auto& knob = dynamic_cast<StripImageRotary&> (panelChild (4));
    ASSERT_TRUE (drawsFromStripOfWidth (face, knob, 1.0f, 100 * 80));

    face.createComponentSnapshot (face.getLocalBounds(), true, 2.0f);
    uitest::pumpPendingMessages();
    EXPECT_TRUE (drawsFromStripOfWidth (face, knob, 2.0f, 16000));
}

// A knob on a plain screen at 200 % is the artwork tool's knob drawn at that size (its fine
// set, 160-pixel frames), within a mean of 1 level per channel; today's knob, as drawn at
// 100 % and scaled up 2x bilinearly, is not.
TEST_F (ZoomFixture, AKnobAt200PercentIsTheArtworkDrawnAtThatSize)
{
    const auto& placed = EditorLayout::knobs[6]; // tilt
    auto& knob = dynamic_cast<StripImageRotary&> (panelChild (4 + 6));
    setParameter (placed.parameter, 0.7f);
    auto* slider = dynamic_cast<juce::Slider*> (knob.getChildComponent (0));
    ASSERT_NE (slider, nullptr);
    const auto index = static_cast<int> (std::lround (99.0 * slider->valueToProportionOfLength (slider->getValue())));

    // Today's knob, at 100 %.
    const auto atFullSize = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (atFullSize.getBounds(), juce::Rectangle<int> (80, 80));

    // The host's 2x stands for the zoom here (the test screen may be too small for 200 %): the
    // same screen pixels to the face's pixel.
    editor->setScaleFactor (2.0f);
    const auto at200 = knob.createComponentSnapshot (knob.getLocalBounds(), true, 2.0f);
    ASSERT_EQ (at200.getBounds(), juce::Rectangle<int> (160, 160));

    int size = 0;
    const auto* data = BinaryData::getNamedResource ((juce::String (placed.resourceName) + "2x").toRawUTF8(), size);
    ASSERT_NE (data, nullptr);
    const auto artwork = frameOf (juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size)), index);
    ASSERT_EQ (artwork.getBounds(), at200.getBounds());

    juce::Image upscaled (juce::Image::ARGB, 160, 160, true);
    {
        juce::Graphics g (upscaled);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality); // bilinear
        g.drawImage (atFullSize, juce::Rectangle<float> (160.0f, 160.0f));
    }

    const auto drawn = meanDifference (at200, artwork);
    const auto stretched = meanDifference (upscaled, artwork);
    EXPECT_LE (drawn, 1.0);
    EXPECT_GT (stretched, 1.0);
    std::cout << "mean difference from the artwork at 160 px: drawn at 200 % " << drawn << ", today's knob scaled up "
              << stretched << "\n";
}

// The About window is drawn at the face's scale, the zoom included.
TEST_F (AboutWindowFixture, TheAboutWindowIsZoomedWithTheFace)
{
    juce::SharedResourcePointer<ZoomSetting> zoom;
    struct Restore
    {
        ZoomSetting& setting;
        ~Restore() { setting.setPercent (100); }
    } restore { *zoom };

    zoom->setPercent (150);
    ASSERT_EQ (editor->getWidth(), 462) << "the screen is too small for this test";
    auto* window = openAboutWindow();
    ASSERT_NE (window, nullptr);
    const auto global = juce::Desktop::getInstance().getGlobalScaleFactor();
    EXPECT_NEAR (static_cast<juce::Component*> (window)->getDesktopScaleFactor(), 1.5f * global, 1.0e-4f);
    ASSERT_NE (contentOf (*window), nullptr);
    ExtendedImageComponent* logo = nullptr;
    for (auto* child : contentOf (*window)->getChildren())
        if (auto* image = dynamic_cast<ExtendedImageComponent*> (child))
            logo = image;
    ASSERT_NE (logo, nullptr);
    EXPECT_EQ (logo->getImage().getWidth(), 80); // the standard set's logo serves 150 %
    window->exitModalState (0);
    delete window;
    uitest::pumpPendingMessages();
}

// The desktop's scale (JUCE's global scale, which a Standalone window is drawn at) multiplies the
// zoom like a host's: a new editor at 100 % on a 2x desktop draws from the fine set, once.
TEST_F (ZoomFixture, TheDesktopsScaleMultipliesTheZoom)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto previous = desktop.getGlobalScaleFactor();
    struct Restore
    {
        juce::Desktop& d;
        float scale;
        ~Restore() { d.setGlobalScaleFactor (scale); }
    } restore { desktop, previous };

    desktop.setGlobalScaleFactor (2.0f);
    Editor onTwoTimes (processor, processor.getAppState());
    EXPECT_EQ (onTwoTimes.getWidth(), 308);
    EXPECT_NEAR (onTwoTimes.getScreenScale(), 2.0f, 1.0e-4f);
    auto& knob = dynamic_cast<StripImageRotary&> (*onTwoTimes.getChildComponent (0)->getChildComponent (4));
    EXPECT_TRUE (drawsFromStripOfWidth (*onTwoTimes.getChildComponent (0), knob, 2.0f, 16000));
}
