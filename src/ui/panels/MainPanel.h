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
class MainPanel : public StyledComponent, public juce::Component
{
public:
    // onInfoClicked is handed to the info button unchanged.
    MainPanel (const StylesStore& stylesToUse, AppState& appStateToUse, std::function<void()> onInfoClicked);
    ~MainPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    AppState& appState;
    std::unique_ptr<ExtendedImageComponent> background;
    std::unique_ptr<InfoButton> infoButton;
    std::array<std::unique_ptr<StripImageRotary>, 7> knobs; // as EditorLayout::knobs
    std::unique_ptr<ImageSwitch> analogSwitch;
    std::unique_ptr<LevelMeterViewer> inputMeter;
    std::unique_ptr<LevelMeterViewer> outputMeter;
    float scale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};
