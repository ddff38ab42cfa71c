#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/components/HostKeyboardFocus.h"

// The right-click menu of a control bound to a parameter. Where the editor that holds the
// control has a host context that offers a menu for the parameter (VST3 hosts do: automation,
// MIDI learn and the like), the menu is the host's, with the plug-in's own items added below it;
// elsewhere (LV2, the Standalone) it is the plug-in's items alone. It is drawn with the
// control's look-and-feel (the editor's, with its menu colours).
namespace ParameterContextMenu
{
// The menu for the parameter, host items first (none if parameter is null), then ownItems.
juce::PopupMenu build (const juce::Component& control, const juce::AudioProcessorParameter* parameter,
                       const juce::PopupMenu& ownItems);

// Builds the menu and shows it at the mouse, without blocking; the chosen item's action runs
// when it is picked. The menu is drawn inside the control's parent (the face), not in a window of
// its own: on X11 such a window takes the input focus from the face when clicked, and the toolkit
// then gives the face's keyboard to the window itself once the focus comes back (a text field
// opened from the menu would close at the first key); nor, without a compositing window manager,
// does the face always repaint where such a window stood. The menu is worked with the keyboard
// too, and the toolkit closes a menu at once while its process has never had the keyboard: the
// control's `focus` (which it owns) is borrowed for the menu and given back when the menu goes,
// whether or not an item was picked.
void show (juce::Component& control, HostKeyboardFocus& focus, const juce::AudioProcessorParameter* parameter,
           const juce::PopupMenu& ownItems);

// Adds "Reset to default", which calls the control's resetToDefault() if the control still exists
// when it is picked.
template <typename Control>
void addResetItem (juce::PopupMenu& items, Control& control)
{
    juce::Component::SafePointer<Control> self (&control);
    items.addItem ("Reset to default", [self]
    {
        if (self != nullptr)
            self->resetToDefault();
    });
}
} // namespace ParameterContextMenu
