// talvo-render: renders audio files through TALVO without a DAW. See --help.

#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "ParameterSettings.h"
#include "RenderOptions.h"
#include "ResponsePlot.h"
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"
#include "plugin/ProjectInfo.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
// Errors and warnings go to stderr, which keeps them apart from listings on stdout and means
// --quiet never hides them.
void error (const juce::String& message) { std::fprintf (stderr, "talvo-render: error: %s\n", message.toRawUTF8()); }
void warning (const juce::String& message) { std::fprintf (stderr, "talvo-render: warning: %s\n", message.toRawUTF8()); }

struct Output
{
    bool quiet = false;
    // Carries normal results such as per-file summaries to stdout; --quiet turns these off.
    void print (const juce::String& text) const
    {
        if (! quiet)
            std::fprintf (stdout, "%s\n", text.toRawUTF8());
    }
};

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar
{
public:
    // The bar is active only when it is enabled and stderr is a terminal, so redirected stderr
    // never receives carriage-return redraws.
    ProgressBar (bool enabled, juce::String fileName) : active (enabled && isatty (STDERR_FILENO)), name (std::move (fileName)) {}
    ~ProgressBar()
    {
        // Blanks 80 columns only if something was drawn, so the next message starts on a clean
        // line.
        if (active && lastCells >= 0)
            std::fprintf (stderr, "\r%*s\r", 80, "");
    }

    void update (double fraction)
    {
        if (! active)
            return;
        // A 40-cell bar is redrawn only when the cell count changes; a fraction of 0.512 gives 20
        // cells, and later updates below 0.525 print nothing. The name is padded or cut to 24
        // columns.
        const int cells = juce::jlimit (0, 40, int (fraction * 40.0));
        if (cells == lastCells)
            return;
        lastCells = cells;
        std::fprintf (stderr, "\r%-24.24s [%s%s] %3d%%", name.toRawUTF8(), juce::String::repeatedString ("#", cells).toRawUTF8(),
                      juce::String::repeatedString (".", 40 - cells).toRawUTF8(), int (fraction * 100.0));
        std::fflush (stderr);
    }

private:
    bool active;
    juce::String name;
    int lastCells = -1;
};

// The file must decode to XML with an AppParams child, matched case-insensitively, before its
// bytes reach setStateInformation. Anything else is rejected with an error naming the file.
juce::Result loadState (const juce::File& file, Processor& processor)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return juce::Result::fail ("cannot read state file '" + file.getFullPathName() + "'");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), int (data.getSize()));
    bool hasParams = false;
    if (xml != nullptr)
        for (auto* child : xml->getChildIterator())
            hasParams = hasParams || child->getTagName().equalsIgnoreCase ("AppParams");
    if (! hasParams)
        return juce::Result::fail ("state file '" + file.getFullPathName() + "' does not decode as a TALVO state");

    processor.setStateInformation (data.getData(), int (data.getSize()));
    return juce::Result::ok();
}

// Uses the same temporary-then-move pattern as the plot: replaceWithData overwrites any leftover
// temporary, and on a failed write or move the temporary is deleted.
juce::Result writeFileAtomically (const juce::File& file, const juce::MemoryBlock& data, bool force)
{
    if (file.exists() && ! force)
        return juce::Result::fail ("'" + file.getFullPathName() + "' exists (use --force to replace it)");
    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".tmp");
    if (! temporary.replaceWithData (data.getData(), data.getSize()) || ! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        return juce::Result::fail ("cannot write '" + file.getFullPathName() + "'");
    }
    return juce::Result::ok();
}

// Each factory preset's name, then its eight values as the plug-in shows them.
juce::String describePresets()
{
    juce::String text;
    for (const auto& preset : FactoryPresets::all())
    {
        // A fresh processor per preset makes each listing start from defaults rather than from the
        // previous preset's values.
        Processor processor;
        FactoryPresets::apply (preset, processor.getAppState().parameters);
        text << preset.name << "\n  " << ParameterSettings::describeValues (processor) << "\n";
    }
    return text;
}

