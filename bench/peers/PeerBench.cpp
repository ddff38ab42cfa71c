// The side-by-side benchmark: TALVO's VST3 and LV2 bundles and the plug-ins a Linux user would
// chain instead (Debian's LV2 equalisers and a saturator), each loaded through JUCE's own plug-in
// hosting as a DAW would load it, and timed on the same stereo white noise. The rounds interleave
// the plug-ins, so a slower or busier moment of the machine falls on all of them alike, and the
// table holds each one's median. Speed is only reported here, never asserted.
//
//   talvo_peer_bench [--seconds S] [--rounds N] [--talvo-only] [--vst3 BUNDLE] [--lv2 BUNDLE]

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int noiseSeed = 1;
constexpr float noisePeak = 0.5f;
// Processed before each timed run, so the run starts from warm caches (its output gives the
// table's output level).
constexpr double warmUpSeconds = 0.1;
// Processed once after the parameters are set: TALVO's parameters glide to a new value in 50 ms.
constexpr double settleSeconds = 0.5;

struct Options
{
    double seconds = 5.0;
    int rounds = 9;
    bool talvoOnly = false;
    juce::String vst3Bundle, lv2Bundle;
};

// The plug-ins TALVO is measured against: LV2 plug-ins from Debian's packages, by URI.
struct PeerPlugin
{
    const char* name;
    const char* package;
    const char* uri;
};

const PeerPlugin fil4 { "x42 fil4 stereo", "x42-plugins", "http://gareus.org/oss/lv2/fil4#stereo" };
const PeerPlugin calfEq5 { "Calf Equalizer 5 Band", "calf-plugins", "http://calf.sourceforge.net/plugins/Equalizer5Band" };
const PeerPlugin calfSaturator { "Calf Saturator", "calf-plugins", "http://calf.sourceforge.net/plugins/Saturator" };
const PeerPlugin zamEq2 { "ZamEQ2", "zam-plugins", "urn:zamaudio:ZamEQ2" };
const PeerPlugin* const peers[] = { &fil4, &calfEq5, &calfSaturator, &zamEq2 };

// How TALVO is run: its controls by the names a host shows, and the value each takes in each
// setting (nullptr: left at its default). Gliding alternates between two sets of values from one
// block to the next, so every parameter is always on its way somewhere and never settles.
enum class TalvoSetting
{
    defaults,
    fullyEngaged,
    gliding
};
const char* const talvoSettingNames[] = { "defaults", "fully engaged", "gliding" };

struct TalvoControl
{
    const char* name;
    const char* fullyEngaged;
    const char* glideA;
    const char* glideB;
};

const TalvoControl talvoControls[] = {
    { "Hi-shelf Gain", "6.0", "6.0", "3.0" },
    { "Low-shelf Gain", "6.0", "6.0", "3.0" },
    { "Bell 500Hz Gain", "6.0", "6.0", "3.0" },
    { "Bell 2kHz Gain", "6.0", "6.0", "3.0" },
    { "Tilt Gain", "6.0", "6.0", "3.0" },
    { "Analog", "On", "On", "On" }, // the switch has only one value other than its default
    { "Color", "100", "100", "60" },
    { "Output Gain", nullptr, "-1.0", "-3.0" },
};

// One row of the table: one plug-in in one setting. A mono plug-in runs as one instance per
// channel, as a DAW runs it on a stereo track.
struct Contender
{
    juce::String name, format, source;
    juce::String missing; // why it could not be run; empty when it runs
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    // Normalised values written before every block (gliding), alternating between a and b.
    struct Move
    {
        juce::AudioProcessorParameter* parameter;
        float a, b;
    };
    std::vector<Move> moves;
    std::vector<double> nsPerFrame; // one per round
    double outputRms = 0.0;

    bool runs() const { return missing.isEmpty(); }
};

void usage()
{
    std::cerr << "usage: talvo_peer_bench [--seconds S] [--rounds N] [--talvo-only] [--vst3 BUNDLE] [--lv2 BUNDLE]\n"
                 "  --seconds S    audio per plug-in and round (default 5)\n"
                 "  --rounds N     rounds; each runs every plug-in once, the table shows the median (default 9)\n"
                 "  --talvo-only   TALVO's VST3 and LV2 only, no other plug-ins\n"
                 "  --vst3, --lv2  the TALVO bundles to load (default: TALVO_VST3_BUNDLE / TALVO_LV2_BUNDLE\n"
                 "                 from the environment, else the ones this build made)\n";
}

