#pragma once

#include "dsp/BiquadKernels.h"
#include "dsp/KernelChoice.h"
#include "dsp/SimdBatch.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <tuple>
#include <vector>

// One second-order IIR section per channel, all with the same coefficients: the filter that the
// filter steps and the saturation's tone shelves run. Coefficients and state are double: the
// shelves at 80 Hz and 650 Hz put their poles and zeros so close to z = 1 at 96 and 192 kHz that
// single precision moves their response by a tenth of a decibel and more. Audio in and out is
// float. Transposed direct form II; the loop that runs the sets is BiquadKernels', with fused
// multiply-adds where the processor has them (see KernelChoice), else the plain loop's arithmetic
// to the bit.
class BiquadSet
{
public:
    explicit BiquadSet (KernelChoice::Set set = KernelChoice::Set::best) noexcept : fused (KernelChoice::usesAvx2 (set)) {}

    // Raw coefficients b0, b1, b2, a0, a1, a2 (not yet divided by a0).
    using Coefficients = std::array<double, 6>;

    // One cleared state per channel the ProcessSpec gives; the coefficients are kept.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Clears the state of the first numChannels channels (of every channel by default).
    void reset (size_t numChannelsToClear = std::numeric_limits<size_t>::max()) noexcept;

    // Normalised coefficients b0, b1, b2, a1, a2.
    using Normalised = std::array<double, 5>;

    // The most parts a pass through a block can switch between (see processParts).
    static constexpr int maxParts = 32;

    // The part that setCoefficients gives for the coefficients in use.
    static constexpr int inUse = -1;

    // New coefficients, normalised by a0: in use from the next sample on (inUse), or planned for
    // part k of a pass (see processParts). The state is kept.
    void setCoefficients (const Coefficients& raw, int part = inUse) noexcept;

    // Two sets' new coefficients at once, the same as a setCoefficients call for each.
    static void setCoefficients (BiquadSet& first, const Coefficients& rawFirst, BiquadSet& second,
                                 const Coefficients& rawSecond, int part = inUse) noexcept;

    // Coefficients already normalised, in use or planned as with setCoefficients.
    void setNormalised (const Normalised& normalised, int part = inUse) noexcept
    {
        auto& lanes = (part == inUse ? coefficients : planned[static_cast<size_t> (part)]).lanes;
        for (size_t k = 0; k < normalised.size(); ++k)
            lanes[k][0] = lanes[k][1] = normalised[k];
        if (part != inUse)
            lastPlanned = std::max (lastPlanned, part);
    }

    // Puts in use the coefficients planned for the latest part since the last call, if any were
    // (a bell's companions keep their last design through the parts where the bell cuts).
    void usePlanned() noexcept
    {
        if (lastPlanned == inUse)
            return;
        coefficients = planned[static_cast<size_t> (lastPlanned)];
        lastPlanned = inUse;
    }

    // Runs channel k of the block through section k, in place. Channels beyond the prepared
    // ones are left as they are.
    void process (juce::dsp::AudioBlock<float>& block) noexcept { processChain (block, *this); }

    // Runs the block through the given sets one after another, as successive process() calls
    // would (each set's output rounded to float), in one pass over the samples, so that the
    // processor works on all the sets at once. All must be prepared for the same channels.
    template <typename... Sets>
    static void processChain (juce::dsp::AudioBlock<float>& block, Sets&... sets) noexcept
    {
        const int bounds[2] = { 0, static_cast<int> (block.getNumSamples()) };
        run (block, bounds, 0, 1, { &sets.coefficients... }, sets...);
    }

    // The same through parts first to end - 1 of the block, part k being its samples bounds[k] to
    // bounds[k + 1] - 1, with the coefficients planned for part k: the output and the states are
    // those of a processChain call per part with those coefficients in use, in one pass in which
    // the filters do not stop between parts. Every part's coefficients must be planned before
    // the call.
    template <typename... Sets>
    static void processParts (juce::dsp::AudioBlock<float>& block, const int* bounds, int first, int end,
                              Sets&... sets) noexcept
    {
        run (block, bounds, first, end, { &sets.planned[static_cast<size_t> (first)]... }, sets...);
    }

    // The same for sets chosen at run time (1 to BiquadKernels::maxSets of them): set k on its
    // coefficients in use where partBounds[k] is null, else on its planned parts, part p over
    // samples partBounds[k][p] to partBounds[k][p + 1] - 1 of the block (from 0 to the block's
    // end), as processParts runs them. inputPeaks (numSets floats, set beforehand) are raised to
    // the largest magnitude of each set's input over the block's channels.
    static void processChain (juce::dsp::AudioBlock<float>& block, BiquadSet* const* sets, const int* const* partBounds, size_t numSets,
                              float* inputPeaks) noexcept;

private:
    using Double2 = SimdBatch::Double2;
    using PairCoefficients = BiquadKernels::PairCoefficients;
    using State = BiquadKernels::State;

