/*
 * Shared plumbing for the host checks. PluginUnderTest loads one bundle through JUCE's VST3 or LV2
 * host format and creates instances. Contract::load reads the expected facts from a JSON file.
 * CheckRun carries one check's name, seed, random sequence, step counter and failure count, and
 * its process and parameter calls report failures with the seed and step attached. Free helpers
 * render a buffer in pieces with parameter changes at their sample offsets, run audio on a
 * background thread, pump the message loop and compare outputs.
 */
#include "HostCheck.h"
#include "RealtimeMonitor.h"
#include "TestSignal.h"

#include <cmath>
#include <cstring>
#include <iostream>

// description is set only when the bundle yields exactly one type; with none or several it stays
// empty and create reports an error.
PluginUnderTest::PluginUnderTest (juce::String name, juce::File bundleFolder)
    : formatName (std::move (name)), bundle (std::move (bundleFolder))
{
    if (isVst3())
        format = std::make_unique<juce::VST3PluginFormat>();
    else
        format = std::make_unique<juce::LV2PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, bundle.getFullPathName());
    if (found.size() == 1)
        description = *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> PluginUnderTest::create (double rate, int block, juce::String& error) const
{
    if (! description.has_value())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return {};
    }
    // The bundle is handed to RealtimeMonitor only after an instance was created.
    auto instance = format->createInstanceFromDescription (*description, rate, block, error);
    if (instance != nullptr)
        RealtimeMonitor::watchBundle (bundle);
    return instance;
}

// Missing keys read as void vars, which become empty strings or zero. Only the parameter list,
// latency and minimum rate are checked afterwards.
std::optional<Contract> Contract::load (const juce::File& file, juce::String& error)
{
    const auto json = juce::JSON::parse (file);
    if (! json.isObject())
    {
        error = "cannot read " + file.getFullPathName();
        return {};
    }
    Contract c;
    const auto plugin = json["plugin"];
    c.name = plugin["name"];
    c.vendor = plugin["vendor"];
    c.manufacturerCode = plugin["manufacturerCode"];
    c.pluginCode = plugin["pluginCode"];
    c.vst3ComponentClassId = json["vst3"]["componentClassId"];
    c.vst3ControllerClassId = json["vst3"]["controllerClassId"];
    c.lv2Uri = json["lv2"]["uri"];
    const auto audio = json["audio"];
    c.latencySamples = audio["latencySamples"];
    c.minimumProcessingRate = audio["minimumProcessingRate"];
    c.tailSeconds = audio["tailSeconds"];
    c.bypassFadeSeconds = audio["bypassFadeSeconds"];
    c.glideSeconds = audio["glideSeconds"];

    if (const auto* list = json["parameters"].getArray())
        for (const auto& entry : *list)
        {
            Parameter p;
            p.id = entry["id"];
            p.name = entry["name"];
            p.kind = entry["kind"];
            p.label = entry["label"];
            p.lv2Uri = entry["lv2Uri"];
            p.minimum = entry["minimum"];
            p.maximum = entry["maximum"];
            p.step = entry["step"];
            p.defaultValue = entry["default"];
            p.vst3ParameterId = entry["vst3ParameterId"];
            p.vst3StepCount = entry["vst3StepCount"];
            if (const auto* texts = entry["texts"].getArray())
                for (const auto& point : *texts)
                    p.texts.emplace_back (float (double (point[0])), point[1].toString());
            c.parameters.push_back (p);
        }
    if (c.parameters.empty() || c.latencySamples <= 0 || c.minimumProcessingRate <= 0.0)
    {
        error = file.getFullPathName() + " lacks parameters or the audio section";
        return {};
    }
    return c;
}

CheckRun::CheckRun (juce::String checkName, const PluginUnderTest& p, const Contract& c, juce::uint32 runSeed,
                    int roundCount, juce::OutputStream* stepLog)
    : name (std::move (checkName)), plugin (p), contract (c), seed (runSeed), rounds (roundCount), log (stepLog),
      // Each check has its own sequence, the same whichever other checks run and for either format.
      rng ((juce::int64) runSeed * 1000003 + name.hashCode64())
{
}

// Numbers the steps of this run; fail prints the current number and text.
void CheckRun::step (const juce::String& what)
{
    ++stepNumber;
    currentStep = what;
    if (log != nullptr)
        *log << name << " " << plugin.formatName << " step " << stepNumber << ": " << what << "\n";
}

// Every failure is counted, but only the first 20 are printed. With a check name the line reads
// e.g. "FAIL realtime (during automation)".
void CheckRun::fail (const juce::String& why, const juce::String& check)
{
    // The first few say what is wrong; the count says how often.
    if (++failureCount > 20)
        return;
    std::cout << "FAIL " << (check.isEmpty() ? name : check) << (check.isEmpty() ? "" : " (during " + name + ")")
              << " " << plugin.formatName << " seed " << seed << " step " << stepNumber << " (" << currentStep
              << "): " << why << std::endl;
}

