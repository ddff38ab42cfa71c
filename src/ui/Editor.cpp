#include "ui/Editor.h"

#include "plugin/Processor.h"
#include "plugin/ProjectInfo.h"
#include "ui/components/ParameterContextMenu.h"
#include "ui/panels/InfoDialogContent.h"
#include "ui/styles/Stylesheet.h"

#include <algorithm>
#include <cmath>
#include <iterator>

Editor::Editor (Processor& processorToEdit, AppState& appState)
    : juce::AudioProcessorEditor (processorToEdit)
{
    // The scheme first, then the widget overrides on top of it.
    Stylesheet::applyTo (lookAndFeel);
    setLookAndFeel (&lookAndFeel);

    initMainPanel (appState);

    // The zoom is known before the pictures are first chosen, so that a face opened zoomed
    // decodes only the pictures it shows.
    const int width = styles.scaled (styles.getNumber (StylesStore::designWidth));
    const int height = styles.scaled (styles.getNumber (StylesStore::designHeight));
    zoomPercent = fittingZoom (width, height);
    mainPanel->setScreenScale (getScreenScale());
    mainPanel->setBounds (0, 0, width, height);
    setSize (width, height);

    addMouseListener (&clickGuard, true);
    addMouseListener (&zoomFollower, true);
    zoomSetting->addChangeListener (&zoomFollower);
    applyZoom();
}

Editor::~Editor()
{
    // An open About window reads our styles and look-and-feel: it goes first.
    if (infoDialog != nullptr)
        delete infoDialog.getComponent();

    zoomSetting->removeChangeListener (&zoomFollower);
    removeMouseListener (&zoomFollower);
    removeMouseListener (&clickGuard);
    setLookAndFeel (nullptr);
}

void Editor::initMainPanel (AppState& appState)
{
    mainPanel = std::make_unique<MainPanel> (styles, appState, [this, &appState] { openInfoDialog (appState); });
    addAndMakeVisible (*mainPanel);
}

void Editor::openInfoDialog (AppState& appState)
{
    if (infoDialog != nullptr)
    {
        if (infoDialog->isVisible())
        {
            infoDialog->toFront (true);
            return;
        }

        // Closed but not yet deleted by the modal manager.
        delete infoDialog.getComponent();
    }

    auto content = std::make_unique<InfoDialogContent> (styles, appState.wrapperType,
                                                        EmbeddedPictures::setFor (getScreenScale()));
    content->setLookAndFeel (&lookAndFeel);
    const auto contentWidth = content->getWidth();
    const auto contentHeight = content->getHeight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::String ("About ") + ProjectInfo::projectName;
    options.dialogBackgroundColour = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (content.release());
    // The window takes its scale from this component: the face, zoomed and scaled by the host.
    options.componentToCentreAround = mainPanel.get();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Modal without blocking; the window deletes itself and its content when closed.
    infoDialog = options.launchAsync();

    // The window measured itself for a frame of its own before it switched to the native title
    // bar, which then handed that frame's space to the content. Give the content back its size
    // and centre the window again.
    infoDialog->setContentComponentSize (contentWidth, contentHeight);
    infoDialog->centreAroundComponent (this, infoDialog->getWidth(), infoDialog->getHeight());

    // The toolkit asks the window manager to activate the window before the window is mapped;
    // a window manager that maps it afterwards may then leave the keyboard where it was, and
    // Escape would not close the window. Asked again over its first second.
    activateInfoDialog (20);
}

void Editor::activateInfoDialog (int attempts)
{
    juce::Timer::callAfterDelay (50, [editor = juce::Component::SafePointer<Editor> (this), attempts]
    {
        auto* self = editor.getComponent();
        auto* dialog = self != nullptr ? self->infoDialog.getComponent() : nullptr;
        if (dialog == nullptr || ! dialog->isShowing())
            return;

        // Not only until it first has it: a host may take it back once more meanwhile (jalv.gtk3
        // does, now and then, as its own window loses the focus to the About window).
        if (auto* peer = dialog->getPeer(); peer != nullptr && ! peer->isFocused())
            dialog->toFront (true);
        if (attempts > 1)
            self->activateInfoDialog (attempts - 1);
    });
}

