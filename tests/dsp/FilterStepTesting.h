#pragma once

// Shared by the tests of the five filter steps (shelves, bells, tilt): how to build each step,
// how to measure a step's response, and a double-precision model of a filter step that follows
// a parameter block by block, built from the cookbook designs in support/ReferenceMath.h.

#include "dsp/AudioProcessingStep.h"
#include "dsp/Bell2kHzStep.h"
#include "dsp/Bell500HzStep.h"
#include "dsp/HiShelfStep.h"
#include "dsp/LowShelfStep.h"
#include "dsp/TiltStep.h"
#include "support/ReferenceMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace filtertest
{
inline juce::dsp::ProcessSpec makeSpec (double rate, int blockSize, int channels)
{
    return { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& rng, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * rng.nextFloat() - 1.0f));
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * size_t (a.getNumSamples())) != 0)
            return false;
    return true;
}

inline bool allZero (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (ch, i) != 0.0f)
                return false;
    return true;
}

// Magnitude response (dB) of a prepared step at the given frequencies, measured on one channel:
// a single block of `length` samples with a unit impulse at sample 0 on every channel passes
// through the step, and the output is transformed at each frequency. `length` must be long
// enough for the impulse response to have died away, and within the prepared block size.
inline std::vector<double> measureResponseDb (AudioProcessingStep& step, int channels, int length,
                                              const std::vector<double>& frequencies, double rate, int channel = 0)
{
    juce::AudioBuffer<float> buffer (channels, length);
    buffer.clear();
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample (ch, 0, 1.0f);
    step.process (buffer);

    std::vector<double> db;
    const auto* h = buffer.getReadPointer (channel);
    for (auto f : frequencies)
    {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < length; ++n)
            sum += double (h[n]) * std::polar (1.0, -2.0 * ref::pi * f * n / rate);
        db.push_back (ref::gainToDb (std::abs (sum)));
    }
    return db;
}