std::unique_ptr<juce::AudioPluginInstance> CheckRun::create (double rate, int block)
{
    juce::String error;
    auto instance = plugin.create (rate, block, error);
    if (instance == nullptr)
        fail ("cannot create an instance: " + error);
    return instance;
}

// The monitor's scope closes before reporting and scanning, so only the plug-in's own call is
// watched.
void CheckRun::process (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::MidiBuffer midi;
    {
        const RealtimeMonitor::AudioCall call;
        if (bypassed)
            instance.processBlockBypassed (buffer, midi);
        else
            instance.processBlock (buffer, midi);
    }
    reportRealtime();
    // peakOrNaN gives NaN if any sample is not finite, so one test covers the whole buffer.
    if (! std::isfinite (peakOrNaN (buffer)))
        fail ("non-finite output from a block of " + juce::String (buffer.getNumSamples()) + " samples");
}

void CheckRun::reportRealtime()
{
    const auto v = RealtimeMonitor::takeViolations();
    if (v.total() > 0)
        fail (juce::String (v.heap) + " heap, " + juce::String (v.lock) + " lock and " + juce::String (v.blocking)
                  + " blocking calls inside the processor's audio calls (the first: " + v.firstCall + ")",
              "realtime");
}

// A linear search on each call. When nothing matches, the failure is reported and callers skip the
// change on the null result.
juce::AudioProcessorParameter* CheckRun::parameter (juce::AudioPluginInstance& instance, const Contract::Parameter& p)
{
    // What a host stores a parameter under: its VST3 ID (a number), or its LV2 URI (JUCE's LV2
    // host puts "des:" before it).
    const auto hostId = plugin.isVst3() ? juce::String (p.vst3ParameterId) : "des:" + p.lv2Uri;
    for (auto* candidate : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (candidate);
            hosted != nullptr && hosted->getParameterID() == hostId)
            return candidate;
    fail ("no parameter a host knows as " + hostId);
    return nullptr;
}

double randomOnGrid (juce::Random& rng, const Contract::Parameter& p)
{
    if (p.isSwitch())
        return rng.nextBool() ? 1.0 : 0.0;
    const auto steps = (int) std::lround ((p.maximum - p.minimum) / p.step);
    return p.minimum + p.step * rng.nextInt (steps + 1);
}

double CheckRun::randomOnGrid (const Contract::Parameter& p)
{
    return ::randomOnGrid (rng, p);
}

// The plain value is mapped through the contract's own conversion before it reaches the host
// parameter.
void CheckRun::setPlain (juce::AudioPluginInstance& instance, const Contract::Parameter& p, double plain)
{
    if (auto* hosted = parameter (instance, p))
        hosted->setValueNotifyingHost ((float) p.toNormalised (plain));
}

// Empty when the host has no such parameter.
std::optional<double> CheckRun::plainValue (juce::AudioPluginInstance& instance, const Contract::Parameter& p)
{
    if (auto* hosted = parameter (instance, p))
        return p.toPlain (hosted->getValue());
    return {};
}

void serviceMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The editor is shown as non-owned content, resized to fit, and given 10 ms of message loop to
// appear.
HostEditorWindow::HostEditorWindow (juce::AudioProcessorEditor& editor)
    : window (std::make_unique<juce::DocumentWindow> ("TALVO host check", juce::Colours::black, 0, true))
{
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (&editor, true);
    window->setVisible (true);
    serviceMessages (10);
}

// Hides the window and pumps messages, then detaches the editor, which its caller still owns,
// before destroying the window.
HostEditorWindow::~HostEditorWindow()
{
    window->setVisible (false);
    for (int i = 0; i < 3; ++i)
        serviceMessages (20);
    window->clearContentComponent();
    window.reset();
}

BackgroundAudio::BackgroundAudio (juce::AudioPluginInstance& instance, double rate, int block, int pauseMilliseconds)
{
    // Feeds the test signal at the running sample position, so it continues from block to block.
    // It processes on its own thread until stop clears running, counting all blocks and the
    // non-finite ones.
    thread = std::thread ([this, &instance, rate, block, pauseMilliseconds]
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (long long position = 0; running.load(); position += block)
        {
            fillSignal (buffer, rate, position);
            {
                const RealtimeMonitor::AudioCall call;
                instance.processBlock (buffer, midi);
            }
            nonFiniteBlocks += std::isfinite (peakOrNaN (buffer)) ? 0 : 1;
            ++blockCount;
            if (pauseMilliseconds > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (pauseMilliseconds));
        }
    });
}

// Joining ensures no processBlock call is still running when the caller releases the instance.
void BackgroundAudio::stop()
{
    running = false;
    if (thread.joinable())
        thread.join();
}

void BackgroundAudio::stop (CheckRun& run)
{
    stop();
    run.reportRealtime();
    // Fewer than 4 blocks means the audio thread barely ran.
    run.expect (blocks() > 3, "only " + juce::String (blocks()) + " blocks ran");
    run.expect (nonFiniteBlocks.load() == 0, juce::String (nonFiniteBlocks.load()) + " blocks with non-finite output");
}

