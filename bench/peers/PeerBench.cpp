// The side-by-side benchmark: TALVO's VST3 and LV2 bundles and the plug-ins a Linux user would
// chain instead (Debian's LV2 equalisers and a saturator), each loaded through JUCE's own plug-in
// hosting as a DAW would load it, and timed on the same stereo white noise. The rounds interleave
// the plug-ins, so a slower or busier moment of the machine falls on all of them alike, and the
// table holds each one's median. Speed is only reported here, never asserted. Then the instances
// per core: how many instances of each, run in series block after block as a host runs a track's
// chain, one core keeps within 70 % of every block's duration, found by a search on measured runs.
//
//   talvo_peer_bench [--seconds S] [--rounds N] [--talvo-only] [--vst3 BUNDLE] [--lv2 BUNDLE]
//                    [--no-instances] [--instances-seconds S] [--instances-at RATE/BLOCK] [--instances-max N]

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#if defined(__linux__)
    #include <sys/resource.h>
#endif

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
    bool instances = true;
    double instancesSeconds = 1.0;
    int instancesMax = 2000;
    std::vector<std::pair<double, int>> instancesAt; // (rate, block); empty: the default set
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
                 "                        [--no-instances] [--instances-seconds S] [--instances-at RATE/BLOCK]\n"
                 "                        [--instances-max N]\n"
                 "  --seconds S    audio per plug-in and round (default 5)\n"
                 "  --rounds N     rounds; each runs every plug-in once, the table shows the median (default 9)\n"
                 "  --talvo-only   TALVO's VST3 and LV2 only, no other plug-ins\n"
                 "  --vst3, --lv2  the TALVO bundles to load (default: TALVO_VST3_BUNDLE / TALVO_LV2_BUNDLE\n"
                 "                 from the environment, else the ones this build made)\n"
                 "  --no-instances         leave out the instances per core\n"
                 "  --instances-seconds S  audio per run of a count of instances (default 1)\n"
                 "  --instances-at R/B     count instances at rate R and block size B only (repeatable; default\n"
                 "                         48000/32, 48000/64, 48000/512, 44100/64 and 96000/64)\n"
                 "  --instances-max N      the largest count tried (default 2000)\n";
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
        else if (arg == "--no-instances")
            options.instances = false;
        else if (arg == "--instances-seconds" && hasValue)
            options.instancesSeconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--instances-max" && hasValue)
            options.instancesMax = juce::String (argv[++i]).getIntValue();
        else if (arg == "--instances-at" && hasValue)
        {
            const juce::String value (argv[++i]);
            const auto rate = value.upToFirstOccurrenceOf ("/", false, false).getDoubleValue();
            const auto block = value.fromFirstOccurrenceOf ("/", false, false).getIntValue();
            if (! value.contains ("/") || ! (rate >= 8000.0 && rate <= 768000.0) || block < 1 || block > 8192)
                return std::nullopt;
            options.instancesAt.emplace_back (rate, block);
        }
        else
            return std::nullopt;
    }
    if (! (options.seconds > 0.0) || options.rounds < 1 || ! (options.instancesSeconds > 0.0) || options.instancesMax < 1)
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

// Puts one TALVO instance in the setting; false (with a message) if a parameter is not there or
// does not take the value. Gliding also lists the moves to make before every block.
bool setTalvoControls (juce::AudioPluginInstance& instance, TalvoSetting setting, const juce::String& format,
                       juce::String& error, std::vector<Contender::Move>* moves = nullptr)
{
    for (const auto& control : talvoControls)
    {
        auto* p = findParameter (instance, control.name);
        if (p == nullptr)
        {
            error = format + ": no parameter named \"" + control.name + "\"";
            return false;
        }
        const auto valueOf = [&] (const char* text) -> std::optional<float>
        {
            if (text == nullptr)
                return p->getDefaultValue();
            auto value = normalisedValueFor (*p, text);
            if (! value)
                error = format + ": \"" + control.name + "\" does not take the value " + text;
            return value;
        };
        if (setting == TalvoSetting::defaults)
        {
            p->setValue (p->getDefaultValue());
        }
        else if (setting == TalvoSetting::fullyEngaged)
        {
            const auto value = valueOf (control.fullyEngaged);
            if (! value)
                return false;
            p->setValue (*value);
        }
        else
        {
            const auto a = valueOf (control.glideA), b = valueOf (control.glideB);
            if (! a || ! b)
                return false;
            p->setValue (*a);
            if (moves != nullptr)
                moves->push_back ({ p, *a, *b });
        }
    }
    return true;
}

