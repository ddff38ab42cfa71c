#include "ui/components/ParameterContextMenu.h"

#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"
#include "support/StderrCapture.h"
#include "ui/Editor.h"
#include "ui/GestureRecorder.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowTestSupport.h"
#include "ui/components/ImageSwitch.h"
#include "ui/components/StripImageRotary.h"
#include "ui/components/ValueEntryField.h"
#include "ui/panels/EditorLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

// The right-click menu of the knobs and the switch, in the real editor in its own window, with
// and without a host that offers menus of its own (as VST3 hosts do).

namespace
{
const juce::String resetItem = "Reset to default";
const juce::String enterItem = juce::String::fromUTF8 ("Enter value\xe2\x80\xa6");

// A host's menu for one parameter: two items of its own.
class TestHostMenu final : public juce::HostProvidedContextMenu
{
public:
    juce::PopupMenu getEquivalentPopupMenu() const override
    {
        juce::PopupMenu menu;
        menu.addItem ("Show automation", [] {});
        menu.addItem ("Learn MIDI controller", [] {});
        return menu;
    }

    void showNativeMenu (juce::Point<int>) const override {}
};

// Stands in for a VST3 host: offers a menu for every parameter and notes which it was asked for.
class TestHostContext final : public juce::AudioProcessorEditorHostContext
{
public:
    mutable std::vector<const juce::AudioProcessorParameter*> asked;

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (
        const juce::AudioProcessorParameter* parameter) const override
    {
        asked.push_back (parameter);
        return std::make_unique<TestHostMenu>();
    }
};

// The menu, wherever it is shown: only a shown one, or also one that was closed but is still
// there, hidden, until the toolkit has run its callbacks (ours hands the keyboard back) and
// deleted it.
juce::Component* menuWindow (bool evenHidden) { return uitest::findPopupMenu (evenHidden); }

// The menu on the screen, if there is one.
juce::Component* shownMenu() { return menuWindow (false); }

// The items of the menu window, top to bottom, as it presents them.
std::vector<juce::AccessibilityHandler*> itemsOf (juce::Component& menu)
{
    std::vector<juce::AccessibilityHandler*> items;
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
            items.push_back (handler);
    return items;
}

juce::StringArray titlesOf (juce::Component& menu)
{
    juce::StringArray titles;
    for (auto* item : itemsOf (menu))
        titles.add (item->getTitle());
    return titles;
}

struct Control
{
    const juce::ParameterID& id;
    int panelIndex;
    bool isKnob;
};

const Control controls[] = {
    { ParameterIds::bell2kHzGain, 4, true }, { ParameterIds::hiShelfGain, 5, true },   { ParameterIds::lowShelfGain, 6, true },
    { ParameterIds::bell500HzGain, 7, true }, { ParameterIds::colorAmount, 8, true },  { ParameterIds::outputGain, 9, true },
    { ParameterIds::tiltGain, 10, true },     { ParameterIds::analogEnabled, 11, false },
};

struct MenuFixture : ::testing::Test
{
    StderrCapture quiet; // the processor's diagnostic lines
    Processor processor;
    std::unique_ptr<Editor> editor;
    TestHostContext host;
    std::unique_ptr<uitest::GestureRecorder> gestures;

    void SetUp() override
    {
        ASSERT_TRUE (uitest::tolerateMissingWindowManagerAtoms()) << "these tests need an X display";
        editor = std::make_unique<Editor> (processor, processor.getAppState());
        ASSERT_TRUE (uitest::showOnDesktop (*editor, 30, 30));
        gestures = std::make_unique<uitest::GestureRecorder> (processor);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpMessagesUntil ([] { return menuWindow (true) == nullptr; });
        gestures.reset();
        editor.reset();
        uitest::pumpPendingMessages();
    }

    juce::Component& panel() { return *editor->getChildComponent (0); }

    juce::RangedAudioParameter& parameter (const juce::ParameterID& id)
    {
        return *processor.getAppState().parameters.getParameter (id.getParamID());
    }

    // Right-clicks the middle of the control with the mouse and waits for the menu.
    juce::Component* rightClick (const Control& control)
    {
        auto& component = *panel().getChildComponent (control.panelIndex);
        uitest::WindowMouse mouse { *editor->getPeer() };
        const auto at = editor->getLocalPoint (&panel(), component.getBounds().getCentre()).toFloat();
        mouse.send (at, {}, {}, 1000);
        mouse.send (at, juce::ModifierKeys::rightButtonModifier, {}, 20);
        uitest::pumpMessagesUntil ([] { return shownMenu() != nullptr; });
        mouse.send (at, {}, {}, 40);
        uitest::pumpPendingMessages();
        return shownMenu();
    }

    // Closes the menu and waits until it has gone, callbacks and all: the next right-click then
    // starts from a closed menu, as a user's does, not from one still closing.
    void closeMenu()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (uitest::pumpMessagesUntil ([] { return menuWindow (true) == nullptr; }));
    }

    // Picks the item with this title, as a screen reader or the keyboard would.
    static void choose (juce::Component& menu, const juce::String& title)
    {
        for (auto* item : itemsOf (menu))
            if (item->getTitle() == title)
            {
                ASSERT_TRUE (item->getActions().invoke (juce::AccessibilityActionType::press));
                return;
            }
        FAIL() << "no item " << title;
    }
};
} // namespace

