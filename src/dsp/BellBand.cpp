/*
 * Filters a bell band through three BiquadSets, a main peak and two companion peaks. prepare
 * designs fixed shapes for the sample rate, and update turns a dB value into coefficients: above 0
 * dB the boost peak with both companions, otherwise the cut peak alone. process drives
 * FilterStepCore, which calls back into update, run, runParts and resetSets. chainSets instead
 * hands the sets to a FilterChain, unless a glide crosses 0 dB inside the block; then the band
 * runs that block itself.
 */
#include "dsp/BellBand.h"

BellBand::BellBand (std::atomic<float>* parameterValue, const Tuning& bellTuning) noexcept
    : core (parameterValue),
      tuning (bellTuning)
{
}

void BellBand::prepare (const juce::dsp::ProcessSpec& spec, double tailSeconds)
{
    core.prepare (
        spec, tailSeconds,
        [this, &spec]
        {
            // Shapes depend only on the sample rate and tuning, so they are built here once and
            // update only combines them with a gain.
            mainSet.prepare (spec);
            lowCompanionSet.prepare (spec);
            highCompanionSet.prepare (spec);
            const auto centre = AudioUtils::designAngle (spec.sampleRate, tuning.centreFrequency);
            boostShape = AudioUtils::peakShape (centre, tuning.boostQ);
            cutShape = AudioUtils::peakShape (centre, tuning.cutQ);
            lowCompanionShape = AudioUtils::peakShape (AudioUtils::designAngle (spec.sampleRate, tuning.lowCompanionFrequency),
                                                       tuning.companionQ);
            highCompanionShape = AudioUtils::peakShape (AudioUtils::designAngle (spec.sampleRate, tuning.highCompanionFrequency),
                                                        tuning.companionQ);
        },
        [this] (float value, int part) { update (value, part); });
}

void BellBand::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // beginBlock must come first; processPlanned then works on the block the core has set up, as
    // in the chained path after planBlock.
    core.beginBlock();
    processPlanned (buffer);
}

void BellBand::processPlanned (juce::AudioBuffer<float>& buffer) noexcept
{
    // The callbacks, in order, redesign for a value, move planned coefficients into use, run a
    // steady block, run a glide's parts, and reset the sets.
    core.runPlanned (
        buffer, [this] (float value, int part) { update (value, part); },
        [this]
        {
            mainSet.usePlanned();
            lowCompanionSet.usePlanned();
            highCompanionSet.usePlanned();
        },
        [this] (juce::dsp::AudioBlock<float>& block, float value) { run (block, value); },
        [this] (juce::dsp::AudioBlock<float>& block, const GlidingValue::Parts& parts) { runParts (block, parts); },
        [this] (size_t numChannels) { resetSets (numChannels); });
}

void BellBand::runParts (juce::dsp::AudioBlock<float>& block, const GlidingValue::Parts& parts) noexcept
{
    // Boosting, the companions run with the main peak; cutting, it runs alone. A glide crosses
    // 0 dB once at most: the parts before run one chain, the parts after the other.
    const auto boosting = [&parts] (int k) { return parts.values[static_cast<size_t> (k)] > 0.0f; };
    // The sign of a range's first part picks the chain for the whole range; split below makes
    // every part in the range share that sign.
    const auto runChain = [&] (int first, int end)
    {
        if (boosting (first))
            BiquadSet::processParts (block, parts.bounds.data(), first, end, mainSet, lowCompanionSet, highCompanionSet);
        else
            BiquadSet::processParts (block, parts.bounds.data(), first, end, mainSet);
    };
    // Example: part values {-2, -1, 0.5, 1} give split 2, so parts 0 to 1 run the main peak alone
    // and parts 2 to 3 run all three sets.
    int split = 1;
    while (split < parts.count && boosting (split) == boosting (0))
        ++split;
    runChain (0, split);
    if (split < parts.count)
        runChain (split, parts.count);
}

void BellBand::chainSets (juce::AudioBuffer<float>& buffer, FilterChain& chain) noexcept
{
    // Without a glide the whole block keeps the target value, so its sign alone decides which sets
    // are chained.
    if (! core.gliding)
    {
        if (core.glide.targetValue > 0.0f)
            chain.add (buffer, core, { &mainSet, &lowCompanionSet, &highCompanionSet });
        else
            chain.add (buffer, core, { &mainSet });
        return;
    }
    core.glide.walk (
        buffer.getNumSamples(), true, [this] (float value, int part) { update (value, part); },
        [this]
        {
            // All three sets take their planned coefficients, the companions too, even while the
            // band is cutting.
            mainSet.usePlanned();
            lowCompanionSet.usePlanned();
            highCompanionSet.usePlanned();
        },
        [this, &buffer, &chain] (const GlidingValue::Parts& parts)
        {
            const auto boosting = [&parts] (int k) { return parts.values[static_cast<size_t> (k)] > 0.0f; };
            bool crosses = false;
            // crosses is set once any part's sign differs from part 0's.
            for (int k = 1; k < parts.count; ++k)
                crosses = crosses || boosting (k) != boosting (0);
            if (crosses)
            {
                // What was chained before runs first; then this band, as it runs alone, its gate
                // counting the peak of the block it takes.
                chain.run (buffer);
                const auto numSamples = buffer.getNumSamples();
                // The magnitude is taken after the earlier steps have run, so it measures this
                // band's input; a cleared buffer counts as 0.
                core.chainedBlockDone (buffer.hasBeenCleared() ? 0.0f : buffer.getMagnitude (0, numSamples), numSamples);
                juce::dsp::AudioBlock<float> block (buffer);
                runParts (block, parts);
                return;
            }
            // Without a crossing, one chain covers the block and the parts are passed on, so the
            // chain steps through their coefficients.
            if (boosting (0))
                chain.add (buffer, core, { &mainSet, &lowCompanionSet, &highCompanionSet }, &parts);
            else
                chain.add (buffer, core, { &mainSet }, &parts);
        });
}

void BellBand::reset() noexcept
{
    // The default channel count, the largest size_t, goes to every set.
    resetSets();
    core.reset();
}

void BellBand::update (float value, int part) noexcept
{
    const auto gainFactor = AudioUtils::decibelsToDesignGain (value);
    // Exactly 0 dB takes the cut peak. For example, -3 dB designs only the cut peak, while +3 dB
    // designs the boost peak plus companions at -1.5 dB.
    if (value <= 0.0f)
    {
        AudioUtils::setPeak (mainSet, cutShape, gainFactor, part);
        return;
    }

    // Both companions have the same gain.
    AudioUtils::setPeakWithCompanions (mainSet, boostShape, gainFactor, lowCompanionSet, lowCompanionShape, highCompanionSet,
                                       highCompanionShape, AudioUtils::decibelsToDesignGain (-tuning.companionGainRatio * value),
                                       part);
}

void BellBand::run (juce::dsp::AudioBlock<float>& block, float value) noexcept
{
    // The test matches update's > 0, so the chain that runs is always the one whose coefficients
    // were designed.
    if (value > 0.0f)
        BiquadSet::processChain (block, mainSet, lowCompanionSet, highCompanionSet);
    else
        mainSet.process (block);
}

void BellBand::resetSets (size_t numChannels) noexcept
{
    // The three sets are cleared together, so idle companions only keep their state until a reset.
    mainSet.reset (numChannels);
    lowCompanionSet.reset (numChannels);
    highCompanionSet.reset (numChannels);
}
