/*
 * Tests the offline renderer both through its library calls (`OfflineRenderer::render`,
 * `renderBuffer`, `ResponsePlot`) and through the command-line tool run by the fixture's `cli`
 * helper. A render must equal a `Processor` run block by block with its latency dropped. It must
 * keep the input's length unless a tail is asked for, and pass audio below 44.1 kHz through
 * unchanged. Bad input must fail with a single error line and leave the folder as it was. Further
 * tests cover overwriting, several inputs into one folder, saving and reloading state, listing
 * parameters, the measured response and its picture, the demo files and the version string.
 */
#include "OfflineRenderer.h"
#include "plugin/ParameterIds.h"
#include "ResponsePlot.h"
#include "plugin/Processor.h"
#include "plugin/ProjectInfo.h"
#include "support/ReferenceMath.h"
#include "support/StderrCapture.h"
#include "tools/RenderFixture.h"

#include <gtest/gtest.h>

TEST_F (RenderFixture, OutputEqualsTheProcessorRunByHandWithLatencyCompensated)
{
    const double rate = 48000.0;
    const auto input = music (2, 20000, rate);
    const auto state = stateWith ({ { ParameterIds::hiShelfGain, 4.0f }, { ParameterIds::bell500HzGain, -3.0f }, { ParameterIds::tiltGain, 2.0f },
                                    { ParameterIds::analogEnabled, 1.0f }, { ParameterIds::colorAmount, 60.0f }, { ParameterIds::outputGain, -1.5f } });

    // By hand: a fresh processor with the same settings, the input followed by silence, in the
    // same block size, then the first L output samples dropped.
    StderrCapture quiet;
    Processor byHand;
    byHand.setStateInformation (state.getData(), (int) state.getSize());
    byHand.prepareToPlay (rate, 1024);
    const int latency = byHand.getLatencySamples();
    ASSERT_GT (latency, 0);
    // The padding is one block longer than input plus latency, so the whole-block loop still
    // covers every sample needed. For example, with latency L, 20000 + L + 1024 rounds down to a
    // multiple of 1024 that is at least 20000 + L.
    juce::AudioBuffer<float> padded (2, input.getNumSamples() + latency + 1024);
    padded.clear();
    for (int ch = 0; ch < 2; ++ch)
        padded.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
    juce::MidiBuffer midi;
    // Only full 1024-sample blocks are processed. Any remainder shorter than a block lies past the
    // samples the comparison reads.
    for (int pos = 0; pos + 1024 <= padded.getNumSamples(); pos += 1024)
    {
        // The view points into padded's own channels at offset pos, so `processBlock` writes its
        // output in place and padded ends up holding the processed signal.
        juce::AudioBuffer<float> view (padded.getArrayOfWritePointers(), 2, pos, 1024);
        byHand.processBlock (view, midi);
    }

    OfflineRenderer::Job job;
    job.input = writeWav ("in.wav", input, rate);
    job.output = folder.getChildFile ("out.wav");
    OfflineRenderer::Summary summary;
    const auto result = OfflineRenderer::render (state, job, summary);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    // With no bit depth set on the job, the summary is expected to report 32 bits.
    EXPECT_EQ (summary.latency, latency);
    EXPECT_EQ (summary.bitsPerSample, 32);

    const auto rendered = readAudio (job.output);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (ch, i), padded.getSample (ch, i + latency)) << "channel " << ch << " sample " << i;

    // The input peak is the largest absolute sample over all channels, which is what
    // `getMagnitude` returns for the whole buffer.
    EXPECT_NEAR (summary.in.peak, input.getMagnitude (0, input.getNumSamples()), 1e-6);
}

