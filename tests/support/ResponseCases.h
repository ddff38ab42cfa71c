#pragma once

// The EQ's magnitude responses at every supported kind of sample rate, as a table of parameter
// settings with the cookbook cascade each should give, and the measurement of a response from an
// impulse response. Shared by the in-process test and the test of the built plug-ins, so that both
// check the same cases against the same independent math.

#include "ReferenceMath.h"
#include "plugin/ParameterIds.h"

#include <string>
#include <vector>

namespace responses
{
struct Setting
{
    juce::String id;
    const char* name;   // as a host lists it
    float plain;
    float min, max;
};

struct Case
{
    std::string name;
    std::vector<Setting> settings;
};

inline Setting lowShelf (float db) { return { ParameterIds::lowShelfGain.getParamID(), "Low-shelf Gain", db, -6.0f, 6.0f }; }
inline Setting bell500 (float db) { return { ParameterIds::bell500HzGain.getParamID(), "Bell 500Hz Gain", db, -6.0f, 6.0f }; }
inline Setting bell2k (float db) { return { ParameterIds::bell2kHzGain.getParamID(), "Bell 2kHz Gain", db, -6.0f, 6.0f }; }
inline Setting hiShelf (float db) { return { ParameterIds::hiShelfGain.getParamID(), "Hi-shelf Gain", db, -6.0f, 6.0f }; }
inline Setting tilt (float db) { return { ParameterIds::tiltGain.getParamID(), "Tilt Gain", db, -6.0f, 6.0f }; }
inline Setting output (float db) { return { ParameterIds::outputGain.getParamID(), "Output Gain", db, -10.0f, 10.0f }; }

// Every band at +-6 dB (the bells' boosts bring their companion dips), the tilt at +-6 dB, and a
// mixed setting.
inline const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "LowShelfPlus6", { lowShelf (6) } },   { "LowShelfMinus6", { lowShelf (-6) } },
        { "Bell500Plus6", { bell500 (6) } },     { "Bell500Minus6", { bell500 (-6) } },
        { "Bell2kPlus6", { bell2k (6) } },       { "Bell2kMinus6", { bell2k (-6) } },
        { "HiShelfPlus6", { hiShelf (6) } },     { "HiShelfMinus6", { hiShelf (-6) } },
        { "TiltPlus6", { tilt (6) } },           { "TiltMinus6", { tilt (-6) } },
        { "Mixed", { lowShelf (-4), bell500 (3), bell2k (-2.5f), hiShelf (5), tilt (-3), output (-2) } },
    };
    return all;
}

inline const std::vector<double>& sampleRates()
{
    static const std::vector<double> rates { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    return rates;
}

// The cookbook sections that TALVO's EQ is for a setting: the low shelf at 80 Hz (boosts scaled
// by 3.7/6 with Q 2.2, cuts with Q 1), the 500 Hz bell (boost Q 0.85 with dips of half the boost
// at 100 Hz and 2 kHz, Q 1.8; cut Q 1.7), the 2 kHz bell (boost Q 1 with dips at 400 Hz and
// 8.5 kHz, Q 1.7; cut Q 1.7), the high shelf at 12 kHz (Q 1), and the tilt: shelves at 650 Hz
// (Q 0.4) lowering one side and raising the other by the setting. Plus the output gain in dB.
struct Expected
{
    std::vector<ref::Biquad> cascade;
    double gainDb = 0.0;

    double magnitudeDb (double frequency, double fs) const { return ref::cascadeDb (cascade, frequency, fs) + gainDb; }
};

inline Expected expected (const Case& c, double fs)
{
    Expected e;
    for (const auto& s : c.settings)
    {
        const double g = s.plain;
        const auto& id = s.id;
        if (id == ParameterIds::lowShelfGain.getParamID())
            e.cascade.push_back (g > 0 ? ref::lowShelf (fs, 80, 2.2, 3.7 * g / 6.0) : ref::lowShelf (fs, 80, 1.0, g));
        else if (id == ParameterIds::bell500HzGain.getParamID() || id == ParameterIds::bell2kHzGain.getParamID())
        {
            const bool low = id == ParameterIds::bell500HzGain.getParamID();
            const double centre = low ? 500 : 2000, dipLow = low ? 100 : 400, dipHigh = low ? 2000 : 8500;
            const double boostQ = low ? 0.85 : 1.0, dipQ = low ? 1.8 : 1.7;
            if (g > 0)
            {
                e.cascade.push_back (ref::peak (fs, centre, boostQ, g));
                e.cascade.push_back (ref::peak (fs, dipLow, dipQ, -0.5 * g));
                e.cascade.push_back (ref::peak (fs, dipHigh, dipQ, -0.5 * g));
            }
            else
                e.cascade.push_back (ref::peak (fs, centre, 1.7, g));
        }
        else if (id == ParameterIds::hiShelfGain.getParamID())
            e.cascade.push_back (ref::highShelf (fs, 12000, 1.0, g));
        else if (id == ParameterIds::tiltGain.getParamID())
        {
            e.cascade.push_back (ref::lowShelf (fs, 650, 0.4, -g));
            e.cascade.push_back (ref::highShelf (fs, 650, 0.4, g));
        }
        else if (id == ParameterIds::outputGain.getParamID())
            e.gainDb += g;
    }
    return e;
}

// Where the responses are compared: 20 Hz to 0.45 x the sample rate, 48 points a log apart.
inline std::vector<double> checkFrequencies (double fs)
{
    std::vector<double> f;
    const double low = 20.0, high = 0.45 * fs;
    for (int i = 0; i < 48; ++i)
        f.push_back (low * std::pow (high / low, i / 47.0));
    return f;
}

// Samples of impulse response to measure: the slowest band (the 80 Hz shelf) has rung down far
// below float resolution within 0.3 s.
inline int impulseLength (double fs) { return int (0.3 * fs); }

// The magnitude in dB at `frequency` of an impulse response (its discrete-time Fourier transform).
inline double magnitudeDb (const std::vector<float>& h, double frequency, double fs)
{
    std::complex<double> sum, phasor (1.0, 0.0);
    const auto step = std::polar (1.0, -2.0 * ref::pi * frequency / fs);
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += double (h[n]) * phasor;
        phasor *= step;
    }
    return 20.0 * std::log10 (std::abs (sum));
}
}
