#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

// Checks the running macOS against the oldest supported release each time the host creates an
// instance, and hands out an inert processor with a warning where the system is too old.
class OSCompatibility
{
public:
    struct RequiredVersion
    {
        int major = 0, minor = 0, patch = 0;
    };

    struct RunningVersion
    {
        int major = 10, minor = 0;
    };

    using WarningSink = std::function<void (const juce::String& title, const juce::String& message)>;

    // Parses a "major.minor[.patch]" constant. Throws std::runtime_error for a malformed one.
    static RequiredVersion parseRequiredVersion (const juce::String& constant);

    // Reads major and minor from the system name "Mac OSX " + productVersion; 10.0 when the text
    // cannot be read.
    static RunningVersion parseRunningVersion (const juce::String& productVersion);

    static bool isSupported (RunningVersion running, RequiredVersion required) noexcept;

    static juce::String warningTitle();
    static juce::String warningMessage (RequiredVersion required, RunningVersion running);

    // The plug-in factory: the real processor on a supported system (or where macOS does not
    // apply, productVersion empty), otherwise a warning through `warn` and an inert processor.
    static std::unique_ptr<juce::AudioProcessor> createProcessor (const juce::String& minVersionConstant,
                                                                  const std::optional<juce::String>& productVersion,
                                                                  const WarningSink& warn);

    // The factory as the plug-in wrappers call it: the build's minimum, the running system and
    // an asynchronous warning box.
    static std::unique_ptr<juce::AudioProcessor> createProcessor();

    static void showWarningBox (const juce::String& title, const juce::String& message);
};