// One biquad in transposed direct form II, the structure of juce::dsp::IIR::Filter, in double
// precision. New coefficients keep the state, as a filter step's sets do.
struct Section
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double s1 = 0, s2 = 0;

    void design (const ref::Biquad& c)
    {
        b0 = c.b0 / c.a0; b1 = c.b1 / c.a0; b2 = c.b2 / c.a0; a1 = c.a1 / c.a0; a2 = c.a2 / c.a0;
    }

    double tick (double x)
    {
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// What a filter step does with its sets for a smoothed value v (dB): for each set, the design
// that v gives it (none: the set keeps its coefficients) and whether it runs.
struct SectionPlan
{
    std::optional<ref::Biquad> design;
    bool runs;
};

struct StepKind
{
    std::string name;
    std::function<std::unique_ptr<AudioProcessingStep> (std::atomic<float>*)> create;
    double tailSeconds;
    std::function<double (double)> targetMapping;  // parameter value -> smoothed value
    std::function<std::vector<SectionPlan> (double rate, double v)> plan;
};

inline std::vector<SectionPlan> bellPlan (double rate, double v, double centre, double boostQ, double cutQ,
                                          double lowCompanion, double highCompanion, double companionQ)
{
    const bool boosting = v > 0.0;
    std::vector<SectionPlan> plan { { ref::peak (rate, centre, boosting ? boostQ : cutQ, v), true } };
    for (auto f : { lowCompanion, highCompanion })
        plan.push_back ({ boosting ? std::optional<ref::Biquad> (ref::peak (rate, f, companionQ, -0.5 * v)) : std::nullopt,
                          boosting });
    return plan;
}

inline const std::vector<StepKind>& allKinds()
{
    static const std::vector<StepKind> kinds {
        { "LowShelf", [] (std::atomic<float>* p) { return std::make_unique<LowShelfStep> (p); }, 0.45,
          [] (double p) { return p > 0.0 ? p * 3.7 / 6.0 : p; },
          [] (double rate, double v) {
              return std::vector<SectionPlan> { { ref::lowShelf (rate, 80.0, v > 0.0 ? 2.2 : 1.0, v), true } };
          } },
        { "Bell500Hz", [] (std::atomic<float>* p) { return std::make_unique<Bell500HzStep> (p); }, 0.35,
          [] (double p) { return p; },
          [] (double rate, double v) { return bellPlan (rate, v, 500.0, 0.85, 1.7, 100.0, 2000.0, 1.8); } },
        { "Bell2kHz", [] (std::atomic<float>* p) { return std::make_unique<Bell2kHzStep> (p); }, 0.3,
          [] (double p) { return p; },
          [] (double rate, double v) { return bellPlan (rate, v, 2000.0, 1.0, 1.7, 400.0, 8500.0, 1.7); } },
        { "HiShelf", [] (std::atomic<float>* p) { return std::make_unique<HiShelfStep> (p); }, 0.2,
          [] (double p) { return p; },
          [] (double rate, double v) {
              return std::vector<SectionPlan> { { ref::highShelf (rate, 12000.0, 1.0, v), true } };
          } },
        { "Tilt", [] (std::atomic<float>* p) { return std::make_unique<TiltStep> (p); }, 0.25,
          [] (double p) { return p; },
          [] (double rate, double v) {
              return std::vector<SectionPlan> { { ref::lowShelf (rate, 650.0, 0.4, -v), true },
                                                { ref::highShelf (rate, 650.0, 0.4, v), true } };
          } },
    };
    return kinds;
}

inline const StepKind& kindNamed (const std::string& name)
{
    for (const auto& kind : allKinds())
        if (kind.name == name)
            return kind;
    throw std::invalid_argument (name);
}

// How a filter step should behave, in double precision and mono, without the silence gate (feed it
// signals well above the gate's threshold): a straight-line glide of floor(0.05 x rate) samples
// from the value reached to each new target; while it glides the sets are redesigned every 32
// samples counted from the glide's start, from the value at the end of those 32 samples (the
// target in the last stretch); at rest at exactly 0 the step is bypassed.
class ModelStep
{
public:
    ModelStep (const StepKind& stepKind, double sampleRate, double parameterValue)
        : kind (stepKind), rate (sampleRate), rampSteps (int (std::floor (0.05 * sampleRate))), position (rampSteps)
    {
        current = target = kind.targetMapping (parameterValue);
        sections.resize (kind.plan (rate, current).size());
        design (current);
    }

    void process (std::vector<double>& block, double parameterValue)
    {
        const auto n = int (block.size());
        const auto newTarget = kind.targetMapping (parameterValue);
        if (newTarget != target)
        {
            start = current;
            target = newTarget;
            position = 0;
        }

        if (position >= rampSteps && current == 0.0)
            return;

        int done = 0;
        while (done < n && position < rampSteps)
        {
            const auto cellEnd = (position / 32 + 1) * 32;
            const auto cellValue = cellEnd >= rampSteps ? target : start + (target - start) * cellEnd / rampSteps;
            if (position % 32 == 0)
                design (cellValue);
            const auto length = std::min ({ n - done, 32 - position % 32, rampSteps - position });
            run (block, done, done + length, cellValue);
            done += length;
            position += length;
            current = position >= rampSteps ? target : start + (target - start) * position / rampSteps;
        }
        run (block, done, n, current);
    }

    double value() const { return current; }

private:
    void design (double v)
    {
        const auto plan = kind.plan (rate, v);
        for (size_t i = 0; i < plan.size(); ++i)
            if (plan[i].design)
                sections[i].design (*plan[i].design);
    }

    void run (std::vector<double>& block, int from, int to, double v)
    {
        const auto plan = kind.plan (rate, v);
        for (size_t i = 0; i < plan.size(); ++i)
            if (plan[i].runs)
                for (int k = from; k < to; ++k)
                    block[size_t (k)] = sections[i].tick (block[size_t (k)]);
    }

    const StepKind& kind;
    double rate;
    int rampSteps;
    int position;   // samples of the glide done; rampSteps at rest
    double current = 0, start = 0, target = 0;
    std::vector<Section> sections;
};

// Largest per-sample difference allowed between a step and its model for noise of amplitude
// 0.5: the steps design and filter in double precision like the model, so what is left is the
// rounding of each step's float output. Faults such as a wrong ramp length, designing from the
// block-end value or restarting idle companions from zero leave differences of 4e-3 and more.
inline double modelTolerance (const std::string&)
{
    return 2e-6;
}

// Runs a mono step and its model side by side over blocks of noise, with the parameter value
// for each block given by `parameterForBlock`, and returns the largest difference per block.
inline std::vector<double> compareWithModel (const StepKind& kind, double rate, int blockSize, int numBlocks,
                                             const std::function<float (int)>& parameterForBlock,
                                             std::vector<double>* blockEndValues = nullptr)
{
    std::atomic<float> parameter { parameterForBlock (-1) };
    auto stepUnderTest = kind.create (&parameter);
    stepUnderTest->prepare (makeSpec (rate, blockSize, 1));
    ModelStep model (kind, rate, parameter.load());

    juce::Random rng (1234);
    std::vector<double> worst;
    for (int b = 0; b < numBlocks; ++b)
    {
        parameter = parameterForBlock (b);
        juce::AudioBuffer<float> buffer (1, blockSize);
        fillNoise (buffer, rng, 0.5f);
        std::vector<double> expected (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);

        stepUnderTest->process (buffer);
        model.process (expected, parameter.load());
        if (blockEndValues != nullptr)
            blockEndValues->push_back (model.value());

        double diff = 0.0;
        for (int i = 0; i < blockSize; ++i)
            diff = std::max (diff, std::abs (double (buffer.getSample (0, i)) - expected[size_t (i)]));
        worst.push_back (diff);
    }
    return worst;
}
}
