#include "ui/components/ParameterContextMenu.h"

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
    focus.borrow (control);
    // The focus belongs to the control: given back only while the control is still there.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control).withMousePosition(),
                        [owner = juce::Component::SafePointer<juce::Component> (&control), &focus] (int)
                        {
                            if (owner != nullptr)
                                focus.giveBack();
                        });
}
} // namespace ParameterContextMenu
