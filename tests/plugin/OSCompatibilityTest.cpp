/*
 * Tests the check of the running macOS version against the minimum in ProjectInfo: parsing both
 * version strings, comparing them, building the warning text, and the factory that returns either
 * the full Processor or an inert NullProcessor after passing a title and message to a callback. A
 * malformed minimum throws std::runtime_error with a fixed message, both from parsing and from the
 * factory. The last test holds NullProcessor to leaving audio, host state and stderr as they were.
 */
#include "plugin/NullProcessor.h"
#include "plugin/OSCompatibility.h"
#include "plugin/Processor.h"
#include "plugin/ProjectInfo.h"
#include "plugin/macOSCompatibility.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST (OSCompatibility, RunningVersionsAgainstTheMinimum)
{
    // The minimum keeps all three fields; the patch 6 shows up in the warning text, not in the
    // support decision below.
    const auto required = OSCompatibility::parseRequiredVersion (ProjectInfo::minMacOSVersion);
    EXPECT_EQ (required.major, 10);
    EXPECT_EQ (required.minor, 13);
    EXPECT_EQ (required.patch, 6);

    struct Case { const char* productVersion; int major, minor; bool supported; };
    // "10.13.0" counts as supported although the minimum is 10.13.6, so a running patch below the
    // minimum's never makes a version unsupported. A lone "14", an empty string and "beta.x" come
    // out as 10.0, below the minimum, and "0.5" comes out as 5.0.
    for (auto c : { Case { "10.13.0", 10, 13, true }, Case { "10.13.2", 10, 13, true }, Case { "10.13.6", 10, 13, true },
                    Case { "11.0.1", 11, 0, true }, Case { "12.7", 12, 7, true }, Case { "14.2.1", 14, 2, true },
                    Case { "10.12.6", 10, 12, false }, Case { "10.9", 10, 9, false }, Case { "14", 10, 0, false },
                    Case { "", 10, 0, false }, Case { "beta.x", 10, 0, false }, Case { "0.5", 5, 0, false } })
    {
        const auto running = OSCompatibility::parseRunningVersion (c.productVersion);
        EXPECT_EQ (running.major, c.major) << "'" << c.productVersion << "'";
        EXPECT_EQ (running.minor, c.minor) << "'" << c.productVersion << "'";
        EXPECT_EQ (OSCompatibility::isSupported (running, required), c.supported) << "'" << c.productVersion << "'";
    }
}

TEST (OSCompatibility, WarningTexts)
{
    EXPECT_EQ (OSCompatibility::warningTitle(), "TALVO - Compatibility Error");
    // The running version is printed as major.minor only ("10.12."), the minimum with all three
    // fields; a two-part minimum such as "10.13" is printed with patch 0.
    EXPECT_EQ (OSCompatibility::warningMessage (OSCompatibility::parseRequiredVersion ("10.13.6"),
                                                OSCompatibility::parseRunningVersion ("10.12.6")),
               "This plugin requires macOS 10.13.6 or later.\n\nYour current macOS version appears to be 10.12.\n\n"
               "Please update your macOS.");
    EXPECT_EQ (OSCompatibility::warningMessage (OSCompatibility::parseRequiredVersion ("10.13"),
                                                OSCompatibility::parseRunningVersion ("")),
               "This plugin requires macOS 10.13.0 or later.\n\nYour current macOS version appears to be 10.0.\n\n"
               "Please update your macOS.");
}

TEST (OSCompatibility, MalformedMinimumConstantsThrow)
{
    struct Case { const char* constant; const char* message; };
    // Each message names ProjectInfo::minMacOSVersion whatever string is passed, so the strings
    // here stand for that constant.
    const Case cases[] = {
        { "11", "Invalid macOS version format in ProjectInfo::minMacOSVersion. Expected format: major.minor[.patch]" },
        { "", "Invalid macOS version format in ProjectInfo::minMacOSVersion. Expected format: major.minor[.patch]" },
        { "0.5", "Invalid macOS version numbers in ProjectInfo::minMacOSVersion. Major version must be positive, "
                 "minor version must be non-negative." },
        { "10.-1", "Invalid macOS version numbers in ProjectInfo::minMacOSVersion. Major version must be positive, "
                   "minor version must be non-negative." },
    };
    for (const auto& c : cases)
    {
        try
        {
            OSCompatibility::parseRequiredVersion (c.constant);
            ADD_FAILURE() << "no exception for '" << c.constant << "'";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), c.message);
        }
    }
    // A malformed minimum throws from the factory too, even with a running version that would be
    // supported, instead of giving any processor.
    EXPECT_THROW (OSCompatibility::createProcessor ("11", juce::String ("14.2"), {}), std::runtime_error);
}

