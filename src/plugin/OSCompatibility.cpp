/*
 * Chooses which processor the host gets. The required macOS version is parsed from a build
 * constant and the running version from the product version string. The two are compared by major
 * and minor. When the system is too old, a warning is sent through a sink and an inert processor
 * is returned instead of the real one. createPluginFilter hands the result to the plug-in wrapper.
 */
#include "plugin/OSCompatibility.h"

#include "plugin/NullProcessor.h"
#include "plugin/Processor.h"
#include "plugin/ProjectInfo.h"
#include "plugin/macOSCompatibility.h"

#include <stdexcept>

// "11.0" gives 11.0.0, and "12.3.1" gives 12.3.1. "11" throws because it has only one token.
// "abc.1" throws because a non-numeric token reads as 0, which is not a valid major.
OSCompatibility::RequiredVersion OSCompatibility::parseRequiredVersion (const juce::String& constant)
{
    juce::StringArray tokens;
    tokens.addTokens (constant, ".", {});

    if (tokens.size() < 2)
        throw std::runtime_error ("Invalid macOS version format in ProjectInfo::minMacOSVersion. "
                                  "Expected format: major.minor[.patch]");

    RequiredVersion version;
    version.major = tokens[0].getIntValue();
    version.minor = tokens[1].getIntValue();
    version.patch = tokens.size() >= 3 ? tokens[2].getIntValue() : 0;

    if (version.major < 1 || version.minor < 0)
        throw std::runtime_error ("Invalid macOS version numbers in ProjectInfo::minMacOSVersion. "
                                  "Major version must be positive, minor version must be non-negative.");

    return version;
}

// The text is split at spaces and dots, and the first token that reads as a positive integer is
// taken as the major, with the token after it as the minor. "14.2.1" becomes Mac, OSX, 14, 2, 1,
// which gives 14.2.
OSCompatibility::RunningVersion OSCompatibility::parseRunningVersion (const juce::String& productVersion)
{
    const auto name = "Mac OSX " + productVersion;
    RunningVersion running;

    // A version with no dot, such as "14", keeps the 10.0 default.
    if (! name.containsChar ('.'))
        return running;

    juce::StringArray tokens;
    tokens.addTokens (name, " .", {});
    if (tokens.size() < 2)
        return running;

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto value = tokens[i].getIntValue();
        if (value > 0)
        {
            running.major = value;
            const auto next = i + 1 < tokens.size() ? tokens[i + 1].getIntValue() : 0;
            // A missing or non-positive minor is read as 0, so "15.x" gives 15.0.
            running.minor = next > 0 ? next : 0;
            return running;
        }
    }

    return running;
}

// The patch number takes no part in the comparison. Against 12.5, running 13.0 passes on its
// major, 12.5 passes on an equal minor, and 12.4 fails.
bool OSCompatibility::isSupported (RunningVersion running, RequiredVersion required) noexcept
{
    return running.major > required.major || (running.major == required.major && running.minor >= required.minor);
}

juce::String OSCompatibility::warningTitle()
{
    return juce::String (ProjectInfo::projectName) + " - Compatibility Error";
}

juce::String OSCompatibility::warningMessage (RequiredVersion required, RunningVersion running)
{
    return "This plugin requires macOS " + juce::String (required.major) + "." + juce::String (required.minor) + "."
           + juce::String (required.patch) + " or later.\n\nYour current macOS version appears to be "
           + juce::String (running.major) + "." + juce::String (running.minor) + ".\n\nPlease update your macOS.";
}

std::unique_ptr<juce::AudioProcessor> OSCompatibility::createProcessor (const juce::String& minVersionConstant,
                                                                       const std::optional<juce::String>& productVersion,
                                                                       const WarningSink& warn)
{
    // The constant is parsed before the platform check, so a malformed one throws on every system,
    // not only on macOS.
    const auto required = parseRequiredVersion (minVersionConstant);

    // Off macOS there is no macOS version to compare with: the minimum does not apply.
    if (! productVersion.has_value())
        return std::make_unique<Processor>();

    const auto running = parseRunningVersion (*productVersion);
    if (isSupported (running, required))
        return std::make_unique<Processor>();

    // An empty sink is allowed. In that case the inert processor is returned without any warning.
    if (warn)
        warn (warningTitle(), warningMessage (required, running));
    return std::make_unique<NullProcessor>();
}

std::unique_ptr<juce::AudioProcessor> OSCompatibility::createProcessor()
{
    return createProcessor (ProjectInfo::minMacOSVersion, macOSCompatibility::getProductVersion(), showWarningBox);
}

void OSCompatibility::showWarningBox (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", nullptr,
                                            nullptr);
}

// Entry point of every plug-in format's wrapper.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Ownership of the new processor passes to the caller through release().
    return OSCompatibility::createProcessor().release();
}