// Puts every TALVO instance of the contender in the setting.
bool applyTalvoSetting (Contender& contender, TalvoSetting setting, juce::String& error)
{
    for (auto& instance : contender.instances)
        if (! setTalvoControls (*instance, setting, contender.format, error, &contender.moves))
            return false;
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

// How often the processing thread has been taken off its CPU for another process so far: each
// time, the chain's data has to come back into the caches afterwards.
long preemptions()
{
#if defined(__linux__)
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
#else
    return 0;
#endif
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

// The machine's load averages over 1, 5 and 15 minutes: other work on a shared machine slows the
// worst blocks of a run far more than its median.
juce::String loadAverages()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), " ", "");
    return fields.size() >= 3 ? fields[0] + " " + fields[1] + " " + fields[2] : juce::String ("unknown");
}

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

// ---------------------------------------------------------------------------------------------
// Instances per core: how many instances of a plug-in one core runs in series, block after block,
// with the worst block of a run still inside the share of the block's duration a host can give
// them. Measured, not worked out from the time of one: N instances, each with its own state and
// parameters, run one after the other on every block (the output of one is the input of the
// next) as a host runs a track's chain, and the count is the largest N whose worst block stays
// within the budget.
//
// A chain of the same plug-in compounds its gain: TALVO fully engaged boosts every band and then
// saturates, so a hundred of them in series would drive the signal to infinity, which TALVO
// answers with silence, and silence costs less than audio. Between chain elements the host
// therefore scales each block back to the test signal's peak, as a trim would: every element
// gets audio at the level the first one gets. The scaling is the same for every plug-in, and
// small beside any of them (one peak search and one multiplication of the block).

// The share of a block's duration the chain may take in its worst block.
constexpr double instancesBudgetShare = 0.7;
// Processed before each run, not timed: it brings the count's instances into the caches, as the
// blocks before it do in a host. A quarter of the run's length, and at least this: after a
// shorter one the first blocks of a run were slow more often than the rest.
constexpr double instancesWarmUpSeconds = 0.1;
// Processed by an instance alone when it is made, prepared anew or given another setting:
// TALVO's parameters glide to a new value in 50 ms.
constexpr double instancesSettleSeconds = 0.1;
// An element output whose peak is at or below this is counted as a dropout (silence), as is a
// non-finite one; neither is scaled.
constexpr float instancesSilentPeak = 1.0e-5f;
// How often the search starts again when a final re-run of N or N + 1 contradicts it.
constexpr int instancesRechecks = 1;
// TALVO fully engaged against x42 fil4 + Calf Saturator, in 64-sample blocks: at least this many
// times as many instances.
constexpr double instancesGoal = 5.0;
constexpr int instancesGoalBlock = 64;

struct StreamFormat
{
    double rate = 0.0;
    int block = 0;

    bool operator== (const StreamFormat& other) const { return rate == other.rate && block == other.block; }
    double blockNanoseconds() const { return 1.0e9 * block / rate; }
};

const StreamFormat defaultInstanceFormats[] = { { 48000.0, 32 }, { 48000.0, 64 }, { 48000.0, 512 }, { 44100.0, 64 }, { 96000.0, 64 } };

enum class Width
{
    stereo = 2,
    mono = 1
};
const char* widthName (Width w) { return w == Width::stereo ? "stereo" : "mono"; }

// The instances of one plug-in made so far, each prepared for the last stream format, layout and
// setting it ran with. A count that needs more instances makes them; a smaller count runs the
// first ones.
struct InstancePool
{
    juce::String name;
    juce::AudioPluginFormat* format = nullptr;
    std::optional<juce::PluginDescription> description;
    juce::String source;
    bool asksLayout = false; // TALVO takes the track's width; the others have the width they have
    bool isTalvo = false;
    juce::String missing;

    struct Slot
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        StreamFormat format;
        int channels = 0; // the layout asked for; 0 until asked
        int setting = -1;
    };
    std::vector<Slot> slots;
};

// A chain element: one instance of each part's pool, in order, with the inputs and outputs it
// must have; TALVO's instances run in the setting.
struct ChainMakeup
{
    struct Part
    {
        InstancePool* pool;
        int channels;
    };
    juce::String name;
    std::vector<Part> parts;
    TalvoSetting setting = TalvoSetting::defaults;

    juce::String missing() const
    {
        for (const auto& part : parts)
            if (part.pool->missing.isNotEmpty())
                return part.pool->name + " " + part.pool->missing;
        return {};
    }
};

// One run of a count: its worst and median block (CPU time of the processing thread) and the
// level coming out of the chain in the warm-up.
struct Trial
{
    int count = 0;
    bool passes = true;
    double worstNs = 0.0, medianNs = 0.0;
    int blocksTimed = 0;
    double outputDb = -200.0;
    bool outputFinite = true;
    int dropouts = 0; // element outputs, between elements, that were silent or not finite
    long preemptions = 0; // of the processing thread, during the timed blocks
};