TEST (OSCompatibility, FactoryGivesTheRealProcessorOrAWarningAndAnInertOne)
{
    StderrCapture quiet;
    std::vector<std::pair<juce::String, juce::String>> warnings;
    // Records each title and message the factory hands over, so the warnings can be counted per
    // instance.
    const auto collect = [&] (const juce::String& title, const juce::String& message) { warnings.emplace_back (title, message); };

    auto supported = OSCompatibility::createProcessor ("10.13.6", juce::String ("12.7"), collect);
    EXPECT_NE (dynamic_cast<Processor*> (supported.get()), nullptr);
    EXPECT_TRUE (warnings.empty());

    // Every instance on an old system gets its own warning.
    for (int i = 0; i < 2; ++i)
    {
        auto old = OSCompatibility::createProcessor ("10.13.6", juce::String ("10.12.6"), collect);
        EXPECT_NE (dynamic_cast<NullProcessor*> (old.get()), nullptr);
    }
    // Two instances on an old system give two warnings, and the supported one above gave none.
    ASSERT_EQ (warnings.size(), 2u);
    EXPECT_EQ (warnings[0].first, "TALVO - Compatibility Error");
    EXPECT_TRUE (warnings[0].second.contains ("appears to be 10.12."));

    // Where there is no macOS (this platform layer reports none), the minimum does not apply.
    auto elsewhere = OSCompatibility::createProcessor ("10.13.6", std::nullopt, collect);
    EXPECT_NE (dynamic_cast<Processor*> (elsewhere.get()), nullptr);
    EXPECT_EQ (warnings.size(), 2u);
}

TEST (OSCompatibility, ThisPlatformIsNotMacAndGetsTheFullProcessor)
{
#if ! JUCE_MAC
    // Off macOS the product version is empty, and the plug-in's entry point gives the full
    // Processor.
    EXPECT_FALSE (macOSCompatibility::getProductVersion().has_value());
    StderrCapture quiet;
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    EXPECT_NE (dynamic_cast<Processor*> (plugin.get()), nullptr);
#else
    EXPECT_TRUE (macOSCompatibility::getProductVersion().has_value());
#endif
}

TEST (NullProcessor, IsInert)
{
    // Read at the end: nothing the inert processor does may write to stderr.
    StderrCapture capture;
    NullProcessor inert;
    EXPECT_EQ (inert.getName(), "TALVO (incompatible)");
    EXPECT_EQ (inert.getBusCount (true), 0);
    EXPECT_EQ (inert.getBusCount (false), 0);
    EXPECT_TRUE (inert.getParameters().isEmpty());
    EXPECT_FALSE (inert.hasEditor());
    EXPECT_EQ (inert.createEditor(), nullptr);
    EXPECT_FALSE (inert.acceptsMidi());
    EXPECT_FALSE (inert.producesMidi());
    EXPECT_FALSE (inert.isMidiEffect());
    EXPECT_EQ (inert.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (inert.getNumPrograms(), 1);
    EXPECT_EQ (inert.getCurrentProgram(), 0);
    // Program changes are ignored: there is one program and the index stays 0.
    inert.setCurrentProgram (3);
    EXPECT_EQ (inert.getCurrentProgram(), 0);
    EXPECT_EQ (inert.getProgramName (0), "");

    juce::MemoryBlock hostBlock ("host data", 9);
    // The host's block is left exactly as it was, neither cleared nor appended to.
    inert.getStateInformation (hostBlock);
    EXPECT_EQ (hostBlock, juce::MemoryBlock ("host data", 9));
    // Arbitrary bytes as state must be taken without output; the empty capture at the end checks
    // this.
    inert.setStateInformation ("VC2!", 4);

    inert.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, float (i));
        buffer.setSample (1, i, -float (i));
    }
    juce::MidiBuffer midi;
    // Audio passes through untouched: the floats are compared exactly, so every sample must keep
    // its bits.
    inert.processBlock (buffer, midi);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), float (i));
        ASSERT_EQ (buffer.getSample (1, i), -float (i));
    }
    inert.releaseResources();
    EXPECT_EQ (capture.text(), "");
}