TEST_F (RenderFixture, DefaultSettingsAreTheInputThroughTheOversamplingFiltersSampleAligned)
{
    // A 1 kHz tone at the defaults comes out at the same level and phase: the latency is gone.
    const double rate = 48000.0;
    juce::AudioBuffer<float> input (1, 24000);
    ref::fillSine (input, 1000.0, rate, 0.5);
    juce::AudioBuffer<float> output;
    StderrCapture quiet;
    OfflineRenderer::renderBuffer (stateWith ({}), input, rate, false, output);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    // The tone is measured from sample 4800 to the end, leaving the first 0.1 s at 48 kHz out of
    // the measurement.
    const auto in = ref::toneComponent (input.getReadPointer (0), 4800, 24000, 1000.0, rate);
    const auto out = ref::toneComponent (output.getReadPointer (0), 4800, 24000, 1000.0, rate);
    // A tolerance of 0.005 on an amplitude of 0.5 allows a 1 % level change.
    EXPECT_NEAR (std::abs (out), std::abs (in), 0.005);
    // Phase within a small fraction of a sample at 1 kHz (one sample is 7.5 degrees).
    EXPECT_NEAR (std::arg (out / in), 0.0, 2 * ref::pi * 1000.0 / rate * 0.25);
}

TEST_F (RenderFixture, TailAppendsTheTailLength)
{
    juce::AudioBuffer<float> input (1, 4800), output;
    ref::fillSine (input, 300.0, 48000.0, 0.3);
    StderrCapture quiet;
    OfflineRenderer::renderBuffer (stateWith ({}), input, 48000.0, true, output);
    // With the tail enabled, 21600 samples (0.45 s at 48 kHz) follow the 4800 input samples.
    EXPECT_EQ (output.getNumSamples(), 4800 + 21600);
}

TEST_F (RenderFixture, BadInputsFailWithAClearLineAndLeaveNothingBehind)
{
    const auto wav = writeWav ("in.wav", music (1, 4800, 48000.0), 48000.0, 24);
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    folder.getChildFile ("bad.state").replaceWithText ("garbage");
    const auto out = folder.getChildFile ("out.wav").getFullPathName();

    struct Case { const char* name; juce::StringArray args; const char* mentions; };
    const Case cases[] = {
        { "missing input", { folder.getChildFile ("nope.wav").getFullPathName(), "-o", out }, "nope.wav" },
        { "not audio", { folder.getChildFile ("notes.txt").getFullPathName(), "-o", out }, "notes.txt" },
        { "unknown parameter", { wav.getFullPathName(), "-o", out, "--set", "shine=3" }, "shine" },
        { "out of range", { wav.getFullPathName(), "-o", out, "--set", "tiltGain=7" }, "tiltGain" },
        { "beyond float's range", { wav.getFullPathName(), "-o", out, "--set", "tiltGain=-1e39" }, "tiltGain" },
        { "not a number", { wav.getFullPathName(), "-o", out, "--set", "outputGain=loud" }, "loud" },
        { "not on or off", { wav.getFullPathName(), "-o", out, "--set", "analogEnabled=maybe" }, "maybe" },
        { "bad state", { wav.getFullPathName(), "-o", out, "--state", folder.getChildFile ("bad.state").getFullPathName() }, "bad.state" },
        { "unwritable format", { wav.getFullPathName(), "-o", folder.getChildFile ("out.mp4").getFullPathName() }, "out.mp4" },
        { "float into FLAC", { wav.getFullPathName(), "-o", folder.getChildFile ("out.flac").getFullPathName(), "--bits", "32f" }, "FLAC" },
        { "overwrite the input", { wav.getFullPathName(), "-o", wav.getFullPathName(), "--force" }, "in.wav" },
    };

    const auto before = filesInFolder();
    for (const auto& c : cases)
    {
        const auto run = cli (c.args);
        EXPECT_NE (run.exitCode, 0) << c.name;
        EXPECT_TRUE (run.output.contains ("talvo-render: error:")) << c.name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (c.mentions)) << c.name << ": " << run.output;
        // The trimmed output must contain no newline, so each failure prints exactly one line.
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << c.name << " should be one line: " << run.output;
        // The folder's file list must match the snapshot after every case, so no partial output or
        // state survives a failure.
        EXPECT_EQ (filesInFolder(), before) << c.name;
    }
    EXPECT_EQ (readAudio (wav).getNumSamples(), 4800);
}