// Keeps what the plug-ins write to the standard error (TALVO logs every construction,
// preparation and release) out of the report while the pools make and prepare hundreds of them.
class QuietStandardError
{
public:
    QuietStandardError() : previous (std::cerr.rdbuf (swallowed.rdbuf())) {}
    ~QuietStandardError() { std::cerr.rdbuf (previous); }
    QuietStandardError (const QuietStandardError&) = delete;
    QuietStandardError& operator= (const QuietStandardError&) = delete;

private:
    std::ostringstream swallowed;
    std::streambuf* previous;
};

class ChainBench
{
public:
    ChainBench (const ChainMakeup& makeup, StreamFormat streamFormat, Width trackWidth, double seconds)
        : chain (makeup), format (streamFormat), width (trackWidth),
          minWarmUpBlocks (std::max (4, juce::roundToInt (instancesWarmUpSeconds * format.rate / format.block))),
          runBlocks (std::max (8, juce::roundToInt (seconds * format.rate / format.block))),
          settleBlocks (std::max (1, juce::roundToInt (instancesSettleSeconds * format.rate / format.block))),
          noise (makeNoise ((warmUpBlocksFor (runBlocks) + runBlocks) * format.block)), block (2, format.block),
          blockTimes (size_t (runBlocks))
    {
    }

    double budgetNs() const { return instancesBudgetShare * format.blockNanoseconds(); }
    int blocksPerRun() const { return runBlocks; }

    // Gets the first `count` chain elements ready: made, prepared for the stream format, set and
    // settled. False, with the reason in `error`, when an instance cannot be had.
    bool prepare (int count, juce::String& error)
    {
        QuietStandardError quiet;
        stages.clear();
        for (int i = 0; i < count; ++i)
        {
            for (size_t p = 0; p < chain.parts.size(); ++p)
            {
                const auto& part = chain.parts[p];
                auto* instance = ready (*part.pool, size_t (i), part.channels, error);
                if (instance == nullptr)
                    return false;
                stages.push_back ({ instance, part.channels == 1, p + 1 == chain.parts.size() });
            }
        }
        return true;
    }

    // Runs the prepared chain: the warm-up, then `blocks` timed blocks (a whole run if 0), each
    // block's CPU time taken from just before the first instance to just after the last. Stops
    // at the first block over the budget: the run has failed.
    Trial measure (int count, int blocks = 0)
    {
        const int toTime = blocks > 0 ? std::min (blocks, runBlocks) : runBlocks;
        const int warmUpBlocks = warmUpBlocksFor (toTime);
        juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> left (block.getArrayOfWritePointers(), 1, format.block);
        Trial trial;
        trial.count = count;

        dropouts = 0;
        double sumOfSquares = 0.0;
        for (int b = 0; b < warmUpBlocks; ++b)
        {
            feed (b);
            runChain (left);
            for (int i = 0; i < format.block; ++i)
                sumOfSquares += double (block.getSample (0, i)) * double (block.getSample (0, i));
        }
        trial.outputFinite = std::isfinite (sumOfSquares);
        trial.outputDb = juce::Decibels::gainToDecibels (std::sqrt (sumOfSquares / (double (warmUpBlocks) * format.block)), -200.0);

        const auto budget = budgetNs();
        const auto preemptedBefore = preemptions();
        int timed = 0;
        for (int b = 0; b < toTime; ++b)
        {
            feed (warmUpBlocks + b);
            const auto begin = threadCpuNanoseconds();
            runChain (left);
            const auto spent = threadCpuNanoseconds() - begin;
            blockTimes[size_t (b)] = double (spent);
            ++timed;
            if (double (spent) > budget)
            {
                trial.passes = false;
                break;
            }
        }
        trial.preemptions = preemptions() - preemptedBefore;
        const std::vector<double> times (blockTimes.begin(), blockTimes.begin() + timed);
        trial.worstNs = *std::max_element (times.begin(), times.end());
        trial.medianNs = median (times);
        trial.blocksTimed = timed;
        trial.dropouts = dropouts;
        return trial;
    }

private:
    struct Stage
    {
        juce::AudioPluginInstance* instance;
        bool oneChannel;
        bool endsElement;
    };

    int warmUpBlocksFor (int timedBlocks) const { return std::max (minWarmUpBlocks, timedBlocks / 4); }

