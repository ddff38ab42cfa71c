// Automation as hosts send it. A schedule of changes at random sample offsets (the extremes and
// non-finite values among them) is rendered twice, in different blocks, each cut at the changes
// as hosts cut a block at an automation point: the outputs agree (within the glide cells' own
// dependence on where blocks start), so a glide follows the samples, not the host's blocks. Once the last change has glided (the documented glide
// time) and the filters have settled, the output is that of an instance set to the final values
// from the start. Then changes from the message thread while audio runs on its own thread.

#include "HostCheck.h"
#include "RealtimeMonitor.h"

#include <cmath>

namespace
{
// Any normalised value a host might send: the grid, the ends, a little outside them, and not a
// number at all.
float randomNormalised (juce::Random& rng, const Contract::Parameter& p)
{
    switch (rng.nextInt (10))
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return std::numeric_limits<float>::quiet_NaN();
        case 3: return rng.nextBool() ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        case 4: return rng.nextBool() ? -0.25f : 1.25f;
        default: return (float) p.toNormalised (randomOnGrid (rng, p));
    }
}

double rms (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            sum += double (buffer.getSample (ch, i)) * buffer.getSample (ch, i);
    return std::sqrt (sum / std::max (1, (to - from) * buffer.getNumChannels()));
}
}

void runAutomationCheck (CheckRun& run)
{
    const auto& parameters = run.contract.parameters;
    for (int round = 0; round < run.rounds; ++round)
    {
        const double rate = run.random().nextBool() ? 48000.0 : 96000.0;
        const int block = run.random().nextBool() ? 512 : 64;
        const int channels = 2;
        const int changesEnd = int (rate * 0.4);
        // After the last change: the glide, then time for the filters to settle, then a window.
        const int settledFrom = changesEnd + int (rate * (run.contract.glideSeconds + 0.2));
        const int length = settledFrom + int (rate * 0.1);

        std::vector<ParameterChange> changes;
        for (int c = 0, n = 30 + run.random().nextInt (30); c < n; ++c)
        {
            const auto& p = parameters[(size_t) run.random().nextInt ((int) parameters.size())];
            changes.push_back ({ run.random().nextInt (changesEnd), &p, randomNormalised (run.random(), p) });
        }
        std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.offset < b.offset; });
        // The final values, sent last at the end of the changes, on the grid and finite, so that
        // the settled output has a known setting.
        std::vector<double> finalValues;
        for (const auto& p : parameters)
        {
            finalValues.push_back (run.randomOnGrid (p));
            changes.push_back ({ changesEnd, &p, (float) p.toNormalised (finalValues.back()) });
        }

        juce::AudioBuffer<float> input (channels, length);
        fillSignal (input, rate, 0);
        const auto describe = juce::String (rate) + " Hz, blocks of " + juce::String (block) + ", "
                              + juce::String ((int) changes.size()) + " changes";

        auto render = [&] (const std::vector<int>& pieces, const std::vector<ParameterChange>& schedule)
            -> std::optional<juce::AudioBuffer<float>>
        {
            auto instance = run.create (rate, block);
            if (instance == nullptr || ! prepareInstance (run, *instance, rate, block, channels))
                return {};
            auto output = renderInPieces (run, *instance, input, pieces, schedule);
            instance->releaseResources();
            return output;
        };

        run.step (describe + ": in prepared blocks");
        const auto prepared = render ({ block }, changes);
        run.step (describe + ": in random blocks");
        const auto cut = render (randomPieces (run.random(), length, block), changes);
        std::vector<ParameterChange> finalOnly;
        for (size_t p = 0; p < parameters.size(); ++p)
            finalOnly.push_back ({ 0, &parameters[p], (float) parameters[p].toNormalised (finalValues[p]) });
        run.step (describe + ": the final values from the start");
        const auto settled = render ({ block }, finalOnly);
        if (! prepared.has_value() || ! cut.has_value() || ! settled.has_value())
            continue;

        const auto blockDifference = largestDifference (*prepared, *cut);
        run.expect (blockDifference <= glideBlockIndependence,
                    "the output depends on the host's blocks by up to " + juce::String (blockDifference) + " from sample "
                        + juce::String (firstDifference (*prepared, *cut)) + " (a glide that follows the blocks, not the samples?)");

        juce::AudioBuffer<float> difference (*prepared);
        for (int ch = 0; ch < channels; ++ch)
            difference.addFrom (ch, 0, *settled, ch, 0, length, -1.0f);
        const auto level = rms (*settled, settledFrom, length), error = rms (difference, settledFrom, length);
        run.expect (level > 1.0e-3 && error < level * 1.0e-4,
                    "after the glide the output is not the final setting's: the difference is "
                        + juce::String (juce::Decibels::gainToDecibels (error / std::max (level, 1.0e-9)), 1)
                        + " dB from the signal");
    }

    // From the message thread while audio runs, as editors and hosts' own threads do.
    run.step ("changes from the message thread while audio runs");
    auto instance = run.create (48000.0, 256);
    if (instance == nullptr || ! prepareInstance (run, *instance, 48000.0, 256, 2))
        return;
    BackgroundAudio audio (*instance, 48000.0, 256);
    // How many changes fit in the time depends on the machine: they come from a sequence of their
    // own, so that the schedule stays the same whatever the timing.
    juce::Random timed ((juce::int64) run.seed);
    const auto until = juce::Time::getMillisecondCounter() + 400u * (juce::uint32) run.rounds;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const auto& p = parameters[(size_t) timed.nextInt ((int) parameters.size())];
        if (auto* hosted = run.parameter (*instance, p))
            hosted->setValueNotifyingHost (randomNormalised (timed, p));
        serviceMessages (1);
    }
    audio.stop (run);
    instance->releaseResources();
}