int Editor::fittingZoom (int width, int height) const
{
    // The largest step up to the chosen one whose size, times the host's scale, fits in the
    // usable area of the screen the editor is on (the main one before it is shown), with room
    // for a window's frame and title bar.
    auto chosen = zoomSetting->getPercent();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : nullptr;
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return chosen;

    const auto area = display->userArea.reduced (0, 40);
    const auto onScreen = [this] (int side, int percent)
    { return static_cast<double> (juce::roundToInt (side * percent / 100.0)) * hostScale; };
    while (chosen > ZoomSetting::steps.front()
           && (onScreen (width, chosen) > area.getWidth() || onScreen (height, chosen) > area.getHeight()))
        chosen = *std::prev (std::find (ZoomSetting::steps.begin(), ZoomSetting::steps.end(), chosen));
    return chosen;
}

void Editor::applyZoom()
{
    const int width = mainPanel->getWidth();
    const int height = mainPanel->getHeight();

    zoomPercent = fittingZoom (width, height);
    const auto zoom = static_cast<float> (zoomPercent) / 100.0f;
    mainPanel->setTransform (zoomPercent == 100 ? juce::AffineTransform() : juce::AffineTransform::scale (zoom));
    setSize (juce::roundToInt (width * zoom), juce::roundToInt (height * zoom));
    mainPanel->setScreenScale (getScreenScale());
}

void Editor::setScaleFactor (float newScale)
{
    if (! std::isfinite (newScale) || newScale <= 0.0f)
        return;

    hostScale = newScale;
    juce::AudioProcessorEditor::setScaleFactor (newScale);
    applyZoom();
}

float Editor::getScreenScale() const
{
    // The desktop's scale, once: a window's peer gives the display's own scale, to which JUCE's
    // global scale is added; a display's scale (before there is a window) has it already.
    auto& desktop = juce::Desktop::getInstance();
    float display = desktop.getGlobalScaleFactor();
    if (auto* peer = getPeer())
        display *= static_cast<float> (peer->getPlatformScaleFactor());
    else if (const auto* primary = desktop.getDisplays().getPrimaryDisplay())
        display = static_cast<float> (primary->scale);

    return static_cast<float> (zoomPercent) / 100.0f * hostScale * display;
}

void Editor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    // On a desktop of its own now, perhaps on a display of another scale.
    if (mainPanel != nullptr)
        mainPanel->setScreenScale (getScreenScale());
}

void Editor::showZoomMenu (juce::Component& clicked)
{
    juce::PopupMenu items;
    items.addSectionHeader ("Zoom");
    const auto chosen = zoomSetting->getPercent();
    for (const auto step : ZoomSetting::steps)
        items.addItem (juce::String (step) + " %", true, step == chosen,
                       [setting = juce::SharedResourcePointer<ZoomSetting>(), step] { setting->setPercent (step); });

    ParameterContextMenu::show (clicked, zoomMenuFocus, nullptr, items);
}

void Editor::ZoomFollower::mouseDown (const juce::MouseEvent& e)
{
    // On the face itself, its background picture or a meter: away from every control.
    auto* clicked = e.eventComponent;
    const bool onFace = clicked == editor.mainPanel.get()
                        || (clicked != nullptr && clicked->getParentComponent() == editor.mainPanel.get()
                            && (dynamic_cast<ExtendedImageComponent*> (clicked) != nullptr
                                || dynamic_cast<LevelMeterViewer*> (clicked) != nullptr));
    if (e.mods.isPopupMenu() && onFace && clicked->getParentComponent() != nullptr)
        editor.showZoomMenu (*clicked);
}