// Relative paths are taken against the working directory; JUCE's getChildFile leaves absolute
// paths as they are.
juce::File resolve (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

int renderFiles (const RenderOptions& options, const juce::MemoryBlock& state, const Output& out)
{
    const auto output = resolve (options.output);
    // Folder mode applies when there are several inputs or when -o names an existing folder. A
    // single input with -o naming a path that does not exist writes a file at that path, and in
    // folder mode each output keeps its input's file name.
    const bool intoFolder = options.inputs.size() > 1 || output.isDirectory();
    if (intoFolder)
    {
        if (output.existsAsFile())
        {
            error ("with several inputs -o must name a folder, and '" + output.getFullPathName() + "' is a file");
            return 1;
        }
        // createDirectory also succeeds when the folder already exists.
        if (! output.createDirectory())
        {
            error ("cannot create the folder '" + output.getFullPathName() + "'");
            return 1;
        }
    }

    int failures = 0;
    for (const auto& input : options.inputs)
    {
        OfflineRenderer::Job job;
        job.input = resolve (input);
        job.output = intoFolder ? output.getChildFile (job.input.getFileName()) : output;
        job.bits = options.bits;
        job.appendTail = options.tail;
        job.force = options.force;

        OfflineRenderer::Summary summary;
        juce::Result result = juce::Result::ok();
        {
            // The bar lives in its own scope so its destructor clears the line before an error or
            // summary is printed.
            ProgressBar bar (! options.quiet, job.input.getFileName());
            result = OfflineRenderer::render (state, job, summary, [&bar] (double f) { bar.update (f); });
        }
        if (result.failed())
        {
            error (result.getErrorMessage());
            ++failures;
            // A failed file does not stop the others; the exit code is 1 if any file failed.
            continue;
        }
        if (summary.passedThrough)
            warning ("'" + job.input.getFileName() + "' is at " + juce::String (summary.sampleRate, 0)
                     + " Hz; TALVO processes 44100 Hz and above, so it was passed through unchanged");
        out.print (OfflineRenderer::describe (summary));
    }
    return failures == 0 ? 0 : 1;
}

int plot (const RenderOptions& options, const juce::MemoryBlock& state, const juce::String& caption, const Output& out)
{
    const auto file = resolve (options.plotFile);
    if (! file.hasFileExtension ("png"))
    {
        error ("the plot is written as PNG: give a .png name, not '" + options.plotFile + "'");
        return 1;
    }
    const auto response = ResponsePlot::measure (state);
    const auto result = ResponsePlot::writePng (ResponsePlot::draw (response, caption), file, options.force);
    if (result.failed())
    {
        error (result.getErrorMessage());
        return 1;
    }
    out.print ("response plot -> " + file.getFullPathName());
    return 0;
}

int demo (const RenderOptions& options, const Output& out)
{
    const auto folder = resolve (options.demoFolder);
    if (! folder.createDirectory())
    {
        error ("cannot create the folder '" + folder.getFullPathName() + "'");
        return 1;
    }

    Processor settings;
    using namespace ParameterIds;
    // Values are plain units, in the same form --set takes.
    const std::pair<const juce::ParameterID&, float> character[] = {
        { lowShelfGain, 4.0f }, { bell500HzGain, -2.5f }, { bell2kHzGain, 2.0f },  { hiShelfGain, 3.0f },
        { tiltGain, 1.0f },     { analogEnabled, 1.0f },  { colorAmount, 65.0f }, { outputGain, -2.0f },
    };
    for (const auto& [id, value] : character)
        ParameterSettings::apply ({ id.getParamID(), value }, settings);
    juce::MemoryBlock state;
    settings.getStateInformation (state);

    const auto input = folder.getChildFile ("talvo-demo-input.wav");
    {
        const auto signal = DemoSignal::make();
        const auto temporary = folder.getChildFile (".talvo-demo-input.wav.tmp");
        std::unique_ptr<juce::AudioFormatWriter> writer;
        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary);
            stream->setPosition (0);
            stream->truncate();
            writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), DemoSignal::sampleRate, 2, 24, {}, 0));
            // The writer takes ownership of the stream only when it was created; otherwise the
            // unique_ptr deletes the stream.
            if (writer != nullptr)
                stream.release();
        }
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
        {
            error ("cannot write '" + input.getFullPathName() + "'");
            temporary.deleteFile();
            return 1;
        }
        // Destroying the writer finishes and closes the WAV before the move.
        writer.reset();
        if (! temporary.moveFileTo (input))
        {
            error ("cannot write '" + input.getFullPathName() + "'");
            return 1;
        }
    }

    out.print ("TALVO demo: " + ParameterSettings::describeValues (settings));
    // Copying the options carries --bits, --tail and --quiet into the demo render. Forcing lets a
    // rerun of the demo replace its own outputs, and the plot reuses the same force flag.
    RenderOptions renderOptions = options;
    renderOptions.inputs = { input.getFullPathName() };
    renderOptions.output = folder.getChildFile ("talvo-demo-output.wav").getFullPathName();
    renderOptions.force = true;
    if (const auto rc = renderFiles (renderOptions, state, out); rc != 0)
        return rc;

    renderOptions.plotFile = folder.getChildFile ("talvo-demo-response.png").getFullPathName();
    return plot (renderOptions, state, ParameterSettings::describeValues (settings), out);
}
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String parseError;
    const auto options = RenderOptions::parse (args, parseError);
    if (parseError.isNotEmpty())
    {
        error (parseError);
        return 2;
    }
    if (options.mode == RenderOptions::Mode::help)
    {
        std::fputs (RenderOptions::usage().toRawUTF8(), stdout);
        return 0;
    }
    if (options.mode == RenderOptions::Mode::version)
    {
        std::printf ("%s %s\n", ProjectInfo::projectName, ProjectInfo::versionString);
        return 0;
    }

    // The plug-in reports on stderr as it would inside a host; offline that is noise.
    std::ostringstream swallowed;
    // With --verbose nothing is redirected and previousCerr stays null, so `finish` has nothing to
    // restore. Every return after this point goes through `finish`.
    auto* previousCerr = options.verbose ? nullptr : std::cerr.rdbuf (swallowed.rdbuf());
    const juce::ScopedJuceInitialiser_GUI juce;
    const Output out { options.quiet };

    auto finish = [&] (int rc)
    {
        if (previousCerr != nullptr)
            std::cerr.rdbuf (previousCerr);
        return rc;
    };

    if (options.mode == RenderOptions::Mode::demo)
        return finish (demo (options, out));

    Processor settings;
    if (options.mode == RenderOptions::Mode::list)
    {
        std::fputs (ParameterSettings::describeAll (settings).toRawUTF8(), stdout);
        return finish (0);
    }
    if (options.mode == RenderOptions::Mode::listPresets)
    {
        std::fputs (describePresets().toRawUTF8(), stdout);
        return finish (0);
    }

    // The order is state file, then preset, then --set. parse forbids a state file together with a
    // preset, and --set always comes last, so its values override either source.
    if (options.stateFile.isNotEmpty())
        if (const auto loaded = loadState (resolve (options.stateFile), settings); loaded.failed())
        {
            error (loaded.getErrorMessage());
            return finish (1);
        }

    if (options.preset.isNotEmpty())
    {
        const auto* preset = FactoryPresets::find (options.preset);
        if (preset == nullptr)
        {
            error ("unknown preset '" + options.preset + "'; the factory presets are: "
                   + FactoryPresets::names().joinIntoString (", "));
            return finish (1);
        }
        FactoryPresets::apply (*preset, settings.getAppState().parameters);
    }

    for (const auto& text : options.settings)
    {
        ParameterSettings::Setting setting;
        // Each setting is checked against the processor's parameters, and the first bad one aborts
        // with exit code 1.
        if (const auto parsed = ParameterSettings::parse (text, settings, setting); parsed.failed())
        {
            error (parsed.getErrorMessage());
            return finish (1);
        }
        ParameterSettings::apply (setting, settings);
    }

    juce::MemoryBlock state;
    // One serialised state is shared by --save-state, rendering and the plot, so all three reflect
    // the same settings.
    settings.getStateInformation (state);

    if (options.saveStateFile.isNotEmpty())
        if (const auto saved = writeFileAtomically (resolve (options.saveStateFile), state, options.force); saved.failed())
        {
            error (saved.getErrorMessage());
            return finish (1);
        }

    int rc = 0;
    if (! options.inputs.isEmpty())
        rc = renderFiles (options, state, out);
    // The plot is drawn only if rendering succeeded or no inputs were given.
    if (rc == 0 && options.plotFile.isNotEmpty())
        rc = plot (options, state, ParameterSettings::describeValues (settings), out);
    return finish (rc);
}