// With a host that offers menus, a right-click on each knob and on the switch asks it for that
// very parameter's menu and shows the host's items with ours below, in the editor's look. The
// value does not move.
TEST_F (MenuFixture, ARightClickShowsTheHostsMenuForThatParameterWithOurItems)
{
    editor->setHostContext (&host);

    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.id.getParamID());
        host.asked.clear();
        gestures->clear();

        auto* menu = rightClick (control);
        ASSERT_NE (menu, nullptr) << "host asked " << host.asked.size() << ", desktop has " << juce::Desktop::getInstance().getNumComponents();

        ASSERT_EQ (host.asked.size(), 1u);
        EXPECT_EQ (host.asked.front(), &parameter (control.id));

        juce::StringArray expected { "Show automation", "Learn MIDI controller", resetItem };
        if (control.isKnob)
            expected.add (enterItem);
        EXPECT_EQ (titlesOf (*menu), expected);
        EXPECT_EQ (&menu->getLookAndFeel(), &editor->getLookAndFeel());
        EXPECT_EQ (menu->findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff6e4d4d));

        EXPECT_EQ (gestures->size(), 0u) << "the right-click moved the control";
        closeMenu();
    }
}

// Without a host context (LV2, the Standalone) the menu holds our items alone.
TEST_F (MenuFixture, WithoutAHostContextTheMenuHoldsOurItemsAlone)
{
    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.id.getParamID());
        auto* menu = rightClick (control);
        ASSERT_NE (menu, nullptr);

        juce::StringArray expected { resetItem };
        if (control.isKnob)
            expected.add (enterItem);
        EXPECT_EQ (titlesOf (*menu), expected);
        EXPECT_EQ (&menu->getLookAndFeel(), &editor->getLookAndFeel());
        // Drawn inside the face, not in a window of its own (which takes the X input focus from
        // the face when clicked, and may leave its picture on the face when it goes).
        EXPECT_EQ (menu->getParentComponent(), &panel());
        EXPECT_FALSE (menu->isOnDesktop());
        EXPECT_TRUE (panel().getLocalBounds().contains (menu->getBounds()));
        closeMenu();
    }
}

// A right-click on another control while a menu is open closes that menu and opens the other
// control's at once, before the toolkit has finished with the first. The new menu stays open:
// the first one's handing back of the keyboard must not take it from the new one (the toolkit
// closes a menu whose process has lost the keyboard, at its next check, 20 times a second).
TEST_F (MenuFixture, ARightClickOnAnotherControlWhileAMenuIsOpenOpensThatControlsMenu)
{
    for (bool withHost : { false, true })
    {
        SCOPED_TRACE (withHost ? "with a host menu" : "alone");
        editor->setHostContext (withHost ? &host : nullptr);
        ASSERT_NE (rightClick (controls[0]), nullptr);

        juce::Component::SafePointer<juce::Component> second (rightClick (controls[1]));
        ASSERT_NE (second.getComponent(), nullptr);
        const auto until = juce::Time::getMillisecondCounter() + 300;
        uitest::pumpMessagesUntil ([until] { return juce::Time::getMillisecondCounter() > until; });
        ASSERT_NE (second.getComponent(), nullptr) << "the menu went";
        EXPECT_EQ (shownMenu(), second.getComponent());
        EXPECT_TRUE (second->isVisible());
        EXPECT_TRUE (titlesOf (*second).contains (enterItem));
        closeMenu();
    }
}

// "Reset to default" returns the parameter to its default as one gesture, for a knob and for
// the switch, with a host menu around it and without.
TEST_F (MenuFixture, ResetToDefaultIsOneGesture)
{
    for (bool withHost : { false, true })
        for (const auto& control : controls)
        {
            SCOPED_TRACE (control.id.getParamID() + (withHost ? " with a host menu" : " alone"));
            editor->setHostContext (withHost ? &host : nullptr);
            auto& p = parameter (control.id);
            p.setValueNotifyingHost (1.0f);
            uitest::pumpPendingMessages();
            gestures->clear();

            auto* menu = rightClick (control);
            ASSERT_NE (menu, nullptr);
            choose (*menu, resetItem);
            ASSERT_TRUE (uitest::pumpMessagesUntil ([&] { return p.getValue() == p.getDefaultValue(); }));
            uitest::pumpPendingMessages();

            EXPECT_EQ (gestures->eventsFor (p.getParameterIndex()), "begin set end");
            EXPECT_EQ (gestures->size(), 3u);
            closeMenu();
        }
}

// "Enter value…" opens the field beside the knob, holding the value.
TEST_F (MenuFixture, EnterValueOpensTheFieldBesideTheKnob)
{
    const auto& control = controls[5]; // outputGain
    parameter (control.id).setValueNotifyingHost (0.25f);
    uitest::pumpPendingMessages();

    auto* menu = rightClick (control);
    ASSERT_NE (menu, nullptr);
    choose (*menu, enterItem);

    ValueEntryField* field = nullptr;
    ASSERT_TRUE (uitest::pumpMessagesUntil ([&]
    {
        for (auto* child : panel().getChildren())
            if ((field = dynamic_cast<ValueEntryField*> (child)) != nullptr)
                return true;
        return false;
    }));
    EXPECT_EQ (field->getText(), "-5.0 dB");
    const auto knobBounds = panel().getChildComponent (control.panelIndex)->getBounds();
    EXPECT_FALSE (field->getBounds().intersects (knobBounds));
    EXPECT_LE (std::abs (field->getBounds().getCentreY() - knobBounds.getCentreY()), 1);
}