    // The pass of processChain and processParts: part k runs on the coefficients k - first places
    // after firstCoefficients, for each set.
    template <typename... Sets>
    static void run (juce::dsp::AudioBlock<float>& block, const int* bounds, int first, int end,
                     std::array<const PairCoefficients*, sizeof... (Sets)> firstCoefficients, Sets&... sets) noexcept;

    // The kernels' loop for numSets sets: with fused multiply-adds or on the baseline, skewed (the
    // chain of processChain with sets chosen at run time) or not.
    static BiquadKernels::Run kernelFor (bool fusedArithmetic, size_t numSets, bool skewed) noexcept
    {
#if XSIMD_WITH_SSE2
        if (fusedArithmetic)
            return BiquadKernels::runWithFma (numSets, skewed);
#else
        juce::ignoreUnused (fusedArithmetic);
#endif
        return BiquadKernels::Kernels<SimdBatch::Arch, false>::runFor (numSets, skewed);
    }

    // The channels' states: up to two kept here, beside the coefficients, more on the heap.
    // What a block at rest reads then lies in two cache lines, which matters when many
    // instances run in turn and each finds its own cold.
    size_t numStates() const noexcept { return numChannels; }
    State* stateData() noexcept { return numChannels <= fewStates.size() ? fewStates.data() : moreStates.data(); }

    PairCoefficients coefficients { { { 1.0, 1.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }, { 0.0, 0.0 } } };
    std::array<State, 2> fewStates {};
    size_t numChannels = 0;
    int lastPlanned = inUse;   // the latest part planned since the last usePlanned()
    bool fused;                // runs the kernels with fused multiply-adds
    std::vector<State> moreStates;
    // The parts' designs, read only while a glide runs: on the heap, so that a set at rest takes
    // little room (the sets of the steps then share a few pages, instead of one each).
    std::vector<PairCoefficients> planned = std::vector<PairCoefficients> (maxParts);
};

template <typename... Sets>
void BiquadSet::run (juce::dsp::AudioBlock<float>& block, const int* bounds, int first, int end,
                     std::array<const PairCoefficients*, sizeof... (Sets)> firstCoefficients, Sets&... sets) noexcept
{
    constexpr auto numSets = sizeof... (Sets);
    static_assert (numSets >= 1 && numSets <= BiquadKernels::maxSets);
    const auto& firstSet = std::get<0> (std::forward_as_tuple (sets...));
    const auto numChannels = std::min (block.getNumChannels(), firstSet.numStates());
    const auto kernel = kernelFor (firstSet.fused, numSets, false);

    // The channels' pointers, a few pairs at a time (no list of them is made on the heap).
    constexpr size_t channelsAtOnce = 16;
    for (size_t start = 0; start < numChannels; start += channelsAtOnce)
    {
        const auto count = std::min (channelsAtOnce, numChannels - start);
        float* channels[channelsAtOnce];
        for (size_t c = 0; c < count; ++c)
            channels[c] = block.getChannelPointer (start + c);

        size_t k = 0;
        const BiquadKernels::SetRun runs[numSets] = { BiquadKernels::SetRun { firstCoefficients[k++], sets.stateData() + start }... };
        kernel (channels, count, bounds, first, end, runs, numSets, nullptr);
    }
}

inline void BiquadSet::setCoefficients (const Coefficients& raw, int part) noexcept
{
    // Two divisions at a time; each quotient is the correctly rounded one, as with scalar division.
    const Double2 a0 (raw[3]);
    alignas (16) const double numerators[4] = { raw[0], raw[1], raw[2], raw[4] };
    alignas (16) double quotients[4];
    (Double2::load_aligned (numerators) / a0).store_aligned (quotients);
    (Double2::load_aligned (numerators + 2) / a0).store_aligned (quotients + 2);
    setNormalised ({ quotients[0], quotients[1], quotients[2], quotients[3], raw[5] / raw[3] }, part);
}

inline void BiquadSet::setCoefficients (BiquadSet& first, const Coefficients& rawFirst, BiquadSet& second,
                                        const Coefficients& rawSecond, int part) noexcept
{
    // The first set's coefficient in one lane, the second's in the other.
    const auto divided = [&rawFirst, &rawSecond] (size_t index, const Double2& a0)
    {
        alignas (16) const double numerators[2] = { rawFirst[index], rawSecond[index] };
        return Double2::load_aligned (numerators) / a0;
    };
    alignas (16) const double leading[2] = { rawFirst[3], rawSecond[3] };
    const auto a0 = Double2::load_aligned (leading);

    alignas (16) double quotients[5][2];
    size_t k = 0;
    for (const size_t index : { 0, 1, 2, 4, 5 })
        divided (index, a0).store_aligned (quotients[k++]);

    first.setNormalised ({ quotients[0][0], quotients[1][0], quotients[2][0], quotients[3][0], quotients[4][0] }, part);
    second.setNormalised ({ quotients[0][1], quotients[1][1], quotients[2][1], quotients[3][1], quotients[4][1] }, part);
}
