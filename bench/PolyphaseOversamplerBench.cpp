/*
 * Times a four-times up- then downsampling round trip on each stereo 512-sample block, through
 * JUCE's half-band polyphase IIR Oversampling and through PolyphaseOversampler, so their costs per
 * sample compare directly on the same signal and block size.
 */
#include "BenchSupport.h"
#include "dsp/PolyphaseOversampler.h"

// Up- and downsampling a stereo block four times: juce::dsp::Oversampling (the reference) and
// the vectorised PolyphaseOversampler, which gives the same samples.
static void Oversampler_JuceReference (benchmark::State& state)
{
    // A factor argument of 2 means two 2x stages, four times in all; the two flags ask for maximum
    // quality and integer latency.
    juce::dsp::Oversampling<float> oversampler (bench::channels, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    oversampler.initProcessing (bench::blockSize);
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);
    });
}
BENCHMARK (Oversampler_JuceReference);

static void Oversampler_Vectorised (benchmark::State& state)
{
    PolyphaseOversampler oversampler;
    oversampler.prepare ({ bench::sampleRate, bench::blockSize, bench::channels });
    bench::runBlocks (state, [&] (juce::AudioBuffer<float>& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);
    });
}
BENCHMARK (Oversampler_Vectorised);
