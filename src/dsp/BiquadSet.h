#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// One second-order IIR section per channel, all with the same coefficients: the filter that the
// filter steps and the saturation's tone shelves run. Coefficients and state are double: the
// shelves at 80 Hz and 650 Hz put their poles and zeros so close to z = 1 at 96 and 192 kHz that
// single precision moves their response by a tenth of a decibel and more. Audio in and out is
// float. Transposed direct form II.
class BiquadSet
{
public:
    // Raw coefficients b0, b1, b2, a0, a1, a2 (not yet divided by a0).
    using Coefficients = std::array<double, 6>;

    // One cleared state per channel of the spec; the coefficients are kept.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Clears every channel's state.
    void reset() noexcept;

    // New coefficients, normalised by a0, used from the next sample on; the state is kept.
    void setCoefficients (const Coefficients& raw) noexcept;

    // Runs channel k of the block through section k, in place. Channels beyond the prepared
    // ones are left as they are.
    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    // The normalised coefficients b0, b1, b2, a1, a2.
    std::array<double, 5> getCoefficients() const noexcept { return { b0, b1, b2, a1, a2 }; }

private:
    struct State
    {
        double s1 = 0.0, s2 = 0.0;
    };

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    std::vector<State> states;
};