TEST_F (RenderFixture, ExistingOutputIsOnlyReplacedWithForce)
{
    const auto wav = writeWav ("in.wav", music (2, 4800, 44100.0), 44100.0, 16);
    const auto out = folder.getChildFile ("out.wav");
    // A text file stands at the output path, so the untouched check below can compare its exact
    // contents.
    out.replaceWithText ("precious");

    auto run = cli ({ wav.getFullPathName(), "-o", out.getFullPathName() });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("--force"));
    EXPECT_EQ (out.loadFileAsString(), "precious");

    run = cli ({ wav.getFullPathName(), "-o", out.getFullPathName(), "--force", "--quiet" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // With `--quiet` a successful run prints nothing at all.
    EXPECT_EQ (run.output, "");
    double rate = 0;
    const auto audio = readAudio (out, &rate);
    EXPECT_EQ (audio.getNumSamples(), 4800);
    // The output keeps the input's 44100 Hz rate and its 4800 samples.
    EXPECT_EQ (rate, 44100.0);
}

TEST_F (RenderFixture, SeveralInputsIntoAFolderWithSummaryStateAndLowRateWarning)
{
    const auto a = writeWav ("a.wav", music (2, 9600, 48000.0), 48000.0, 24);
    const auto b = writeWav ("b.wav", music (1, 3200, 32000.0), 32000.0, 16);
    const auto outFolder = folder.getChildFile ("rendered");
    const auto savedState = folder.getChildFile ("used.state");

    const auto run = cli ({ a.getFullPathName(), b.getFullPathName(), "-o", outFolder.getFullPathName(), "--set",
                            "lowShelfGain=3", "--save-state", savedState.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("48000 Hz, 2 channels, 24-bit")) << run.output;
    EXPECT_TRUE (run.output.contains ("latency compensated")) << run.output;
    // Only b.wav, at 32000 Hz, draws the warning; a.wav at 48000 Hz gets the summary line checked
    // above.
    EXPECT_TRUE (run.output.contains ("talvo-render: warning: 'b.wav' is at 32000 Hz")) << run.output;

    // Below 44.1 kHz the plug-in passes audio through: the output is the input.
    const auto bIn = readAudio (b), bOut = readAudio (outFolder.getChildFile ("b.wav"));
    ASSERT_EQ (bOut.getNumSamples(), bIn.getNumSamples());
    for (int i = 0; i < bIn.getNumSamples(); ++i)
        ASSERT_EQ (bOut.getSample (0, i), bIn.getSample (0, i));
    EXPECT_EQ (readAudio (outFolder.getChildFile ("a.wav")).getNumSamples(), 9600);

    // The saved state holds the setting and loads back.
    juce::MemoryBlock state;
    ASSERT_TRUE (savedState.loadFileAsData (state));
    StderrCapture quiet;
    Processor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    // The restored processor must hold 3 dB for lowShelfGain, the one value set on the command
    // line.
    EXPECT_FLOAT_EQ (restored.getAppState().parameters.getRawParameterValue (ParameterIds::lowShelfGain.getParamID())->load(), 3.0f);

    const auto withState = cli ({ a.getFullPathName(), "-o", folder.getChildFile ("c.flac").getFullPathName(),
                                  "--state", savedState.getFullPathName(), "--bits", "16" });
    EXPECT_EQ (withState.exitCode, 0) << withState.output;
    EXPECT_EQ (readAudio (folder.getChildFile ("c.flac")).getNumSamples(), 9600);
}

TEST_F (RenderFixture, ListShowsTheEightParameters)
{
    const auto run = cli ({ "--list" });
    EXPECT_EQ (run.exitCode, 0);
    for (const auto* id : { "hiShelfGain", "lowShelfGain", "bell500HzGain", "bell2kHzGain", "tiltGain", "analogEnabled",
                            "colorAmount", "outputGain" })
        EXPECT_TRUE (run.output.contains (id)) << id;
    // The listing shows each range with its unit: gains as "-10.0 .. 10.0 dB", colorAmount as "0
    // .. 100 %".
    EXPECT_TRUE (run.output.contains ("-10.0 .. 10.0 dB"));
    EXPECT_TRUE (run.output.contains ("0 .. 100 %"));
}

TEST_F (RenderFixture, MeasuredResponseFollowsTheCookbookAndThePlotShowsIt)
{
    StderrCapture quiet;
    const auto response = ResponsePlot::measure (stateWith ({ { ParameterIds::hiShelfGain, 6.0f } }), 31);
    // The reference is `ref::highShelf` with 48000, 12000, 1.0 and +6 dB. Points below 16 kHz must
    // lie within 0.1 dB of its magnitude.
    const auto shelf = ref::highShelf (48000.0, 12000.0, 1.0, 6.0);
    for (const auto& p : response)
    {
        if (p.frequency < 16000.0)   // above that the oversampling filters' passband edge adds its droop
        {
            EXPECT_NEAR (p.gainDb, shelf.magnitudeDb (p.frequency, 48000.0), 0.1) << p.frequency << " Hz";
        }
    }

    const auto file = folder.getChildFile ("plot.png");
    ASSERT_TRUE (ResponsePlot::writePng (ResponsePlot::draw (response, "hiShelfGain=6.0dB"), file, false).wasOk());
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), ResponsePlot::width);
    EXPECT_EQ (image.getHeight(), ResponsePlot::height);

    // At 14 kHz the curve (orange) lies above the 0 dB line, at 100 Hz on it.
    const auto axes = ResponsePlot::axesFor (response);
    // Scans the pixel column at the frequency's x from the top of the plot area down. It returns
    // the first row whose colour falls in the orange range (red above 180, green below 120, blue
    // below 90), or -1 if none does.
    auto curveRowAt = [&] (double frequency)
    {
        const int x = juce::roundToInt (axes.xFor (frequency));
        for (int y = int (axes.area.getY()); y < int (axes.area.getBottom()); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() < 90)
                return y;
        }
        return -1;
    };
    const auto zeroRow = axes.yFor (0.0);
    // Rows grow downward, so at 14 kHz the curve must sit at least 15 % of the plot height above
    // the 0 dB row.
    EXPECT_LT (curveRowAt (14000.0), zeroRow - axes.area.getHeight() * 0.15f);
    // At 100 Hz the curve must be within 4 rows of the 0 dB line.
    EXPECT_NEAR (curveRowAt (100.0), zeroRow, 4.0);
}

