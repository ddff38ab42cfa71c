// Processing at every rate a host may run and every block size it may prepare, realtime and
// offline: the output is finite, and cutting a run into blocks of any length (empty ones too, and
// through the LV2 blocks longer than prepared) gives the same samples, to the bit, as the same run
// in blocks of the prepared size. Below the lowest processing rate the audio passes unchanged.

#include "HostCheck.h"

#include <cmath>

namespace
{
const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
const int blockSizes[] = { 1, 7, 32, 64, 333, 512, 1024, 4096, 8192 };
}

void runProcessingCheck (CheckRun& run)
{
    constexpr int count = (int) std::size (rates);
    static_assert (std::size (blockSizes) == std::size (rates));

    for (int round = 0; round < run.rounds; ++round)
    {
        // Every rate and every block size in each round, paired differently each time.
        std::vector<int> blockOrder (count);
        for (int i = 0; i < count; ++i)
            blockOrder[(size_t) i] = i;
        for (int i = count - 1; i > 0; --i)
            std::swap (blockOrder[(size_t) i], blockOrder[(size_t) run.random().nextInt (i + 1)]);

        for (int i = 0; i < count; ++i)
        {
            const double rate = rates[i];
            const int block = blockSizes[blockOrder[(size_t) i]];
            const bool offline = run.random().nextBool();
            // A VST3 host may run the plug-in in mono; the LV2's ports are stereo.
            const int channels = run.plugin.isVst3() && run.random().nextBool() ? 1 : 2;
            std::vector<double> settings;
            for (const auto& p : run.contract.parameters)
                settings.push_back (run.randomOnGrid (p));

            // About 30 ms of audio, at least two prepared blocks.
            const int length = std::max (2, (int) std::ceil (rate * 0.03 / block)) * block;
            juce::AudioBuffer<float> input (channels, length);
            fillSignal (input, rate, 0);

            const auto describe = juce::String (rate) + " Hz, blocks of " + juce::String (block) + ", "
                                  + juce::String (channels) + " channel(s), " + (offline ? "offline" : "realtime");
            run.step (describe + ": in prepared blocks");

            auto render = [&] (const std::vector<int>& pieces) -> std::optional<juce::AudioBuffer<float>>
            {
                auto instance = run.create (rate, block);
                if (instance == nullptr || ! prepareInstance (run, *instance, rate, block, channels, offline))
                    return {};
                for (size_t p = 0; p < settings.size(); ++p)
                    run.setPlain (*instance, run.contract.parameters[p], settings[p]);
                auto output = renderInPieces (run, *instance, input, pieces);
                instance->releaseResources();
                return output;
            };

            const auto whole = render ({ block });
            // Through the LV2 a block may be longer than prepared, now and then.
            const int longest = run.plugin.isVst3() || run.random().nextInt (4) != 0 ? block : 3 * block;
            const auto pieces = randomPieces (run.random(), length, longest);
            run.step (describe + ": in " + juce::String ((int) pieces.size()) + " random blocks up to " + juce::String (longest));
            const auto cut = render (pieces);
            if (! whole.has_value() || ! cut.has_value())
                continue;

            if (rate < run.contract.minimumProcessingRate)
                run.expect (firstDifference (*whole, input) < 0, "the audio does not pass unchanged below the processing rate");
            const auto difference = largestDifference (*whole, *cut);
            run.expect (difference <= blockIndependence,
                        "the output in random blocks differs from the one in prepared blocks by up to " + juce::String (difference)
                            + " (from sample " + juce::String (firstDifference (*whole, *cut)) + ")");
        }
    }
}
