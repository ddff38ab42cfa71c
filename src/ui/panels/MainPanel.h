#pragma once

#include "plugin/AppState.h"
#include "ui/components/ExtendedImageComponent.h"
#include "ui/components/ImageSwitch.h"
#include "ui/components/StripImageRotary.h"
#include "ui/components/StyledComponent.h"
#include "ui/panels/InfoButton.h"
#include "ui/viewers/LevelMeterViewer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The whole face of the plug-in: the background picture with the seven knobs, the analogue
// switch, the info button and the two level meters, which show through windows in the
// background. Laid out by EditorLayout on the background's design grid, scaled by uiScale.
//
// Its pictures suit the screen it is shown on: at one screen pixel to the face's pixel, each is
// prepared once at its component's size and drawn pixel on pixel; up to 1.75 the standard set is
// drawn scaled; beyond, the fine set. The editor tells it the screen's scale; a paint at another
// scale (a host's that it was not told about) makes it change its pictures right after.
class MainPanel : public StyledComponent, public juce::Component, private juce::AsyncUpdater
{
public:
    // onInfoClicked is handed to the info button unchanged.
    MainPanel (const StylesStore& stylesToUse, AppState& appStateToUse, std::function<void()> onInfoClicked);
    ~MainPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Screen pixels to the face's pixel: the zoom times the host's or the desktop's scale.
    void setScreenScale (float screenPixelsPerFacePixel);

private:
    void handleAsyncUpdate() override;
    // Hands every picture component the pictures for the screen scale and its size.
    void applyPictures();
    AppState& appState;
    std::unique_ptr<ExtendedImageComponent> background;
    std::unique_ptr<InfoButton> infoButton;
    std::array<std::unique_ptr<StripImageRotary>, 7> knobs; // as EditorLayout::knobs
    std::unique_ptr<ImageSwitch> analogSwitch;
    std::unique_ptr<LevelMeterViewer> inputMeter;
    std::unique_ptr<LevelMeterViewer> outputMeter;
    float scale;
    float screenScale = 1.0f;
    float paintedScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};
