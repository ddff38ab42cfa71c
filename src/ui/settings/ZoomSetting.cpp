#include "ui/settings/ZoomSetting.h"

#include <cstdlib>

namespace
{
constexpr const char* zoomKey = "zoomPercent";

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options result;
    // XML, which JUCE writes to a temporary file and renames over the old one.
    result.storageFormat = juce::PropertiesFile::storeAsXML;
    // Written when the choice is made, never later from a timer.
    result.millisecondsBeforeSaving = -1;
    return result;
}
} // namespace

ZoomSetting::ZoomSetting() : ZoomSetting (defaultFile())
{
}

ZoomSetting::ZoomSetting (const juce::File& settingsFile) : file (settingsFile, options())
{
}

ZoomSetting::~ZoomSetting() = default;

juce::File ZoomSetting::defaultFile()
{
    return juce::File ("~/.config/TALVO/editor.settings");
}

int ZoomSetting::getPercent()
{
    // Reading keeps the values held when there is no file, so a choice that could not be written
    // holds in this process.
    file.reload();
    return nearestStep (file.getIntValue (zoomKey, 100));
}

void ZoomSetting::setPercent (int newPercent)
{
    file.getFile().getParentDirectory().createDirectory();
    file.setValue (zoomKey, nearestStep (newPercent));
    file.saveIfNeeded();
    sendSynchronousChangeMessage();
}

int ZoomSetting::nearestStep (int value)
{
    if (value < steps.front() - 12 || value > steps.back() + 12)
        return 100;

    int best = steps.front();
    for (const auto step : steps)
        if (std::abs (step - value) < std::abs (best - value))
            best = step;
    return best;
}