    void feed (int blockIndex)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, blockIndex * format.block, format.block);
    }

    void runChain (juce::AudioBuffer<float>& left)
    {
        for (size_t s = 0; s < stages.size(); ++s)
        {
            const auto& stage = stages[s];
            if (stage.oneChannel)
            {
                stage.instance->processBlock (left, midi);
            }
            else
            {
                // A stereo plug-in on a mono track takes the track's signal on both inputs, and
                // the track goes on with its left output.
                if (width == Width::mono)
                    block.copyFrom (1, 0, block, 0, 0, format.block);
                stage.instance->processBlock (block, midi);
            }
            midi.clear();
            if (stage.endsElement && s + 1 < stages.size())
                holdLevel();
        }
    }

    // The trim between chain elements: the track's channels scaled together back to the test
    // signal's peak.
    void holdLevel()
    {
        const int channels = width == Width::mono ? 1 : 2;
        float peak = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            peak = std::max (peak, block.getMagnitude (ch, 0, format.block));
        if (! (peak > instancesSilentPeak) || ! std::isfinite (peak))
        {
            ++dropouts;
            return;
        }
        for (int ch = 0; ch < channels; ++ch)
            block.applyGain (ch, 0, format.block, noisePeak / peak);
    }

    // The pool's instance at `index`, made if there is none yet, laid out (TALVO), prepared and
    // set for this chain, and settled whenever any of that changed.
    juce::AudioPluginInstance* ready (InstancePool& pool, size_t index, int channels, juce::String& error)
    {
        if (index == pool.slots.size())
        {
            auto made = pool.format->createInstanceFromDescription (*pool.description, format.rate, format.block, error);
            if (made == nullptr)
            {
                error = pool.name + " could not be loaded: " + error;
                return nullptr;
            }
            made->enableAllBuses();
            pool.slots.push_back ({ std::move (made), {}, 0, -1 });
        }

        auto& slot = pool.slots[index];
        auto& instance = *slot.instance;
        bool changed = false;
        if (pool.asksLayout && slot.channels != channels)
        {
            if (slot.format.rate > 0.0)
                instance.releaseResources();
            slot.format = {};
            const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            if (! instance.setBusesLayout (layout))
            {
                error = pool.name + " refuses the layout of " + juce::String (channels) + " channels in and out";
                return nullptr;
            }
            slot.channels = channels;
        }
        if (! (slot.format == format))
        {
            if (slot.format.rate > 0.0)
                instance.releaseResources();
            instance.setRateAndBufferSizeDetails (format.rate, format.block);
            instance.prepareToPlay (format.rate, format.block);
            slot.format = format;
            changed = true;
            if (instance.getTotalNumInputChannels() != channels || instance.getTotalNumOutputChannels() != channels)
            {
                error = pool.name + " has " + juce::String (instance.getTotalNumInputChannels()) + " inputs and "
                        + juce::String (instance.getTotalNumOutputChannels()) + " outputs, not "
                        + juce::String (channels) + " and " + juce::String (channels);
                return nullptr;
            }
        }
        if (pool.isTalvo && slot.setting != int (chain.setting))
        {
            if (! setTalvoControls (instance, chain.setting, pool.name, error))
                return nullptr;
            slot.setting = int (chain.setting);
            changed = true;
        }
        if (changed)
            settle (instance, channels);
        return &instance;
    }

    void settle (juce::AudioPluginInstance& instance, int channels)
    {
        juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> buffer (channels, format.block);
        for (int b = 0; b < settleBlocks; ++b)
        {
            const int start = (b % (noise.getNumSamples() / format.block)) * format.block;
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, noise, ch, start, format.block);
            instance.processBlock (buffer, midi);
            midi.clear();
        }
    }

    const ChainMakeup& chain;
    const StreamFormat format;
    const Width width;
    const int minWarmUpBlocks, runBlocks, settleBlocks;
    const juce::AudioBuffer<float> noise;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    std::vector<Stage> stages;
    std::vector<double> blockTimes;
    int dropouts = 0;
};

struct CountResult
{
    juce::String missing; // why there is no count; empty when there is one
    int count = 0;
    bool capped = false;  // the largest count allowed passed; the true count may be higher
    bool settled = false; // the latest whole runs: the count passed, the count + 1 failed (twice)
    int estimate = 0;
    int runs = 0;
    double seconds = 0.0; // wall time of the search
    Trial atCount, aboveCount;
};

// Finds the count. A count passes when a run of it keeps every block within the budget; one that
// fails is run once more, and fails only when both runs do: on a shared machine a single run's
// worst block can be another process's doing, while a chain too long for the core fails every
// run. From the estimate (the budget over one element's median block) the search gallops up or
// down until a count passes and a larger one fails, then bisects between them, on runs of a
// quarter of the length. Whole runs then close it: the count must pass one and the count + 1 must
// fail; when either does not, the search goes on from there on whole runs.
class CountSearch
{
public:
    CountSearch (ChainBench& chainBench, int largestCount)
        : bench (chainBench), maxCount (largestCount), shortRun (std::max (8, chainBench.blocksPerRun() / 4))
    {
    }

