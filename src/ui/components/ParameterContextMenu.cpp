#include "ui/components/ParameterContextMenu.h"

#include <functional>
#include <memory>
#include <utility>

namespace
{
// The keyboard hand-back that the menu shown last still owes, until it has been made. A
// right-click on another control while a menu is open closes that menu and opens the other one
// at once; the toolkit runs the closed menu's callback only afterwards, and a hand-back made then
// would take the keyboard from the new menu (which the toolkit closes as soon as its process has
// lost the keyboard). A new menu therefore settles what the last one owes before it borrows.
std::function<void()>& owedHandBack()
{
    static std::function<void()> handBack;
    return handBack;
}
} // namespace

namespace ParameterContextMenu
{
juce::PopupMenu build (const juce::Component& control, const juce::AudioProcessorParameter* parameter,
                       const juce::PopupMenu& ownItems)
{
    juce::PopupMenu menu;

    if (parameter != nullptr)
        if (const auto* editor = control.findParentComponentOfClass<juce::AudioProcessorEditor>())
            if (auto* host = editor->getHostContext())
                if (const auto hostMenu = host->getContextMenuForParameter (parameter))
                    menu = hostMenu->getEquivalentPopupMenu();

    if (menu.getNumItems() > 0)
        menu.addSeparator();

    for (juce::PopupMenu::MenuItemIterator item (ownItems); item.next();)
        menu.addItem (item.getItem());

    return menu;
}

void show (juce::Component& control, HostKeyboardFocus& focus, const juce::AudioProcessorParameter* parameter,
           const juce::PopupMenu& ownItems)
{
    auto menu = build (control, parameter, ownItems);
    menu.setLookAndFeel (&control.getLookAndFeel());

    if (const auto settle = std::exchange (owedHandBack(), nullptr))
        settle();

    focus.borrow (control);
    // The focus belongs to the control: given back only while the control is still there, and
    // once, by whichever comes first: the menu's going or the next menu's showing.
    owedHandBack() = [owner = juce::Component::SafePointer<juce::Component> (&control), &focus,
                      owed = std::make_shared<bool> (true)]
    {
        if (std::exchange (*owed, false) && owner != nullptr)
            focus.giveBack();
    };
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control).withMousePosition()
                            .withParentComponent (control.getParentComponent()),
                        [handBack = owedHandBack()] (int) { handBack(); });
}
} // namespace ParameterContextMenu
