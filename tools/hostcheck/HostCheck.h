#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The plug-in as one format's host sees it: the bundle, JUCE's hosting for that format, and the
// description the format found in the bundle.
class PluginUnderTest
{
public:
    PluginUnderTest (juce::String formatName, juce::File bundle);

    bool isVst3() const noexcept { return formatName == "VST3"; }
    bool found() const noexcept { return description.has_value(); }

    // A new instance as a host creates one (null with the reason in `error` if it cannot).
    std::unique_ptr<juce::AudioPluginInstance> create (double rate, int block, juce::String& error) const;

    const juce::String formatName;
    const juce::File bundle;
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::optional<juce::PluginDescription> description;
};

// What the host check holds the plug-in to, from tests/formats/host-contract.json (written by
// hand, never generated from the code).
struct Contract
{
    struct Parameter
    {
        juce::String id, name, kind, label, lv2Uri;
        double minimum = 0, maximum = 1, step = 0, defaultValue = 0;
        int vst3ParameterId = 0, vst3StepCount = 0;
        std::vector<std::pair<float, juce::String>> texts;

        bool isSwitch() const { return kind == "switch"; }
        double toNormalised (double plain) const { return (plain - minimum) / (maximum - minimum); }
        double toPlain (double normalised) const { return minimum + normalised * (maximum - minimum); }
    };

    juce::String name, vendor, manufacturerCode, pluginCode, vst3ComponentClassId, vst3ControllerClassId, lv2Uri;
    int latencySamples = 0;
    double minimumProcessingRate = 0, tailSeconds = 0, bypassFadeSeconds = 0, glideSeconds = 0;
    std::vector<Parameter> parameters;
    // States saved by earlier releases through each format's host (TALVO-<version>-<format>.state).
    juce::File savedStates;
    // Where the state check also writes a state with those settings, for a release to add to
    // them (empty: nowhere).
    juce::String saveStatesAs;

    static std::optional<Contract> load (const juce::File& file, juce::String& error);
};

// One check over one format, one seed: the step log, the failures, the random numbers.
class CheckRun
{
public:
    CheckRun (juce::String checkName, const PluginUnderTest& plugin, const Contract& contract, juce::uint32 seed,
              int rounds, juce::OutputStream* stepLog);

    // A step of the schedule: numbered, and written to the step log (the same seed writes the
    // same steps).
    void step (const juce::String& what);
    // A failure of this check at the present step; `check` names another check where the fault
    // is that one's (the real-time monitor's, during this check's steps).
    void fail (const juce::String& why, const juce::String& check = {});
    bool expect (bool condition, const juce::String& why)
    {
        if (! condition)
            fail (why);
        return condition;
    }

    // Creates an instance; a failure if it cannot.
    std::unique_ptr<juce::AudioPluginInstance> create (double rate, int block);

    // The host's processBlock, watched by the real-time monitor; non-finite output is a failure.
    void process (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, bool bypassed = false);
    // Reports what the real-time monitor counted since the last report, as this step's failure.
    void reportRealtime();

    // The contract's parameter as this format's host lists it (null, and a failure, if absent).
    juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& instance, const Contract::Parameter& p);
    // A random plain value on the parameter's step grid.
    double randomOnGrid (const Contract::Parameter& p);
    // Sets a plain value through the host's normalised interface.
    void setPlain (juce::AudioPluginInstance& instance, const Contract::Parameter& p, double plain);
    std::optional<double> plainValue (juce::AudioPluginInstance& instance, const Contract::Parameter& p);

    int failures() const noexcept { return failureCount; }
    juce::Random& random() noexcept { return rng; }

    const juce::String name;
    const PluginUnderTest& plugin;
    const Contract& contract;
    const juce::uint32 seed;
    const int rounds;

private:
    juce::OutputStream* log;
    juce::Random rng;
    int stepNumber = 0;
    int failureCount = 0;
    juce::String currentStep;
};

// Pumps the message thread (as a host's event loop does) for about `milliseconds`.
void serviceMessages (int milliseconds);