    CountResult run()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        result = {};
        if (const auto one = probe (1, bench.blocksPerRun()))
        {
            result.estimate = std::clamp (int (bench.budgetNs() / std::max (one->medianNs, 1.0)), 1, maxCount);
            lo = one->passes ? 1 : 0;
            hi = one->passes ? maxCount + 1 : 1;
            if (result.estimate > lo && result.estimate < hi)
            {
                if (const auto first = probe (result.estimate, shortRun))
                {
                    (first->passes ? lo : hi) = result.estimate;
                    gallop (first->passes, std::max (1, result.estimate / 16), shortRun);
                }
            }
            else if (one->passes)
            {
                gallop (true, 1, shortRun);
            }
            bisect (shortRun);
            close();
            result.count = lo;
        }
        result.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        return result;
    }

private:
    // A count's verdict: the passing run, or the better of two failing ones.
    std::optional<Trial> probe (int count, int blocks)
    {
        if (result.missing.isNotEmpty())
            return std::nullopt;
        juce::String error;
        if (! bench.prepare (count, error))
        {
            result.missing = error;
            return std::nullopt;
        }
        ++result.runs;
        auto verdict = bench.measure (count, blocks);
        if (! verdict.passes)
        {
            ++result.runs;
            const auto second = bench.measure (count, blocks);
            if (second.passes || second.worstNs < verdict.worstNs)
                verdict = second;
        }
        if (blocks >= bench.blocksPerRun())
            wholeRuns[count] = verdict;
        return verdict;
    }

    // From a count that passed (up) or failed (down), in steps that double, until the other.
    void gallop (bool up, int step, int blocks)
    {
        while (true)
        {
            const int n = up ? std::min (lo + step, maxCount) : hi - step;
            if (n <= lo || n >= hi)
                return;
            const auto trial = probe (n, blocks);
            if (! trial)
                return;
            (trial->passes ? lo : hi) = n;
            if (trial->passes != up)
                return;
            step *= 2;
        }
    }

    void bisect (int blocks)
    {
        while (hi - lo > 1)
        {
            const int mid = lo + (hi - lo) / 2;
            const auto trial = probe (mid, blocks);
            if (! trial)
                return;
            (trial->passes ? lo : hi) = mid;
        }
    }

    // Whole runs: the count must pass one and the count + 1 fail. When the count fails, the
    // search goes on downwards, when the count + 1 passes upwards. The count is settled when the
    // latest whole runs of it and of the count + 1 say so.
    void close()
    {
        const int wholeRun = bench.blocksPerRun();
        for (int recheck = 0; result.missing.isEmpty(); ++recheck)
        {
            if (lo >= maxCount)
            {
                result.capped = true;
                break;
            }
            const bool last = recheck == instancesRechecks;
            if (lo > 0)
            {
                const auto atLo = probe (lo, wholeRun);
                if (! atLo)
                    return;
                if (! atLo->passes)
                {
                    hi = lo;
                    lo = 0;
                    gallop (false, 1, wholeRun);
                    bisect (wholeRun);
                    if (last)
                        break;
                    continue;
                }
            }
            const auto above = probe (lo + 1, wholeRun);
            if (! above)
                return;
            if (! above->passes)
                break;
            lo = lo + 1;
            if (last)
                break;
            hi = maxCount + 1;
            gallop (true, 1, wholeRun);
            bisect (wholeRun);
        }
        const auto at = wholeRuns.find (lo), above = wholeRuns.find (lo + 1);
        if (at != wholeRuns.end())
            result.atCount = at->second;
        if (above != wholeRuns.end())
            result.aboveCount = above->second;
        result.settled = (lo == 0 || (at != wholeRuns.end() && at->second.passes)) && above != wholeRuns.end()
                         && ! above->second.passes;
    }

    ChainBench& bench;
    const int maxCount;
    const int shortRun;
    int lo = 0, hi = 1; // the largest count seen passing (0 always does), the smallest seen failing
    std::map<int, Trial> wholeRuns; // each count's latest verdict on whole runs
    CountResult result;
};

// The instances-per-core table, its goals and how each count was found.
struct InstancesSetup
{
    double seconds = 1.0;
    int maxCount = 2000;
    std::vector<StreamFormat> formats;
    bool talvoOnly = false;
    juce::String vst3Bundle;
};

