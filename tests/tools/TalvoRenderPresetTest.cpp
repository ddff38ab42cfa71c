/*
 * Checks the renderer's command-line preset options against the factory preset table. It runs the
 * tool through the fixture's `cli` helper and inspects the files it writes. Rendering a preset by
 * name must give, sample for sample, what passing each of its values with `--set` gives. A `--set`
 * given after `--preset` must override just that parameter. An unknown name, or a preset together
 * with `--state`, must be refused on one line with nothing written. `--list-presets` must print
 * two lines per preset.
 */
#include "plugin/FactoryPresets.h"
#include "plugin/Processor.h"
#include "support/StderrCapture.h"
#include "tools/RenderFixture.h"

#include <gtest/gtest.h>

namespace
{
// "--set ID=VALUE" for each of the preset's eight values, written out from the table.
juce::StringArray setOptionsFor (const FactoryPresets::Preset& preset)
{
    juce::StringArray args;
    // Each entry adds two separate arguments, the flag and then "ID=VALUE". The value text comes
    // from `juce::String`'s float conversion, so the by-settings run only matches the by-name run
    // when that text reads back as the table's value.
    for (const auto& [id, value] : preset.values())
        args.addArray ({ "--set", id + "=" + juce::String (value) });
    return args;
}
}

TEST_F (RenderFixture, EveryPresetRendersExactlyWhatSettingItsEightValuesRenders)
{
    const auto input = writeWav ("in.wav", music (2, 6000, 48000.0), 48000.0);
    const auto flat = folder.getChildFile ("flat.wav");
    // This baseline has no preset and no `--set`. The 32-bit float output keeps samples
    // unquantised, so the comparisons below can use exact equality.
    ASSERT_EQ (cli ({ input.getFullPathName(), "-o", flat.getFullPathName(), "--bits", "32f", "--quiet" }).exitCode, 0);
    const auto flatAudio = readAudio (flat);

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        // The same two file names are reused for every preset, so each run from the second preset
        // on finds them present and needs `--force`.
        const auto byName = folder.getChildFile ("by-name.wav"), bySettings = folder.getChildFile ("by-settings.wav");
        auto run = cli ({ input.getFullPathName(), "-o", byName.getFullPathName(), "--bits", "32f", "--force", "--preset", preset.name });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        juce::StringArray args { input.getFullPathName(), "-o", bySettings.getFullPathName(), "--bits", "32f", "--force" };
        args.addArray (setOptionsFor (preset));
        run = cli (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto a = readAudio (byName), b = readAudio (bySettings);
        // Latency is compensated and no tail is requested, so the output keeps the input's 6000
        // samples.
        ASSERT_EQ (a.getNumSamples(), 6000);
        ASSERT_EQ (b.getNumSamples(), a.getNumSamples());
        bool differsFromFlat = false;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
                differsFromFlat = differsFromFlat || a.getSample (ch, i) != flatAudio.getSample (ch, i);
            }
        // Only the preset named "Flat" must render identically to the baseline; every other preset
        // must change at least one sample in some channel.
        EXPECT_EQ (differsFromFlat, juce::String (preset.name) != "Flat");
    }
}