std::optional<Options> parseOptions (int argc, char** argv)
{
    Options options;
    const auto fromEnvironment = [] (const char* name, const char* builtIn)
    {
        const auto* value = std::getenv (name);
        return juce::String (value != nullptr && *value != 0 ? value : builtIn);
    };
    options.vst3Bundle = fromEnvironment ("TALVO_VST3_BUNDLE", TALVO_VST3_BUNDLE);
    options.lv2Bundle = fromEnvironment ("TALVO_LV2_BUNDLE", TALVO_LV2_BUNDLE);

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--talvo-only")
            options.talvoOnly = true;
        else if (arg == "--seconds" && hasValue)
            options.seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--rounds" && hasValue)
            options.rounds = juce::String (argv[++i]).getIntValue();
        else if (arg == "--vst3" && hasValue)
            options.vst3Bundle = argv[++i];
        else if (arg == "--lv2" && hasValue)
            options.lv2Bundle = argv[++i];
        else
            return std::nullopt;
    }
    if (! (options.seconds > 0.0) || options.rounds < 1)
        return std::nullopt;
    return options;
}

// JUCE's LV2 host loads every bundle under ~/.lv2 besides the system's folders, so a TALVO
// installed there (scripts/run.sh installs one) could stand in for the bundle asked for. The
// benchmark therefore runs with a home folder of its own.
void isolateFromPluginsInHome()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("talvo-peer-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                        const juce::PluginDescription& description, juce::String& error)
{
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

// The plug-in at a bundle path or an LV2 URI, if there is one.
std::optional<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);
    if (found.isEmpty())
        return std::nullopt;
    return *found[0];
}