int measureInstancesPerCore (const InstancesSetup& setup, juce::AudioPluginFormat& vst3, juce::AudioPluginFormat& lv2)
{
    const auto measureStarted = juce::Time::getMillisecondCounterHiRes();
    const auto makePool = [&] (const juce::String& name, juce::AudioPluginFormat& format, const juce::String& id, bool isTalvo)
    {
        auto pool = std::make_unique<InstancePool>();
        pool->name = name;
        pool->format = &format;
        pool->source = id;
        pool->asksLayout = isTalvo;
        pool->isTalvo = isTalvo;
        if (isTalvo || ! setup.talvoOnly)
        {
            pool->description = describe (format, id);
            if (! pool->description)
                pool->missing = "not installed (no " + format.getName() + " plug-in at " + id + ")";
        }
        else
        {
            pool->missing = "left out (--talvo-only)";
        }
        return pool;
    };
    const juce::String fil4Mono = "http://gareus.org/oss/lv2/fil4#mono";
    // One pool of TALVO instances serves both track widths: an instance is laid out anew when it
    // moves from one to the other.
    auto talvoPool = makePool ("TALVO (VST3)", vst3, setup.vst3Bundle, true);
    auto fil4StereoPool = makePool ("x42 fil4 stereo", lv2, fil4.uri, false);
    auto fil4MonoPool = makePool ("x42 fil4 mono", lv2, fil4Mono, false);
    auto saturatorPool = makePool (calfSaturator.name, lv2, calfSaturator.uri, false);
    auto eq5Pool = makePool (calfEq5.name, lv2, calfEq5.uri, false);

    const auto percent = juce::String (juce::roundToInt (100 * instancesBudgetShare)) + " %";
    std::cout << "\nInstances per core\n"
              << "  N instances of a plug-in in one process, each with its own state and parameters; every block runs\n"
              << "  through all N in series (the output of one is the input of the next), through the plug-in format,\n"
              << "  as a host runs a track's chain. The count is the largest N that keeps the worst block of a run of\n"
              << "  " << fixed (setup.seconds, 2) << " s of audio within " << percent
              << " of the block's duration (block size / rate), in CPU time of the processing\n"
              << "  thread. A run that fails is run once more, and N fails only when both do: on a shared machine one\n"
              << "  run's worst block can be another process's doing. Each run follows a quarter of its length (at\n"
              << "  least " << fixed (instancesWarmUpSeconds, 2) << " s) of audio through the same N, not timed.\n"
              << "  Search: from an estimate (" << percent << " of the block's duration / median block of one instance),\n"
              << "  galloping, then bisection, on runs of a quarter of the length; then whole runs: N must pass and\n"
              << "  N + 1 fail, or the search goes on from there on whole runs. Instances are made as N grows, and kept.\n"
              << "  Signal: the white noise above; a mono track gets its left channel. Flush-to-zero on. Between chain\n"
              << "  elements the host scales each block back to the noise's peak (" << noisePeak
              << "), as a trim would, for every plug-in\n"
              << "  alike: a chain that compounds its gain (TALVO fully engaged) would otherwise run away to infinity,\n"
              << "  which TALVO answers with silence.\n"
              << "  TALVO: the VST3 build only; mono is the VST3 instance given one input and one output channel.\n"
              << "  x42 fil4 + Calf Saturator: each chain element is one fil4 then one Calf Saturator, N elements in\n"
              << "  series; on a mono track fil4's mono variant (" << fil4Mono << ").\n"
              << "  Calf Saturator and Calf Equalizer 5 Band are stereo only: on a mono track they run stereo with the\n"
              << "  track's signal on both inputs, and the track goes on with their left output. The other plug-ins'\n"
              << "  counts do not depend on TALVO's setting: measured once per channels, rate and block, shown on both\n"
              << "  rows. Progress goes to the standard error.\n";
    for (const auto* pool : { talvoPool.get(), fil4StereoPool.get(), fil4MonoPool.get(), saturatorPool.get(), eq5Pool.get() })
        if (pool->missing.isNotEmpty() && ! pool->missing.startsWith ("left out"))
            std::cout << "  " << pool->name << ": " << pool->missing << "\n";
    std::cout << std::flush;

    struct Row
    {
        Width width;
        StreamFormat format;
        CountResult talvoEngaged, talvoDefaults, fil4Saturator, eq5;
    };
    std::vector<Row> rows;
    struct Detail
    {
        juce::String chain;
        Width width;
        StreamFormat format;
        CountResult result;
    };
    std::vector<Detail> details;

    for (const auto width : { Width::stereo, Width::mono })
    {
        const int channels = int (width);
        auto* fil4Pool = width == Width::stereo ? fil4StereoPool.get() : fil4MonoPool.get();
        const ChainMakeup engaged { "TALVO fully engaged", { { talvoPool.get(), channels } }, TalvoSetting::fullyEngaged };
        const ChainMakeup defaults { "TALVO defaults", { { talvoPool.get(), channels } }, TalvoSetting::defaults };
        const ChainMakeup fil4Saturator { "x42 fil4 + Calf Saturator", { { fil4Pool, channels }, { saturatorPool.get(), 2 } },
                                        TalvoSetting::defaults };
        const ChainMakeup eq5 { calfEq5.name, { { eq5Pool.get(), 2 } }, TalvoSetting::defaults };

        for (const auto& format : setup.formats)
        {
            Row row { width, format, {}, {}, {}, {} };
            const auto count = [&] (const ChainMakeup& chain, CountResult& into)
            {
                if (const auto missing = chain.missing(); missing.isNotEmpty())
                {
                    into.missing = missing;
                    return;
                }
                ChainBench bench (chain, format, width, setup.seconds);
                into = CountSearch (bench, setup.maxCount).run();
                std::cerr << "  instances per core: " << chain.name << ", " << widthName (width) << ", "
                          << format.rate << " Hz, " << format.block << ": "
                          << (into.missing.isNotEmpty() ? into.missing : juce::String (into.count)) << " (" << into.runs
                          << " runs, " << fixed (into.seconds, 1) << " s)" << std::endl;
                details.push_back ({ chain.name, width, format, into });
            };
            count (engaged, row.talvoEngaged);
            count (defaults, row.talvoDefaults);
            count (fil4Saturator, row.fil4Saturator);
            count (eq5, row.eq5);
            rows.push_back (row);
        }
    }

    const auto shown = [] (const CountResult& r) -> juce::String
    {
        if (r.missing.isNotEmpty())
            return "missing";
        return (r.capped ? ">= " : "") + juce::String (r.count) + (r.settled || r.capped ? "" : " *");
    };
    const auto ratioOf = [] (const CountResult& talvo, const CountResult& other) -> std::optional<double>
    {
        if (talvo.missing.isNotEmpty() || other.missing.isNotEmpty() || other.count <= 0)
            return std::nullopt;
        return double (talvo.count) / double (other.count);
    };
    const auto rateName = [] (double rate) { return juce::String (rate, rate == std::floor (rate) ? 0 : 1); };

    std::cout << "\n";
    std::vector<juce::StringArray> table { { "TALVO setting", "channels", "rate (Hz)", "block", "TALVO instances",
                                             "fil4 + Calf Saturator chains", "Calf EQ5 instances",
                                             "TALVO / (fil4 + Calf Sat)", "TALVO / Calf EQ5" } };
    bool talvoCounted = true;
    for (const auto setting : { TalvoSetting::fullyEngaged, TalvoSetting::defaults })
    {
        for (const auto& row : rows)
        {
            const bool engaged = setting == TalvoSetting::fullyEngaged;
            const auto& talvo = engaged ? row.talvoEngaged : row.talvoDefaults;
            talvoCounted = talvoCounted && talvo.missing.isEmpty() && talvo.count > 0;
            const auto ratio = engaged ? ratioOf (talvo, row.fil4Saturator) : ratioOf (talvo, row.eq5);
            const juce::String ratioText = ratio ? fixed (*ratio, 2) : juce::String ("n/a");
            table.push_back ({ talvoSettingNames[int (setting)], widthName (row.width), rateName (row.format.rate),
                               juce::String (row.format.block), shown (talvo), shown (row.fil4Saturator), shown (row.eq5),
                               engaged ? ratioText : juce::String ("-"), engaged ? juce::String ("-") : ratioText });
        }
    }
    printTable (table);

    std::vector<juce::StringArray> goals { { "goal", "channels", "rate (Hz)", "block", "ratio", "limit", "" } };
    for (const auto& row : rows)
    {
        if (row.format.block != instancesGoalBlock)
            continue;
        const auto ratio = ratioOf (row.talvoEngaged, row.fil4Saturator);
        goals.push_back ({ "fully engaged / (x42 fil4 + Calf Saturator), instances", widthName (row.width),
                           rateName (row.format.rate), juce::String (row.format.block),
                           ratio ? fixed (*ratio, 2) : juce::String ("n/a"), ">= " + fixed (instancesGoal, 2),
                           ratio ? (*ratio >= instancesGoal ? "PASS" : "MISS") : "n/a" });
    }
    if (goals.size() > 1)
    {
        std::cout << "\n";
        printTable (goals);
    }

    // How each count was found: the last runs of N and N + 1, in % of the block's duration.
    std::cout << "\nThe searches: worst and median block in % of the block's duration; output: RMS of the last element's\n"
                 "output in the warm-up at N; dropouts: outputs between elements silent or not finite, warm-up and run at\n"
                 "N; preemptions: times other processes took the processing thread's CPU in the run at N (a count\n"
                 "found with many is the machine's as much as the plug-in's):\n";
    std::vector<juce::StringArray> searches { { "chain", "channels", "rate (Hz)", "block", "estimate", "N",
                                                "worst at N", "median at N", "worst at N + 1", "output at N",
                                                "dropouts at N", "preemptions at N", "runs", "seconds" } };
    const auto percentOf = [] (const Trial& t, const StreamFormat& f) { return fixed (100.0 * t.worstNs / f.blockNanoseconds(), 1); };
    for (const auto& d : details)
    {
        const auto& r = d.result;
        if (r.missing.isNotEmpty())
            continue;
        const bool hasCount = r.count > 0 && r.atCount.count == r.count;
        const bool hasAbove = r.aboveCount.count == r.count + 1;
        searches.push_back ({ d.chain, widthName (d.width), rateName (d.format.rate), juce::String (d.format.block),
                              juce::String (r.estimate), shown (r),
                              hasCount ? percentOf (r.atCount, d.format) : juce::String ("-"),
                              hasCount ? fixed (100.0 * r.atCount.medianNs / d.format.blockNanoseconds(), 1) : juce::String ("-"),
                              hasAbove ? percentOf (r.aboveCount, d.format) : juce::String ("-"),
                              ! hasCount ? juce::String ("-")
                                         : r.atCount.outputFinite ? fixed (r.atCount.outputDb, 1) + " dBFS"
                                                                  : juce::String ("not finite"),
                              hasCount ? juce::String (r.atCount.dropouts) : juce::String ("-"),
                              hasCount ? juce::String (r.atCount.preemptions) : juce::String ("-"),
                              juce::String (r.runs), fixed (r.seconds, 1) });
    }
    printTable (searches);
    {
        QuietStandardError quiet;
        for (auto* pool : { &talvoPool, &fil4StereoPool, &fil4MonoPool, &saturatorPool, &eq5Pool })
            pool->reset();
    }
    std::cout << "\n  *: unsettled: N passed its latest whole run, but N + 1 did not fail one within "
              << instancesRechecks << " further searches.\n"
              << "  >= : the largest count tried (--instances-max) passed. A failing run stops at its first block\n"
              << "  over the budget, so its worst is at least that block; of two failing runs, the better is shown.\n"
              << "  Instances per core took " << fixed ((juce::Time::getMillisecondCounterHiRes() - measureStarted) / 1000.0, 1)
              << " s; load average (1, 5, 15 min) at the end: " << loadAverages() << "." << std::endl;

    return talvoCounted ? 0 : 1;
}