TEST_F (RenderFixture, SetAfterAPresetChangesOnlyThatParameter)
{
    // The table is searched with a lower-case name while the command line gets "Vocal Presence",
    // so both spellings must resolve to the same preset.
    const auto* preset = FactoryPresets::find ("vocal presence");   // names match in any letter case
    ASSERT_NE (preset, nullptr);
    const auto saved = folder.getChildFile ("used.state");
    // This run renders no audio, only a response plot, yet it must still save the state it used.
    const auto run = cli ({ "--plot", folder.getChildFile ("plot.png").getFullPathName(), "--preset", "Vocal Presence",
                            "--set", "bell2kHzGain=-4", "--save-state", saved.getFullPathName(), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock state;
    ASSERT_TRUE (saved.loadFileAsData (state));
    StderrCapture quiet;
    Processor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    for (const auto& [id, value] : preset->values())
    {
        const auto* parameter = restored.getAppState().parameters.getRawParameterValue (id);
        // Every parameter keeps the preset's value except bell2kHzGain: the `--set` after
        // `--preset` replaces it with -4.
        EXPECT_EQ (parameter->load(), id == "bell2kHzGain" ? -4.0f : value) << id;
    }
}

TEST_F (RenderFixture, AnUnknownPresetOrAPresetWithAStateIsRefusedAndNothingIsWritten)
{
    const auto input = writeWav ("in.wav", music (1, 4800, 48000.0), 48000.0);
    juce::MemoryBlock defaultState;
    {
        StderrCapture quiet;
        Processor defaults;
        defaults.getStateInformation (defaultState);
    }
    const auto stateFile = folder.getChildFile ("defaults.state");
    // The state file holds a valid default state, so the second case can only fail because
    // `--preset` and `--state` are combined, not because the file is bad.
    ASSERT_TRUE (stateFile.replaceWithData (defaultState.getData(), defaultState.getSize()));
    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto saved = folder.getChildFile ("saved.state").getFullPathName();

    struct Case { const char* name; juce::StringArray args; juce::StringArray mentions; };
    const Case cases[] = {
        { "unknown name", { input.getFullPathName(), "-o", out, "--save-state", saved, "--preset", "Shiny" },
          juce::StringArray ("'Shiny'") },
        { "preset and state", { input.getFullPathName(), "-o", out, "--preset", "Flat", "--state", stateFile.getFullPathName() },
          { "--preset", "--state" } },
    };
    auto expectedMentions = FactoryPresets::names();   // the refusal of a name lists the valid ones

    const auto before = filesInFolder();
    for (const auto& c : cases)
    {
        const auto run = cli (c.args);
        EXPECT_NE (run.exitCode, 0) << c.name;
        // The error must start the output, which is stricter than the `contains` check the other
        // error tests use.
        EXPECT_TRUE (run.output.startsWith ("talvo-render: error:")) << c.name << ": " << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << c.name << " should be one line: " << run.output;
        for (const auto& m : c.mentions)
            EXPECT_TRUE (run.output.contains (m)) << c.name << ": " << run.output;
        if (juce::String (c.name) == "unknown name")
        {
            for (const auto& name : expectedMentions)
                EXPECT_TRUE (run.output.contains (name)) << name << ": " << run.output;
        }
        // The folder's file list is compared after each case, so neither refusal may leave any
        // file behind.
        EXPECT_EQ (filesInFolder(), before) << c.name;
    }
}

TEST_F (RenderFixture, ListPresetsShowsEveryPresetWithItsValues)
{
    const auto run = cli ({ "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    // `trimEnd` drops the final newline so `fromLines` yields no empty last line. Each preset
    // gives a name line followed by an indented values line.
    ASSERT_EQ (lines.size(), 2 * FactoryPresets::numPresets) << run.output;

    for (int i = 0; i < FactoryPresets::numPresets; ++i)
    {
        const auto& preset = FactoryPresets::all()[(size_t) i];
        EXPECT_EQ (lines[2 * i], preset.name);
        // The values as the plug-in shows them: one decimal in dB, whole percent, On/Off.
        auto dB = [&preset] (ParameterTable::Row row) { return juce::String (preset.plain[row], 1) + "dB"; };
        using namespace ParameterTable;
        // Gains use one decimal, so -4 prints as "-4.0dB". colorAmount is rounded to a whole
        // percent, so 37.6 prints as "38%". analogEnabled prints On above 0.5 and Off otherwise.
        const juce::String expected = "  hiShelfGain=" + dB (hiShelf) + " lowShelfGain=" + dB (lowShelf)
                                      + " bell500HzGain=" + dB (bell500Hz) + " bell2kHzGain=" + dB (bell2kHz)
                                      + " tiltGain=" + dB (tilt) + " analogEnabled=" + (preset.plain[analog] > 0.5f ? "On" : "Off")
                                      + " colorAmount=" + juce::String (juce::roundToInt (preset.plain[colour])) + "%"
                                      + " outputGain=" + dB (output);
        EXPECT_EQ (lines[2 * i + 1], expected);
    }
}