// Loads the plug-in: one instance when it is stereo, two (one per channel) when it is mono. Sets
// contender.missing when it cannot.
void load (Contender& contender, juce::AudioPluginFormat& format, const std::optional<juce::PluginDescription>& found,
           const juce::String& fileOrIdentifier)
{
    if (! found)
    {
        contender.missing = "not installed (no " + format.getName() + " plug-in at " + fileOrIdentifier + ")";
        return;
    }

    juce::String error;
    auto first = instantiate (format, *found, error);
    if (first == nullptr)
    {
        contender.missing = "could not be loaded: " + error;
        return;
    }
    const int ins = first->getTotalNumInputChannels();
    const int outs = first->getTotalNumOutputChannels();
    contender.instances.push_back (std::move (first));
    if (ins == 1 && outs == 1)
    {
        auto second = instantiate (format, *found, error);
        if (second == nullptr)
        {
            contender.missing = "could not be loaded: " + error;
            return;
        }
        contender.instances.push_back (std::move (second));
    }
    else if (ins != 2 || outs != 2)
    {
        contender.missing = "has " + juce::String (ins) + " inputs and " + juce::String (outs) + " outputs, not stereo or mono";
    }
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

bool shows (const juce::AudioProcessorParameter& p, float normalised, const juce::String& text)
{
    const auto shown = p.getText (normalised, 100).trim();
    if (shown.equalsIgnoreCase (text))
        return true;
    const bool numeric = text.containsOnly ("0123456789.-+") && shown.containsAnyOf ("0123456789");
    return numeric && std::abs (shown.getFloatValue() - text.getFloatValue()) < 1e-3f;
}

// The normalised value at which the parameter shows the given text, from the parameter itself:
// one of its value strings, or its own conversion of the text (checked by converting back).
std::optional<float> normalisedValueFor (const juce::AudioProcessorParameter& p, const juce::String& text)
{
    const auto strings = p.getAllValueStrings();
    if (const auto index = strings.indexOf (text, true); index >= 0 && strings.size() > 1)
        return float (index) / float (strings.size() - 1);
    if (const auto value = p.getValueForText (text); shows (p, value, text))
        return value;
    return std::nullopt;
}

// Puts every TALVO instance of the contender in the setting; false (with a message) if a
// parameter is not there or does not take the value.
bool applyTalvoSetting (Contender& contender, TalvoSetting setting, juce::String& error)
{
    for (auto& instance : contender.instances)
    {
        for (const auto& control : talvoControls)
        {
            auto* p = findParameter (*instance, control.name);
            if (p == nullptr)
            {
                error = contender.format + ": no parameter named \"" + control.name + "\"";
                return false;
            }
            const auto valueOf = [&] (const char* text) -> std::optional<float>
            {
                if (text == nullptr)
                    return p->getDefaultValue();
                auto value = normalisedValueFor (*p, text);
                if (! value)
                    error = contender.format + ": \"" + control.name + "\" does not take the value " + text;
                return value;
            };
            if (setting == TalvoSetting::fullyEngaged)
            {
                const auto value = valueOf (control.fullyEngaged);
                if (! value)
                    return false;
                p->setValue (*value);
            }
            else if (setting == TalvoSetting::gliding)
            {
                const auto a = valueOf (control.glideA), b = valueOf (control.glideB);
                if (! a || ! b)
                    return false;
                p->setValue (*a);
                contender.moves.push_back ({ p, *a, *b });
            }
        }
    }
    return true;
}

// A line per plug-in setting: its parameters as the host shows them.
juce::String describeSettings (juce::AudioPluginInstance& instance)
{
    juce::StringArray items;
    for (auto* p : instance.getParameters())
        items.add (p->getName (40) + " " + (p->getCurrentValueAsText() + " " + p->getLabel()).trim());
    return items.joinIntoString (", ");
}

void printWrapped (const juce::String& heading, const juce::String& text)
{
    constexpr int width = 110;
    juce::String line = "  " + heading + ":";
    for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
    {
        if (line.length() + 1 + word.length() > width)
        {
            std::cout << line << "\n";
            line = "     ";
        }
        line << " " << word;
    }
    std::cout << line << "\n";
}

juce::AudioBuffer<float> makeNoise (int numFrames)
{
    juce::AudioBuffer<float> noise (2, numFrames);
    juce::Random random (noiseSeed);
    for (int i = 0; i < numFrames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            noise.setSample (ch, i, noisePeak * (2.0f * random.nextFloat() - 1.0f));
    return noise;
}

// The processing thread's CPU time: the time it ran, not the time it waited while the machine's
// other work ran (this benchmark shares its machine; a DAW's audio thread rarely waits).
std::int64_t threadCpuNanoseconds()
{
#if defined(_WIN32)
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
#else
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t (t.tv_sec) * 1000000000 + t.tv_nsec;
#endif
}

// Runs the noise through the contender as a host does: block by block from its first frame
// (wrapping around when more blocks are asked for than it holds), each block copied into the
// host's buffer, the parameters moved (gliding) and the plug-in called. Returns the thread's CPU
// time per stereo frame in nanoseconds, copies included (a small fraction of a nanosecond per
// frame). With outputRms it also measures what comes out, and is not for timing.
double render (Contender& contender, const juce::AudioBuffer<float>& noise, int numBlocks, double* outputRms = nullptr)
{
    juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double sumOfSquares = 0.0;
    const int blocksInNoise = noise.getNumSamples() / blockSize;

    const auto begin = threadCpuNanoseconds();
    for (int b = 0; b < numBlocks; ++b)
    {
        const int start = (b % blocksInNoise) * blockSize;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, start, blockSize);

        for (const auto& move : contender.moves)
            move.parameter->setValue ((b & 1) == 0 ? move.b : move.a);
        if (contender.instances.size() == 1)
        {
            contender.instances[0]->processBlock (block, midi);
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                juce::AudioBuffer<float> channel (block.getArrayOfWritePointers() + ch, 1, blockSize);
                contender.instances[size_t (ch)]->processBlock (channel, midi);
            }
        }
        midi.clear();

        if (outputRms != nullptr)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    sumOfSquares += double (block.getSample (ch, i)) * double (block.getSample (ch, i));
    }
    const auto spent = threadCpuNanoseconds() - begin;

    if (outputRms != nullptr)
        *outputRms = std::sqrt (sumOfSquares / (2.0 * numBlocks * blockSize));
    return double (spent) / double (numBlocks * blockSize);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

juce::String cpuModel()
{
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/cpuinfo").loadFileAsString()))
        if (line.startsWith ("model name"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return juce::SystemStats::getCpuModel();
}

juce::String fixed (double value, int decimals) { return juce::String (value, decimals); }

juce::String padded (const juce::String& text, int width)
{
    return text + juce::String::repeatedString (" ", std::max (0, width - text.length()));
}

void printRow (const juce::StringArray& cells, const std::vector<int>& widths)
{
    juce::String line = "|";
    for (int i = 0; i < cells.size(); ++i)
        line << " " << padded (cells[i], widths[size_t (i)]) << " |";
    std::cout << line << "\n";
}

void printTable (const std::vector<juce::StringArray>& rows)
{
    std::vector<int> widths (size_t (rows.front().size()), 3);
    for (const auto& row : rows)
        for (int i = 0; i < row.size(); ++i)
            widths[size_t (i)] = std::max (widths[size_t (i)], row[i].length());
    printRow (rows.front(), widths);
    juce::StringArray rule;
    for (auto w : widths)
        rule.add (juce::String::repeatedString ("-", w));
    printRow (rule, widths);
    for (size_t r = 1; r < rows.size(); ++r)
        printRow (rows[r], widths);
}

int run (const Options& options)
{
    const auto now = juce::Time::getCurrentTime();
    const int blocksPerRun = std::max (1, juce::roundToInt (options.seconds * sampleRate / blockSize));
    const auto noise = makeNoise (blocksPerRun * blockSize);

    std::cout << "TALVO side by side: plug-ins loaded through JUCE's VST3 and LV2 hosting\n"
              << "Machine: " << cpuModel() << " (" << juce::SystemStats::getNumCpus() << " logical CPUs)\n"
              << "Date: " << now.formatted ("%Y-%m-%d %H:%M:%S %Z").toStdString() << "\n"
              << "Signal: stereo white noise (uniform, peak " << noisePeak << ", seed " << noiseSeed << "), "
              << sampleRate << " Hz, " << blockSize << "-sample blocks, flush-to-zero on\n"
              << "Timing: CPU time of the processing thread, per stereo frame\n"
              << "Runs: " << fixed (blocksPerRun * blockSize / sampleRate, 2) << " s of audio per plug-in and round, "
              << options.rounds << (options.rounds == 1 ? " round" : " rounds")
              << " (each runs every plug-in once, in turn), median of the rounds\n\n";

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    std::vector<std::unique_ptr<Contender>> contenders;
    const auto add = [&] (const juce::String& name, const juce::String& format, const juce::String& source)
    {
        contenders.push_back (std::make_unique<Contender>());
        auto& c = *contenders.back();
        c.name = name;
        c.format = format;
        c.source = source;
        return &c;
    };

    if (! options.talvoOnly)
    {
        for (const auto* peer : peers)
        {
            auto* c = add (peer->name, "LV2", juce::String (peer->uri) + " (" + peer->package + ")");
            load (*c, lv2, describe (lv2, peer->uri), peer->uri);
        }
    }

    int talvoFailures = 0;
    struct TalvoFormat
    {
        const char* name;
        juce::AudioPluginFormat& format;
        juce::String bundle;
    };
    for (const auto& f : { TalvoFormat { "VST3", vst3, options.vst3Bundle }, TalvoFormat { "LV2", lv2, options.lv2Bundle } })
    {
        const auto description = describe (f.format, f.bundle);
        for (const auto setting : { TalvoSetting::defaults, TalvoSetting::fullyEngaged, TalvoSetting::gliding })
        {
            auto* c = add (juce::String ("TALVO ") + talvoSettingNames[int (setting)], f.name, f.bundle);
            load (*c, f.format, description, f.bundle);
            juce::String error;
            if (c->runs() && ! applyTalvoSetting (*c, setting, error))
                c->missing = error;
            if (! c->runs())
                ++talvoFailures;
        }
    }

    // Every instance takes its parameters in and settles before the first timed run.
    for (auto& c : contenders)
        if (c->runs())
            render (*c, noise, juce::roundToInt (settleSeconds * sampleRate / blockSize));

    std::cout << "Plug-ins:\n";
    for (const auto& c : contenders)
    {
        auto line = padded (c->name, 26) + padded (c->format, 5) + c->source;
        if (! c->runs())
            line << "\n      " << c->missing;
        else if (c->instances.size() == 2)
            line << ", mono: one instance per channel";
        std::cout << "  " << line << "\n";
    }
    std::cout << "\nSettings (parameters as the host shows them; the other plug-ins at their defaults as loaded):\n";
    for (const auto& c : contenders)
    {
        if (! c->runs())
            continue;
        if (c->moves.empty())
        {
            printWrapped (c->name + " (" + c->format + ")", describeSettings (*c->instances[0]));
        }
        else
        {
            juce::StringArray items;
            for (const auto& m : c->moves)
                items.add (m.parameter->getName (40) + " " + m.parameter->getText (m.a, 40) + " / "
                           + m.parameter->getText (m.b, 40));
            printWrapped (c->name + " (" + c->format + "), every block alternating", items.joinIntoString (", "));
        }
    }
    std::cout << std::endl;

    const int warmUpBlocks = std::max (1, juce::roundToInt (warmUpSeconds * sampleRate / blockSize));
    for (int round = 0; round < options.rounds; ++round)
    {
        // Each round starts with a different plug-in, so none is always first or last.
        for (size_t k = 0; k < contenders.size(); ++k)
        {
            auto& c = *contenders[(k + size_t (round)) % contenders.size()];
            if (! c.runs())
                continue;
            render (c, noise, warmUpBlocks, &c.outputRms);
            c.nsPerFrame.push_back (render (c, noise, blocksPerRun));
        }
    }

    const auto medianOf = [&] (const juce::String& name, const juce::String& format) -> std::optional<double>
    {
        for (const auto& c : contenders)
            if (c->name == name && c->format == format && c->runs())
                return median (c->nsPerFrame);
        return std::nullopt;
    };

    const double nsPerSecond = 1.0e9;
    std::vector<juce::StringArray> table { { "plug-in", "format", "ns / stereo frame", "rounds' range", "x real time",
                                             "output RMS" } };
    bool allTimingsSane = true;
    for (const auto& c : contenders)
    {
        if (! c->runs())
        {
            table.push_back ({ c->name, c->format, "missing", "", "", "" });
            continue;
        }
        const auto [lowest, highest] = std::minmax_element (c->nsPerFrame.begin(), c->nsPerFrame.end());
        const double ns = median (c->nsPerFrame);
        allTimingsSane = allTimingsSane && std::isfinite (ns) && ns > 0.0;
        table.push_back ({ c->name, c->format, fixed (ns, 1), fixed (*lowest, 1) + " - " + fixed (*highest, 1),
                           fixed (nsPerSecond / sampleRate / ns, 1),
                           fixed (juce::Decibels::gainToDecibels (c->outputRms, -200.0), 1) + " dBFS" });
    }
    printTable (table);
    std::cout << "\n";

    // The goals, as ratios of medians measured in this one run.
    struct Goal
    {
        const char* description;
        const char* talvoSetting;
        std::vector<std::pair<juce::String, bool>> reference; // (name, is TALVO's own) summed
        double limit;
    };
    const Goal goals[] = {
        { "fully engaged / (x42 fil4 stereo + Calf Saturator)", "TALVO fully engaged",
          { { fil4.name, false }, { calfSaturator.name, false } }, 0.75 },
        { "defaults / Calf Equalizer 5 Band", "TALVO defaults", { { calfEq5.name, false } }, 2.0 },
        { "gliding / fully engaged", "TALVO gliding", { { "TALVO fully engaged", true } }, 1.3 },
    };
    std::vector<juce::StringArray> ratios { { "goal", "TALVO", "ratio", "limit", "" } };
    for (const auto& goal : goals)
    {
        for (const char* format : { "VST3", "LV2" })
        {
            const auto talvo = medianOf (goal.talvoSetting, format);
            std::optional<double> reference = 0.0;
            for (const auto& [name, own] : goal.reference)
            {
                // TALVO is compared with itself in the same format; the other plug-ins are LV2.
                const auto ns = medianOf (name, own ? juce::String (format) : juce::String ("LV2"));
                reference = (reference && ns) ? std::optional<double> (*reference + *ns) : std::nullopt;
            }
            juce::String ratio = "n/a", verdict = "n/a";
            if (talvo && reference)
            {
                ratio = fixed (*talvo / *reference, 2);
                verdict = *talvo / *reference <= goal.limit ? "PASS" : "MISS";
            }
            ratios.push_back ({ goal.description, format, ratio, "<= " + fixed (goal.limit, 2), verdict });
        }
    }
    printTable (ratios);
    std::cout << "\nAbsolute times vary from machine to machine; the ratios much less." << std::endl;

    if (talvoFailures > 0)
    {
        std::cerr << "talvo_peer_bench: TALVO could not be run in " << talvoFailures << " of its settings" << std::endl;
        return 1;
    }
    if (! allTimingsSane)
    {
        std::cerr << "talvo_peer_bench: a timing came out zero or not finite" << std::endl;
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parseOptions (argc, argv);
    if (! options)
    {
        usage();
        return 2;
    }
    isolateFromPluginsInHome();
    juce::ScopedJuceInitialiser_GUI juce;
    return run (*options);
}
