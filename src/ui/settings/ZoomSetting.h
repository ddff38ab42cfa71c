#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>

// The user's zoom of the face: one of five steps from 100 to 200 %, shared by every editor of
// the process and remembered for new ones in a small settings file of TALVO's own
// (~/.config/TALVO/editor.settings), never in the plug-in's state. The file is written whole
// (to a temporary file, then renamed), so that two processes writing at once leave a valid
// file; a missing, damaged or unwritable file leaves the zoom at 100 %.
class ZoomSetting : public juce::ChangeBroadcaster
{
public:
    static constexpr std::array<int, 5> steps { 100, 125, 150, 175, 200 };

    // The settings file in the user's home folder.
    ZoomSetting();
    // The settings file at this path.
    explicit ZoomSetting (const juce::File& settingsFile);
    ~ZoomSetting() override;

    static juce::File defaultFile();

    // The chosen step, in percent, as the file holds it now (another process may have changed
    // it), or as chosen here if no file could be written.
    int getPercent();
    // Chooses a step (a value between steps goes to the nearest), writes the file and tells the
    // listeners (every open editor) at once, on this thread.
    void setPercent (int percent);

    // The nearest step to a value; 100 for one that is not a number of percent.
    static int nearestStep (int percent);

private:
    juce::PropertiesFile file;

    JUCE_DECLARE_NON_COPYABLE (ZoomSetting)
};
