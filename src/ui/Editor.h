#pragma once

#include "plugin/AppState.h"
#include "ui/components/HostKeyboardFocus.h"
#include "ui/panels/MainPanel.h"
#include "ui/settings/ZoomSetting.h"
#include "ui/styles/StylesStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Processor;

// The plug-in window: an editor of fixed size holding the main panel. It owns the look-and-feel
// and the styles that every component it shows uses, including the About window, which it
// closes when it goes away. The processor and the application state outlive it.
//
// The face is shown at the user's zoom (ZoomSetting, 100 to 200 %, chosen from a right-click on
// the face away from the controls): the main panel keeps its size and is drawn scaled, and the
// editor's size is the face's times the zoom, each side rounded to the nearest pixel. At 100 %
// nothing is scaled. A zoom that would not fit on the screen is stepped down until it does, the
// choice kept. The scale a host or the desktop applies multiplies the zoom; the face's pictures
// follow the product, the screen pixels to the face's pixel.
class Editor : public juce::AudioProcessorEditor
{
public:
    Editor (Processor& processorToEdit, AppState& appState);
    ~Editor() override;

    // Creates the main panel and hands it the action that opens the About window.
    void initMainPanel (AppState& appState);

    // The scale a host asks for (VST3's content scale, LV2's scale factor): the editor is drawn
    // that much larger, on top of the zoom.
    void setScaleFactor (float newScale) override;

    // Screen pixels to the face's pixel, as far as the editor knows them: the zoom, the host's
    // scale and the scale of the display it is on.
    float getScreenScale() const;

    void parentHierarchyChanged() override;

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

    // Shows the face at the zoom chosen in the settings (stepped down to fit on the screen).
    void applyZoom();
    // The chosen zoom, stepped down until the face (width x height) fits on the screen.
    int fittingZoom (int width, int height) const;
    // The zoom menu, for a right-click on the face away from the controls.
    void showZoomMenu (juce::Component& clicked);

    struct ZoomFollower final : juce::ChangeListener, juce::MouseListener
    {
        explicit ZoomFollower (Editor& e) : editor (e) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { editor.applyZoom(); }
        void mouseDown (const juce::MouseEvent& e) override;
        Editor& editor;
    };

    juce::SharedResourcePointer<ZoomSetting> zoomSetting;
    ZoomFollower zoomFollower { *this };
    HostKeyboardFocus zoomMenuFocus;
    int zoomPercent = 100;
    float hostScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
