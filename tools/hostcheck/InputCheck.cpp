// Whatever a host hands in: silence (the output dies away to nothing within the tail), full-scale
// noise and DC (finite and bounded), subnormal-range samples (finite, tiny) and non-finite
// samples (the output stays finite; once the tail has passed after the last of them, the output
// is again that of an instance that never saw them).

#include "HostCheck.h"

#include <cmath>

namespace
{
// At 48 kHz a block of 480 samples is 10 ms, so the tail in blocks below is simply the tail in
// hundredths of a second, rounded up.
constexpr double rate = 48000.0;
constexpr int block = 480;

// Mean of squares summed in double; an empty vector divides by one and gives 0, so the final
// check's level test fails rather than dividing by zero.
double rmsOf (const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const auto s : samples)
        sum += double (s) * s;
    return std::sqrt (sum / double (std::max<size_t> (1, samples.size())));
}
}

void runInputCheck (CheckRun& run)
{
    for (int round = 0; round < run.rounds; ++round)
    {
        // Settings are drawn once per round so that the instance under test and the reference get
        // identical values; colorAmount lands on a whole number from 50 to 100.
        std::vector<double> settings;
        for (const auto& p : run.contract.parameters)
            settings.push_back (p.id == "analogEnabled" ? 1.0 : p.id == "colorAmount" ? 50.0 + run.random().nextInt (51) : run.randomOnGrid (p));

        // Creates, prepares for stereo and applies the round's settings; a null return comes from
        // either step failing.
        auto makeInstance = [&]() -> std::unique_ptr<juce::AudioPluginInstance>
        {
            auto instance = run.create (rate, block);
            if (instance == nullptr || ! prepareInstance (run, *instance, rate, block, 2))
                return {};
            for (size_t p = 0; p < settings.size(); ++p)
                run.setPlain (*instance, run.contract.parameters[p], settings[p]);
            return instance;
        };
        auto instance = makeInstance();
        auto reference = makeInstance();
        // Returning here ends every remaining round, not just this one.
        if (instance == nullptr || reference == nullptr)
            return;

        juce::AudioBuffer<float> buffer (2, block);
        // Samples fed to the instance so far; feed advances it one block per block, which keeps
        // fillSignal continuous across blocks and fill functions.
        long long position = 0;
        // Feeds `blocks` blocks made by `fill` to the instance; returns the last block's peak.
        auto feed = [&] (int blocks, const std::function<void (juce::AudioBuffer<float>&)>& fill)
        {
            // Only the last block's peak survives the loop; a non-finite sample makes it NaN,
            // which fails every "below" test that follows.
            float peak = 0.0f;
            for (int b = 0; b < blocks; ++b, position += block)
            {
                fill (buffer);
                run.process (*instance, buffer);
                peak = peakOrNaN (buffer);
            }
            return peak;
        };
        auto signal = [&] (juce::AudioBuffer<float>& b) { fillSignal (b, rate, position); };
        // For example, a tail of 1.5 s gives ceil(1.5 × 48000 / 480) = 150 blocks.
        const int tailBlocks = (int) std::ceil (run.contract.tailSeconds * rate / block);

        run.step ("signal, then silence for longer than the tail");
        feed (10, signal);
        const auto silentPeak = feed (tailBlocks + 5, [] (auto& b) { b.clear(); });
        run.expect (silentPeak <= 1.0e-5f, "the output is still " + juce::String (silentPeak) + " after the tail of silence");

        run.step ("full-scale noise");
        // Seeded from the run's generator, so the same seed gives the same noise and the same
        // subnormal samples later.
        juce::Random noise (run.random().nextInt());
        float loudest = 0.0f;
        // Fed one block at a time so the loudest block of the 50 counts, not just the last.
        for (int b = 0; b < 50; ++b)
            loudest = std::max (loudest, feed (1, [&] (auto& buf)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        buf.setSample (ch, i, noise.nextBool() ? 1.0f : -1.0f);
            }));
        run.expect (loudest < 16.0f, "full-scale noise gives a peak of " + juce::String (loudest));

        for (const float dc : { 1.0f, -1.0f })
        {
            run.step ("DC at " + juce::String (dc));
            const auto peak = feed (50, [dc] (auto& b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (b.getWritePointer (ch), dc, block);
            });
            run.expect (peak < 16.0f, "DC gives a peak of " + juce::String (peak));
        }

        run.step ("subnormal-range input");
        const auto tinyPeak = feed (50, [&] (auto& b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    b.setSample (ch, i, (noise.nextBool() ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min()
                                            * float (1 + noise.nextInt (1 << 22)));
        });
        run.expect (tinyPeak < 1.0e-3f, "subnormal input gives a peak of " + juce::String (tinyPeak));

        // Non-finite samples among the signal, then the signal alone; the reference instance gets
        // the same signal without them from here on.
        run.step ("not-a-number and infinite samples among the signal");
        // Reset, and the signal restarted from sample 0, so that the instance's state lines up
        // with the reference, which has processed nothing yet.
        instance->reset();
        position = 0;
        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
        // Between 5 and 14 blocks, each with 1 to 4 bad samples at random channels and positions.
        const int badBlocks = 5 + run.random().nextInt (10);
        for (int b = 0; b < badBlocks; ++b)
            feed (1, [&] (auto& buf)
            {
                fillSignal (buf, rate, position);
                for (int k = 0, n = 1 + run.random().nextInt (4); k < n; ++k)
                {
                    const auto channel = run.random().nextInt (2);
                    const auto at = run.random().nextInt (block);
                    buf.setSample (channel, at, bad[run.random().nextInt (3)]);
                }
            });
        const int recoveryBlocks = tailBlocks + 10;
        std::vector<float> recovered, clean;
        juce::AudioBuffer<float> referenceBuffer (2, block);
        // Brings the reference up to the same position with the same signal, minus the bad
        // samples.
        for (long long p = 0; p < position; p += block)
        {
            fillSignal (referenceBuffer, rate, p);
            run.process (*reference, referenceBuffer);
        }
        run.step ("the signal alone, for the tail and more");
        // The reference's block is filled before feed advances position, so both instances process
        // the same samples each iteration.
        for (int b = 0; b < recoveryBlocks; ++b)
        {
            fillSignal (referenceBuffer, rate, position);
            run.process (*reference, referenceBuffer);
            feed (1, signal);
            // Only blocks after a full tail count, and only the left channel.
            if (b >= tailBlocks)
                for (int i = 0; i < block; ++i)
                {
                    recovered.push_back (buffer.getSample (0, i));
                    clean.push_back (referenceBuffer.getSample (0, i));
                }
        }
        std::vector<float> difference (recovered.size());
        for (size_t i = 0; i < recovered.size(); ++i)
            difference[i] = recovered[i] - clean[i];
        const auto level = rmsOf (clean), error = rmsOf (difference);
        // The error must stay at least 60 dB below the clean output's level, and that level must
        // be a real signal, not near silence.
        run.expect (level > 1.0e-3 && error <= level * 1.0e-3,
                    "a tail after the last non-finite input the output is "
                        + juce::String (juce::Decibels::gainToDecibels (error / std::max (level, 1.0e-12)), 1)
                        + " dB from that of an instance that never had one");
        instance->releaseResources();
        reference->releaseResources();
    }
}
