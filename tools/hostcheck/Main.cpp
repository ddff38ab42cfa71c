// talvo-host-check: loads the built TALVO VST3 and LV2 through JUCE's own plug-in hosting, as a
// DAW does, and holds them to what a host relies on. Each check runs a fixed schedule made from
// the seed; every failure names the check, the format, the seed and the step.
//
//   talvo-host-check [--vst3 BUNDLE] [--lv2 BUNDLE] [--seed N] [--rounds N] [--check NAME]...
//                    [--contract FILE] [--saved-states DIR] [--save-states-as PREFIX] [--log FILE] [--list]

#include "HostCheck.h"
#include "RealtimeMonitor.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace
{
// Command-line settings: parse fills them from the build's defaults and the arguments, and main
// only reads them.
struct Options
{
    // One entry per --vst3 or --lv2, in argument order, pairing the format name that main prints
    // with the bundle resolved against the working folder; a bundle named twice is checked twice.
    std::vector<std::pair<juce::String, juce::File>> bundles;
    // Parsed as a 64-bit number and cast down, so a larger value wraps. Every check and every
    // format gets this same seed.
    juce::uint32 seed = 1;
    // Never below 1: parse raises zero, negative or missing values to 1.
    int rounds = 1;
    // The names from every --check, split at commas; left empty, every check runs.
    juce::StringArray checks;
    juce::File contract;
    juce::File savedStates;
    // Kept as a full path in text rather than as a juce::File, because it is a prefix and not a
    // file; empty when the option is absent.
    juce::String saveStatesAs;
    juce::File log;
    bool list = false;
};

// Writes the problem, if there is one, and the usage to standard error. Returns 2, the exit code
// main also gives when the contract cannot be loaded.
int usage (const juce::String& problem)
{
    if (problem.isNotEmpty())
        std::cerr << "talvo-host-check: " << problem << "\n";
    std::cerr << "usage: talvo-host-check [--vst3 BUNDLE] [--lv2 BUNDLE] [--seed N] [--rounds N] [--check NAME]...\n"
                 "                        [--contract FILE] [--saved-states DIR] [--save-states-as PREFIX]\n"
                 "                        [--log FILE] [--list]\n"
                 "  --vst3, --lv2  the bundles to check (at least one)\n"
                 "  --seed N       the schedule's seed (default 1): the same seed runs the same steps\n"
                 "  --rounds N     how many rounds of each check's schedule (default 1; more by hand)\n"
                 "  --check NAME   run only this check (repeatable); --list names them\n"
                 "  --contract     the host contract (default: the one in the source tree)\n"
                 "  --saved-states the folder of states saved by earlier releases (default: the source tree's)\n"
                 "  --save-states-as PREFIX  also write PREFIX-<format>.state with the earlier releases'\n"
                 "                 settings (a new release adds its own: tests/formats/saved-states/TALVO-<version>)\n"
                 "  --log FILE     write every step to FILE\n";
    return 2;
}

// Gives no options when the arguments cannot be used, and then sets exitCode from usage; on
// success exitCode is left alone. Defaults come from the build's paths. Options other than --vst3,
// --lv2 and --check keep their last value when repeated.
std::optional<Options> parse (int argc, char** argv, int& exitCode)
{
    Options options;
    options.contract = juce::File (TALVO_HOST_CONTRACT);
    options.savedStates = juce::File (TALVO_SAVED_STATES_DIR);
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto value = [&]() -> juce::String
        {
            // Takes the next argument by advancing i, so the loop skips over it. An option at the
            // very end gets an empty value, which gives seed 0 and rounds 1.
            return i + 1 < argc ? juce::String (argv[++i]) : juce::String();
        };
        if (arg == "--vst3" || arg == "--lv2")
            options.bundles.emplace_back (arg == "--vst3" ? "VST3" : "LV2", juce::File::getCurrentWorkingDirectory().getChildFile (value()));
        else if (arg == "--seed")
            options.seed = (juce::uint32) value().getLargeIntValue();
        else if (arg == "--rounds")
            options.rounds = std::max (1, value().getIntValue());
        else if (arg == "--check")
            options.checks.addTokens (value(), ",", {});
        else if (arg == "--contract")
            options.contract = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--saved-states")
            options.savedStates = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--save-states-as")
            options.saveStatesAs = juce::File::getCurrentWorkingDirectory().getChildFile (value()).getFullPathName();
        else if (arg == "--log")
            options.log = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else if (arg == "--list")
            options.list = true;
        else
        {
            exitCode = usage ("unknown argument " + arg);
            return {};
        }
    }
    // Check names are tested only after every argument is read, so an unknown argument is reported
    // before an unknown check name.
    for (const auto& name : options.checks)
        if (std::none_of (allChecks().begin(), allChecks().end(), [&] (const Check& c) { return name == c.name; }))
        {
            exitCode = usage ("no check named " + name);
            return {};
        }
    // --list alone is enough, since main prints the checks and returns before anything is loaded.
    if (options.bundles.empty() && ! options.list)
    {
        exitCode = usage ("no bundle to check");
        return {};
    }
    return options;
}