int run (const Options& options)
{
    const auto now = juce::Time::getCurrentTime();
    const int blocksPerRun = std::max (1, juce::roundToInt (options.seconds * sampleRate / blockSize));
    const auto noise = makeNoise (blocksPerRun * blockSize);

    std::cout << "TALVO side by side: plug-ins loaded through JUCE's VST3 and LV2 hosting\n"
              << "Machine: " << cpuModel() << " (" << juce::SystemStats::getNumCpus() << " logical CPUs)\n"
              << "Date: " << now.formatted ("%Y-%m-%d %H:%M:%S %Z").toStdString() << "\n"
              << "Load average (1, 5, 15 min) at the start: " << loadAverages() << "\n"
              << "Signal: stereo white noise (uniform, peak " << noisePeak << ", seed " << noiseSeed << "), "
              << sampleRate << " Hz, " << blockSize << "-sample blocks, flush-to-zero on\n"
              << "Timing: CPU time of the processing thread, per stereo frame\n"
              << "Runs: " << fixed (blocksPerRun * blockSize / sampleRate, 2) << " s of audio per plug-in and round, "
              << options.rounds << (options.rounds == 1 ? " round" : " rounds")
              << " (each runs every plug-in once, in turn), median of the rounds\n";
    if (options.instances)
        std::cout << "Then: instances per core (see below), " << fixed (options.instancesSeconds, 2) << " s of audio per run\n";
    std::cout << "\n";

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
          { { fil4.name, false }, { calfSaturator.name, false } }, 0.25 },
        { "defaults / Calf Equalizer 5 Band", "TALVO defaults", { { calfEq5.name, false } }, 0.75 },
        { "gliding / fully engaged", "TALVO gliding", { { "TALVO fully engaged", true } }, 1.25 },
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
    std::cout << "\nAbsolute times vary from machine to machine; the ratios much less.\n"
              << "Load average (1, 5, 15 min) after the rounds: " << loadAverages() << std::endl;

    int instancesFailure = 0;
    if (options.instances)
    {
        InstancesSetup setup;
        setup.seconds = options.instancesSeconds;
        setup.maxCount = options.instancesMax;
        setup.talvoOnly = options.talvoOnly;
        setup.vst3Bundle = options.vst3Bundle;
        for (const auto& [rate, size] : options.instancesAt)
            setup.formats.push_back ({ rate, size });
        if (setup.formats.empty())
            setup.formats.assign (std::begin (defaultInstanceFormats), std::end (defaultInstanceFormats));
        instancesFailure = measureInstancesPerCore (setup, vst3, lv2);
    }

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
    if (instancesFailure != 0)
    {
        std::cerr << "talvo_peer_bench: TALVO's instances per core could not be counted in every configuration" << std::endl;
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