// A negative channelCount fills every channel. The view built from the write pointers refers to
// the same memory, so the signal lands in buffer itself.
void fillSignal (juce::AudioBuffer<float>& buffer, double rate, long long startSample, int channelCount)
{
    // The format tests' signal; only the first channelCount channels when asked.
    const int channels = channelCount < 0 ? buffer.getNumChannels() : channelCount;
    juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), channels, buffer.getNumSamples());
    testsignal::fill (first, rate, startSample);
}

float peakOrNaN (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
        {
            const auto y = buffer.getSample (ch, i);
            if (! std::isfinite (y))
                return std::numeric_limits<float>::quiet_NaN();
            peak = std::max (peak, std::abs (y));
        }
    return peak;
}

juce::AudioBuffer<float> renderInPieces (CheckRun& run, juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                         const std::vector<int>& pieceLengths, const std::vector<ParameterChange>& changes)
{
    // Output starts as a copy of input and each piece is processed in place inside it.
    juce::AudioBuffer<float> output (input);
    const int channels = output.getNumChannels(), total = output.getNumSamples();
    std::vector<float*> pointers ((size_t) channels);
    size_t nextChange = 0, nextPiece = 0;
    for (int position = 0; position < total;)
    {
        // Applies every change whose offset has been reached before the piece starting here.
        while (nextChange < changes.size() && changes[nextChange].offset <= position)
        {
            const auto& change = changes[nextChange++];
            if (auto* p = run.parameter (instance, *change.parameter))
                p->setValueNotifyingHost (change.normalised);
        }
        // Piece lengths cycle, and an empty list means one piece for everything. Each piece is cut
        // at the end and at the next change: with pieces of 512 and a change at 700, the pieces
        // are 0 to 512, 512 to 700, then from 700. A zero length is passed on as an empty block.
        int length = pieceLengths.empty() ? total : pieceLengths[nextPiece++ % pieceLengths.size()];
        length = std::min (length, total - position);
        if (nextChange < changes.size())
            length = std::min (length, changes[nextChange].offset - position);
        for (int ch = 0; ch < channels; ++ch)
            pointers[(size_t) ch] = output.getWritePointer (ch) + position;
        juce::AudioBuffer<float> piece (pointers.data(), channels, length);
        run.process (instance, piece);
        position += length;
    }
    return output;
}

// Lengths are 1 to longest, or 0 with a chance of 1 in 12. The last piece may overshoot total, and
// renderInPieces clips it.
std::vector<int> randomPieces (juce::Random& rng, int total, int longest)
{
    std::vector<int> pieces;
    for (int covered = 0; covered < total;)
    {
        // Now and then an empty block, as some hosts send.
        const int length = rng.nextInt (12) == 0 ? 0 : 1 + rng.nextInt (longest);
        pieces.push_back (length);
        covered += length;
    }
    return pieces;
}

// Compares bits, so identical NaNs count as equal while 0 and -0 differ. Returns the first
// differing sample, -1 when both buffers match in full and in length, or else the shorter length.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
            if (std::memcmp (a.getReadPointer (ch) + i, b.getReadPointer (ch) + i, sizeof (float)) != 0)
                return i;
    return a.getNumSamples() == b.getNumSamples() ? -1 : std::min (a.getNumSamples(), b.getNumSamples());
}

// The largest absolute difference over the channels and samples both buffers have.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
        {
            const auto d = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
            if (! (d <= largest))
                largest = d;
        }
    return largest;
}

// Asks for one input and one output bus with the same canonical set, calling setBusesLayout only
// when the layout differs. The realtime mode is set before prepareToPlay.
bool prepareInstance (CheckRun& run, juce::AudioPluginInstance& instance, double rate, int block, int channels, bool offline)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (instance.getBusesLayout() != layout && ! instance.setBusesLayout (layout))
    {
        run.fail ("the layout of " + juce::String (channels) + " channels is refused");
        return false;
    }
    instance.setNonRealtime (offline);
    instance.prepareToPlay (rate, block);
    return true;
}

// Built once on first use; each entry gives a name, a description and the function that runs it.
const std::vector<Check>& allChecks()
{
    static const std::vector<Check> checks {
        { "identity", "name, latency, tail, bus layouts and parameters against the contract", runIdentityCheck },
        { "processing", "every rate and block size, realtime and offline; any partition gives the same output", runProcessingCheck },
        { "automation", "changes at sample offsets and from the message thread, extremes and non-finite values", runAutomationCheck },
        { "state", "saving and restoring around processing; earlier releases; damaged states", runStateCheck },
        { "lifecycle", "preparation cycles, latency across rates, the host's bypass, many instances", runLifecycleCheck },
        { "editor", "opened and closed while audio runs; no window or memory left behind", runEditorCheck },
        { "realtime", "no heap, lock or blocking call in the processor's audio calls; block times", runRealtimeCheck },
        { "input", "silence, full scale, DC, subnormal and non-finite input; recovery", runInputCheck },
    };
    return checks;
}