TEST_F (RenderFixture, DemoWritesItsFiles)
{
    const auto demoFolder = folder.getChildFile ("demo");
    const auto run = cli ({ "--demo", demoFolder.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto in = readAudio (demoFolder.getChildFile ("talvo-demo-input.wav"));
    const auto out = readAudio (demoFolder.getChildFile ("talvo-demo-output.wav"));
    // The demo input is 6 seconds at 48 kHz, 288000 samples, and the output keeps that length.
    EXPECT_EQ (in.getNumSamples(), 6 * 48000);
    EXPECT_EQ (out.getNumSamples(), in.getNumSamples());
    // An RMS above 0.01 on the first channel shows the demo output is not silence.
    EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 0.01f);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (demoFolder.getChildFile ("talvo-demo-response.png")).isValid());
    EXPECT_TRUE (run.output.contains ("talvo-demo-output.wav"));
}

TEST_F (RenderFixture, VersionIsTheOneThePlugInReports)
{
    // project()'s version reaches the plug-in formats through JUCE's plug-in definitions and
    // talvo-render and the About box through ProjectInfo: all must say the same.
    const auto run = cli ({ "--version" });
    EXPECT_EQ (run.exitCode, 0);
    // The version output is exactly "TALVO ", the version string and one newline.
    EXPECT_EQ (run.output, juce::String ("TALVO ") + JucePlugin_VersionString + "\n");
    EXPECT_STREQ (ProjectInfo::versionString, JucePlugin_VersionString);
    EXPECT_STREQ (ProjectInfo::projectName, JucePlugin_Name);
}