// A host's plug-in window: a desktop window showing the editor the host made for an instance,
// for as long as it lives. JUCE's LV2 host embeds the plug-in's window with an XEmbedComponent,
// which answers a configure event of the embedded window with a message holding a plain pointer
// to itself: destroyed before that message is delivered, the host reads freed memory. Hosts keep
// their windows open longer than that; this one hides itself and lets the message loop run dry
// before it goes, and the editor must outlive it.
class HostEditorWindow
{
public:
    explicit HostEditorWindow (juce::AudioProcessorEditor& editor);
    ~HostEditorWindow();
    HostEditorWindow (const HostEditorWindow&) = delete;
    HostEditorWindow& operator= (const HostEditorWindow&) = delete;

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

// Audio on a thread of its own, as a host's audio thread runs while its message thread works:
// blocks of the test signal through the instance, watched by the real-time monitor, from
// construction until stop(). Optionally paced (a pause after each block) so that the message
// thread gets its share of a small machine.
class BackgroundAudio
{
public:
    BackgroundAudio (juce::AudioPluginInstance& instance, double rate, int block, int pauseMilliseconds = 0);
    ~BackgroundAudio() { stop(); }
    BackgroundAudio (const BackgroundAudio&) = delete;
    BackgroundAudio& operator= (const BackgroundAudio&) = delete;

    // Stops the thread, then reports what the monitor counted and any non-finite output as
    // failures of `run`'s present step.
    void stop (CheckRun& run);
    void stop();
    int blocks() const noexcept { return blockCount.load(); }

private:
    std::atomic<bool> running { true };
    std::atomic<int> blockCount { 0 }, nonFiniteBlocks { 0 };
    std::thread thread;
};

// The format tests' deterministic signal (tests/formats/TestSignal.h): tones, a sweep and a
// little noise, continuing from `startSample`.
void fillSignal (juce::AudioBuffer<float>& buffer, double rate, long long startSample, int channelCount = -1);

// Largest absolute sample value; NaN if any sample is not finite.
float peakOrNaN (const juce::AudioBuffer<float>& buffer);

// A random plain value on the parameter's step grid.
double randomOnGrid (juce::Random& rng, const Contract::Parameter& p);

// A parameter change that a host sends at a sample offset of a run.
struct ParameterChange
{
    int offset;
    const Contract::Parameter* parameter;
    float normalised;
};

// Runs `input` through the instance in pieces of the given lengths (in turn, repeated as needed),
// also cut where a change falls, as hosts cut a block at an automation point. Returns the output.
juce::AudioBuffer<float> renderInPieces (CheckRun& run, juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                         const std::vector<int>& pieceLengths, const std::vector<ParameterChange>& changes = {});

// Random piece lengths from 0 to `longest` covering `total` samples.
std::vector<int> randomPieces (juce::Random& rng, int total, int longest);

// The first sample where two outputs differ (bit for bit), or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// The largest difference between two outputs, sample by sample (NaN if either has one).
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

// How far outputs in different blocks may differ: the block-size independence the processor
// is held to (its glides' cells and gates follow the blocks' sums in float), far below hearing.
constexpr float blockIndependence = 2.0e-5f;
// While parameters glide, the filters are redesigned on 32-sample cells counted from each block's
// start, so cutting a glide elsewhere moves its steps by a few samples: outputs may differ by up
// to this much then (about -54 dB of full scale; a glide that follows the blocks instead of the
// samples differs by tens of times more).
constexpr float glideBlockIndependence = 2.0e-3f;

// Prepares an instance as a host does: its layout for `channels`, realtime or offline.
bool prepareInstance (CheckRun& run, juce::AudioPluginInstance& instance, double rate, int block, int channels, bool offline = false);

// The checks, in the order they run. Each takes one format's plug-in through its schedule.
struct Check
{
    const char* name;
    const char* summary;
    std::function<void (CheckRun&)> run;
};
const std::vector<Check>& allChecks();

void runIdentityCheck (CheckRun&);
void runProcessingCheck (CheckRun&);
void runAutomationCheck (CheckRun&);
void runStateCheck (CheckRun&);
void runLifecycleCheck (CheckRun&);
void runEditorCheck (CheckRun&);
void runRealtimeCheck (CheckRun&);
void runInputCheck (CheckRun&);
