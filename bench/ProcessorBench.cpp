#include "BenchSupport.h"
#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"

#include <iostream>
#include <sstream>

namespace
{
// The processor writes diagnostic lines on construction and preparation; keep them out of the
// benchmark's report.
struct QuietProcessor
{
    QuietProcessor()
    {
        auto* previous = std::cerr.rdbuf (swallowed.rdbuf());
        processor = std::make_unique<Processor>();
        std::cerr.rdbuf (previous);
    }

    void set (const juce::ParameterID& id, float plain)
    {
        auto* p = processor->getAppState().parameters.getParameter (id.getParamID());
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Prepares for the block size the benchmark takes as its argument.
    void prepare (benchmark::State& state)
    {
#if TALVO_REFERENCE_BUILD
        state.SetLabel ("scalar reference");
#endif
        blockSize = int (state.range (0));
        auto* previous = std::cerr.rdbuf (swallowed.rdbuf());
        processor->prepareToPlay (bench::sampleRate, blockSize);
        std::cerr.rdbuf (previous);
    }

    std::ostringstream swallowed;
    std::unique_ptr<Processor> processor;
    int blockSize = bench::blockSize;
};

void boostEverything (QuietProcessor& p)
{
    using namespace ParameterIds;
    for (const auto* id : { &hiShelfGain, &lowShelfGain, &bell500HzGain, &bell2kHzGain, &tiltGain })
        p.set (*id, 6.0f);
    p.set (analogEnabled, 1.0f);
    p.set (colorAmount, 100.0f);
}

// The time per stereo frame (ns_per_frame), frames per second, and seconds of audio per second of
// processing (realtime_factor, 48 kHz), whatever the block size.
void reportPerFrame (benchmark::State& state, const QuietProcessor& p)
{
    bench::setSampleCounters (state, p.blockSize, "ns_per_frame");
    state.counters["realtime_factor"] = benchmark::Counter (double (state.iterations() * p.blockSize) / bench::sampleRate,
                                                            benchmark::Counter::kIsRate);
}
}

// The shared loop through the processor, in blocks of the benchmark's argument.
template <typename BeforeBlock>
void runBlocks (benchmark::State& state, QuietProcessor& p, BeforeBlock&& beforeBlock)
{
    juce::MidiBuffer midi;
    bench::runBlocksOfSize (state, p.blockSize, [&] (juce::AudioBuffer<float>& b) { p.processor->processBlock (b, midi); },
                            beforeBlock);
    reportPerFrame (state, p);
}

// Every processor benchmark runs at each of bench::processorBlockSizes (its name ends in
// /block:N). ns_per_frame at 16, 32 or 64 samples against 512 shows what each block costs beside
// its samples.
static void Processor_Defaults (benchmark::State& state)
{
    QuietProcessor p;
    p.prepare (state);
    runBlocks (state, p, [] (juce::AudioBuffer<float>&) {});
}
BENCHMARK (Processor_Defaults)->Apply (bench::overBlockSizes);

static void Processor_AllBoostedAnalogColour100 (benchmark::State& state)
{
    QuietProcessor p;
    boostEverything (p);
    p.prepare (state);
    runBlocks (state, p, [] (juce::AudioBuffer<float>&) {});
}
BENCHMARK (Processor_AllBoostedAnalogColour100)->Apply (bench::overBlockSizes);

static void Processor_AllRamping (benchmark::State& state)
{
    QuietProcessor p;
    boostEverything (p);
    p.prepare (state);
    auto& params = p.processor->getParameters();
    bool up = false;
    runBlocks (state, p, [&] (juce::AudioBuffer<float>&)
    {
        // Every parameter gets a new target each block, so every smoother keeps gliding.
        up = ! up;
        for (auto* param : params)
            param->setValueNotifyingHost (up ? 0.9f : 0.6f);
    });
}
BENCHMARK (Processor_AllRamping)->Apply (bench::overBlockSizes);

// The gliding row of scripts/bench.sh without a host in between: the same values, alternating
// from one block to the next, so that what the host adds shows against this.
static void Processor_GlidingAsInTheSideBySide (benchmark::State& state)
{
    using namespace ParameterIds;
    QuietProcessor p;
    boostEverything (p);
    p.prepare (state);
    bool second = false;
    runBlocks (state, p, [&] (juce::AudioBuffer<float>&)
    {
        second = ! second;
        for (const auto* id : { &hiShelfGain, &lowShelfGain, &bell500HzGain, &bell2kHzGain, &tiltGain })
            p.set (*id, second ? 3.0f : 6.0f);
        p.set (colorAmount, second ? 60.0f : 100.0f);
        p.set (outputGain, second ? -3.0f : -1.0f);
    });
}
BENCHMARK (Processor_GlidingAsInTheSideBySide)->Apply (bench::overBlockSizes);

// Quiet input fading towards silence: the filters' tails reach the denormal range, which must
// not make processing slower (the audio call flushes denormals to zero). Compare with the
// boosted case above.
static void Processor_DecayingTailIntoDenormals (benchmark::State& state)
{
    QuietProcessor p;
    boostEverything (p);
    p.prepare (state);
    float level = 1.0e-3f;
    runBlocks (state, p, [&] (juce::AudioBuffer<float>& buffer)
    {
        buffer.applyGain (level);
        level *= 0.5f;   // from -60 dBFS through the denormal range within a few hundred blocks
        if (level < 1.0e-44f)
            level = 1.0e-3f;
    });
}
BENCHMARK (Processor_DecayingTailIntoDenormals)->Apply (bench::overBlockSizes);

// Bypassed by the host (processBlockBypassed), fully engaged behind the bypass: the steps keep
// running on the input so that leaving bypass is seamless, so this costs what processing does.
static void Processor_BypassedAllBoosted (benchmark::State& state)
{
    QuietProcessor p;
    boostEverything (p);
    p.prepare (state);
    juce::MidiBuffer midi;
    bench::runBlocksOfSize (state, p.blockSize, [&] (juce::AudioBuffer<float>& b) { p.processor->processBlockBypassed (b, midi); },
                            [] (juce::AudioBuffer<float>&) {});
    reportPerFrame (state, p);
}
BENCHMARK (Processor_BypassedAllBoosted)->Apply (bench::overBlockSizes);

// Many instances fully engaged, one block through each in turn, as on a session's tracks: each
// instance keeps its own state, so beside the arithmetic this measures what the instances' working
// sets cost once they no longer fit in the caches. Stereo and mono (the processor laid out for one
// channel in and out), 64-sample blocks; ns_per_frame is per instance.
static void Processor_FullyEngagedInstances (benchmark::State& state)
{
    const auto count = size_t (state.range (0));
    const auto channels = int (state.range (1));
    constexpr int block = 64;
    std::vector<std::unique_ptr<QuietProcessor>> instances;
    for (size_t i = 0; i < count; ++i)
    {
        auto& p = *instances.emplace_back (std::make_unique<QuietProcessor>());
        boostEverything (p);
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            if (! p.processor->setBusesLayout (mono))
            {
                state.SkipWithError ("the processor refuses a mono layout");
                return;
            }
        }
        auto* previous = std::cerr.rdbuf (p.swallowed.rdbuf());
        p.processor->prepareToPlay (bench::sampleRate, block);
        std::cerr.rdbuf (previous);
        p.blockSize = block;
    }
    juce::AudioBuffer<float> source (channels, block), buffer (channels, block);
    long long position = 0;
    bench::fillSignal (source, position);
    juce::MidiBuffer midi;
    for (auto _ : state)
        for (auto& instance : instances)
        {
            buffer.makeCopyOf (source, true);
            instance->processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    bench::setSampleCounters (state, int (count) * block, "ns_per_frame");
}
BENCHMARK (Processor_FullyEngagedInstances)
    ->ArgNames ({ "instances", "channels" })
    ->ArgsProduct ({ { 1, 64, 256 }, { 2, 1 } });
