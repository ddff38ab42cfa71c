#pragma once

// Independent double-precision reference math for checking the DSP: Audio EQ Cookbook biquads
// written from the cookbook's formulas, their magnitude responses, and signal measurements.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace ref
{
constexpr double pi = 3.14159265358979323846;

struct Biquad
{
    double b0, b1, b2, a0, a1, a2;

    std::complex<double> response (double frequency, double sampleRate) const
    {
        const auto w = 2.0 * pi * frequency / sampleRate;
        const std::complex<double> z1 = std::polar (1.0, -w);
        const auto z2 = z1 * z1;
        return (b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2);
    }

    double magnitudeDb (double frequency, double sampleRate) const
    {
        return 20.0 * std::log10 (std::abs (response (frequency, sampleRate)));
    }
};

inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
inline double gainToDb (double g) { return 20.0 * std::log10 (g); }

// Cookbook shelves in their Q form and the peaking EQ, from the gain in dB.
inline Biquad lowShelf (double fs, double f0, double q, double gainDb)
{
    const double A = std::pow (10.0, gainDb / 40.0), w = 2 * pi * f0 / fs;
    const double alpha = std::sin (w) / (2 * q), c = std::cos (w), s = 2 * std::sqrt (A) * alpha;
    return { A * ((A + 1) - (A - 1) * c + s), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - s),
             (A + 1) + (A - 1) * c + s, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - s };
}

inline Biquad highShelf (double fs, double f0, double q, double gainDb)
{
    const double A = std::pow (10.0, gainDb / 40.0), w = 2 * pi * f0 / fs;
    const double alpha = std::sin (w) / (2 * q), c = std::cos (w), s = 2 * std::sqrt (A) * alpha;
    return { A * ((A + 1) + (A - 1) * c + s), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - s),
             (A + 1) - (A - 1) * c + s, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - s };
}

inline Biquad peak (double fs, double f0, double q, double gainDb)
{
    const double A = std::pow (10.0, gainDb / 40.0), w = 2 * pi * f0 / fs;
    const double alpha = std::sin (w) / (2 * q), c = std::cos (w);
    return { 1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A };
}

// Magnitude in dB of a cascade of biquads.
inline double cascadeDb (const std::vector<Biquad>& cascade, double frequency, double fs)
{
    double db = 0.0;
    for (const auto& b : cascade)
        db += b.magnitudeDb (frequency, fs);
    return db;
}

// Fills every channel of `buffer` with a sine of the given amplitude, continuing the phase
// from `startSample`.
inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double fs, double amplitude,
                      long long startSample = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, static_cast<float> (amplitude * std::sin (2 * pi * frequency * double (startSample + i) / fs)));
}

// Amplitude and phase of the component at `frequency` in x[start..end) (least squares fit of a
// sine and cosine; exact for a pure tone over whole periods, close otherwise).
inline std::complex<double> toneComponent (const float* x, int start, int end, double frequency, double fs)
{
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (int i = start; i < end; ++i)
    {
        const double s = std::sin (2 * pi * frequency * i / fs), c = std::cos (2 * pi * frequency * i / fs);
        ss += s * s; cc += c * c; sc += s * c; xs += x[i] * s; xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;   // sine coefficient
    const double b = (xc * ss - xs * sc) / det;   // cosine coefficient
    return { a, b };
}

inline double rms (const float* x, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double (x[i]) * double (x[i]);
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}
}