// Drains the block times the monitor gathered, so each line covers only the check just run. After
// sorting, the median is the element at half the count: for 5 times the third, and for 4 times
// also the third. The ratio prints as 0 when the median is 0.
void printBlockTimes (const juce::String& check, const juce::String& format)
{
    auto times = RealtimeMonitor::takeBlockTimes();
    if (times.empty())
        return;
    std::sort (times.begin(), times.end());
    const auto median = times[times.size() / 2];
    const auto worst = times.back();
    std::cout << "  block times " << check << " " << format << ": " << times.size() << " blocks, median "
              << juce::String (median, 1) << " us, worst " << juce::String (worst, 1) << " us ("
              << juce::String (median > 0.0 ? worst / median : 0.0, 1) << " x the median)" << std::endl;
}

// JUCE's LV2 host also loads every bundle under ~/.lv2, where an installed TALVO would stand in
// for the one under test; the check runs with a home folder of its own.
void isolateHome()
{
    // The time plus a random number keeps the folders of repeated or concurrent runs apart.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("talvo-host-check-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                         + juce::String (juce::Random::getSystemRandom().nextInt()));
    home.createDirectory();
    // Overwrites HOME for this process and everything it loads. LV2_PATH is dropped so that no
    // search path from the environment brings an installed copy back.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("LV2_PATH");
}
}

int main (int argc, char** argv)
{
    int exitCode = 0;
    const auto options = parse (argc, argv, exitCode);
    if (! options.has_value())
        return exitCode;

    if (options->list)
    {
        for (const auto& c : allChecks())
            std::cout << c.name << ": " << c.summary << "\n";
        return 0;
    }

    // Both run before JUCE starts: HOME is already replaced for everything started later, and
    // warmUp makes its one-time allocations before any audio call can be watched.
    isolateHome();
    RealtimeMonitor::warmUp();
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::String error;
    auto contract = Contract::load (options->contract, error);
    if (! contract.has_value())
    {
        std::cerr << "talvo-host-check: " << error << "\n";
        return 2;
    }
    contract->savedStates = options->savedStates;
    contract->saveStatesAs = options->saveStatesAs;

    std::unique_ptr<juce::FileOutputStream> log;
    // A default File means --log was not given, and log stays null for every CheckRun.
    if (options->log != juce::File())
    {
        // Deleted first because JUCE's FileOutputStream appends to an existing file, which would
        // mix this run's steps with an earlier run's.
        options->log.deleteFile();
        log = std::make_unique<juce::FileOutputStream> (options->log);
    }

    int failedChecks = 0, passedChecks = 0;
    for (const auto& [formatName, bundle] : options->bundles)
    {
        const PluginUnderTest plugin (formatName, bundle);
        std::cout << "talvo-host-check: " << formatName << " " << bundle.getFullPathName() << ", seed " << options->seed
                  << ", " << options->rounds << " round(s)" << std::endl;
        // A bundle that yields no plug-in counts as one failed check and skips all its checks;
        // later bundles still run.
        if (! plugin.found())
        {
            std::cout << "FAIL identity " << formatName << " seed " << options->seed
                      << " step 0 (loading): no plug-in found in " << bundle.getFullPathName() << std::endl;
            ++failedChecks;
            continue;
        }

        // JUCE's VST3 hosting frees its run loop when its last instance goes, and an instance made
        // after that can be served by the freed one. One instance lives for the whole run, as a
        // host keeps its session's plug-ins.
        auto keeper = plugin.create (48000.0, 512, error);

        for (const auto& check : allChecks())
        {
            if (! options->checks.isEmpty() && ! options->checks.contains (check.name))
                continue;
            // Each check gets a fresh run with the same seed and rounds, so one failing check can
            // be replayed alone with --check and --seed.
            CheckRun run (check.name, plugin, *contract, options->seed, options->rounds, log.get());
            const auto started = juce::Time::getMillisecondCounterHiRes();
            check.run (run);
            run.reportRealtime();
            const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            std::cout << (run.failures() == 0 ? "ok   " : "FAILED ") << check.name << " " << formatName
                      << (run.failures() == 0 ? juce::String() : " (" + juce::String (run.failures()) + " failures)") << " ("
                      << juce::String (seconds, 1) << " s)" << std::endl;
            printBlockTimes (check.name, formatName);
            (run.failures() == 0 ? passedChecks : failedChecks) += 1;
        }
        // The keeper goes only after every check of this format has run. The message loop is
        // serviced afterwards so that work queued by its destruction runs before the next bundle
        // loads.
        keeper.reset();
        serviceMessages (10);
    }

    if (log != nullptr)
        log->flush();
    std::cout << "talvo-host-check: " << passedChecks << " of " << (passedChecks + failedChecks) << " checks held" << std::endl;
    // Returns 0 when every check held and 1 when any failed; bad arguments and an unloadable
    // contract have already returned 2.
    return failedChecks == 0 ? 0 : 1;
}
