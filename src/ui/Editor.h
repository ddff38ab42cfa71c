#pragma once

#include "plugin/AppState.h"
#include "ui/components/HostKeyboardFocus.h"
#include "ui/panels/MainPanel.h"
#include "ui/styles/StylesStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Processor;

// The plug-in window: a fixed-size editor holding the main panel. It owns the look-and-feel
// and the styles that every component it shows uses, including the About window, which it
// closes when it goes away. The processor and the application state outlive it.
class Editor : public juce::AudioProcessorEditor
{
public:
    Editor (Processor& processorToEdit, AppState& appState);
    ~Editor() override;

    // Creates the main panel and hands it the action that opens the About window.
    void initMainPanel (AppState& appState);

private:
    // Opens the About window, modal and centred on the editor. While one is open, it is
    // brought to the front instead.
    void openInfoDialog (AppState& appState);
    // Checks every 50 ms, `attempts` times, that the About window has the keyboard, and asks
    // for it again when it has not (see openInfoDialog).
    void activateInfoDialog (int attempts);

    juce::LookAndFeel_V4 lookAndFeel;
    StylesStore styles;
    std::unique_ptr<MainPanel> mainPanel;
    juce::Component::SafePointer<juce::DialogWindow> infoDialog;
    // Hands the keyboard back to the host after clicks anywhere on the face.
    HostKeyboardFocus::ClickGuard clickGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
