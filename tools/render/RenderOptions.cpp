/*
 * Turns the command-line arguments into a RenderOptions value and reports the first problem
 * through the `error` string instead of throwing. parse walks the arguments once: flags that take
 * a value consume the next argument through a shared helper, and any other word becomes an input.
 * Only for the default render mode does it then check how the options combine. usage returns the
 * fixed help text that is printed for --help.
 */
#include "RenderOptions.h"

RenderOptions RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    // `error` doubles as the loop's stop signal, so it must start empty even when the caller
    // passes in a filled string.
    error.clear();

    // Advances `i` onto the value, so the loop's own ++i then lands on the next flag. At the end
    // of the list it sets `error` and returns an empty string, which the caller still stores
    // before the loop stops. For example, "--set" given as the last argument has i + 1 == size and
    // yields "--set needs a value".
    auto needValue = [&] (int& i, const juce::String& flag) -> juce::String
    {
        if (i + 1 >= args.size())
        {
            error = flag + " needs a value";
            return {};
        }
        return args[++i];
    };

    // Stopping at the first error keeps its message from being overwritten by a later argument.
    for (int i = 0; i < args.size() && error.isEmpty(); ++i)
    {
        // Matching is exact and case-sensitive. A lone "-" falls through to the inputs, while any
        // other unlisted word starting with "-" is an error. When several mode flags are given,
        // the last one wins because each simply overwrites `mode`.
        const auto& arg = args[i];
        if (arg == "-o" || arg == "--output")
            options.output = needValue (i, arg);
        else if (arg == "--set")
            options.settings.add (needValue (i, arg));
        else if (arg == "--state")
            options.stateFile = needValue (i, arg);
        else if (arg == "--preset")
            options.preset = needValue (i, arg);
        else if (arg == "--save-state")
            options.saveStateFile = needValue (i, arg);
        else if (arg == "--plot")
            options.plotFile = needValue (i, arg);
        else if (arg == "--demo")
        {
            options.mode = Mode::demo;
            options.demoFolder = needValue (i, arg);
        }
        else if (arg == "--bits")
        {
            const auto value = needValue (i, arg);
            // The isEmpty guard below keeps the "needs a value" message when --bits had no value,
            // instead of replacing it with a complaint about an empty value.
            if (value == "16")
                options.bits = BitDepth::int16;
            else if (value == "24")
                options.bits = BitDepth::int24;
            else if (value == "32f")
                options.bits = BitDepth::float32;
            else if (error.isEmpty())
                error = "--bits takes 16, 24 or 32f, not '" + value + "'";
        }
        else if (arg == "--tail")
            options.tail = true;
        else if (arg == "--force")
            options.force = true;
        else if (arg == "--quiet" || arg == "-q")
            options.quiet = true;
        else if (arg == "--verbose")
            options.verbose = true;
        else if (arg == "--list")
            options.mode = Mode::list;
        else if (arg == "--list-presets")
            options.mode = Mode::listPresets;
        else if (arg == "--help" || arg == "-h")
            options.mode = Mode::help;
        else if (arg == "--version")
            options.mode = Mode::version;
        else if (arg.startsWith ("-") && arg != "-")
            error = "unknown option '" + arg + "' (see --help)";
        else
            options.inputs.add (arg);
    }

    // The list, preset-list, demo, help and version modes skip the checks below, so combinations
    // such as --list with an input file are not rejected.
    if (error.isNotEmpty() || options.mode != Mode::render)
        return options;

    // Both set every parameter: one of them would silently undo the other.
    if (options.preset.isNotEmpty() && options.stateFile.isNotEmpty())
    {
        error = "--preset and --state each set every parameter: give one of them";
        return options;
    }

    // Every input needs -o. With no input, --plot alone is enough, but then -o has nothing to
    // name. For example, "--plot r.png" passes, while "--plot r.png -o out.wav" fails.
    if (options.inputs.isEmpty() && options.plotFile.isEmpty())
        error = "no input file given (see --help)";
    else if (! options.inputs.isEmpty() && options.output.isEmpty())
        error = "no output given: use -o OUT";
    else if (options.inputs.isEmpty() && options.output.isNotEmpty())
        error = "-o given without an input file";

    return options;
}

juce::String RenderOptions::usage()
{
    return "Usage:\n"
           "  talvo-render IN -o OUT [options]          render one file\n"
           "  talvo-render IN1 IN2 ... -o FOLDER [opts]  render several files into a folder\n"
           "  talvo-render --plot FILE.png [--set ...]   draw the response of a setting\n"
           "  talvo-render --list                        list the parameters\n"
           "  talvo-render --list-presets                list the factory presets and their values\n"
           "  talvo-render --demo FOLDER                 render the built-in demo\n"
           "  talvo-render --version                     print the plug-in's name and version\n"
           "\n"
           "Options:\n"
           "  --set ID=VALUE      set a parameter (plain value: dB, %, on/off); repeatable\n"
           "  --preset NAME       start from a factory preset (see --list-presets); --set\n"
           "                      options then change single parameters\n"
           "  --state FILE        start from a saved plug-in state\n"
           "  --save-state FILE   write the state that was used\n"
           "  --tail              append the plug-in's tail (0.45 s) to each output\n"
           "  --bits 16|24|32f    output sample format (default: as the input)\n"
           "  --plot FILE.png     also draw the magnitude response (1200 x 700 PNG)\n"
           "  --force             replace existing output files\n"
           "  --quiet             print nothing but errors\n"
           "  --verbose           also show the plug-in's own diagnostic lines\n"
           "\n"
           "Formats: WAV, AIFF, FLAC, Ogg Vorbis (chosen by the output's extension).\n"
           "The output is aligned with the input: the plug-in's latency is compensated.\n";
}
