#include "dsp/Bell2kHzStep.h"

namespace
{
    BellBand::Tuning makeTuning() noexcept
    {
        BellBand::Tuning t {};
        t.centreFrequency = 2000.0f;
        t.lowCompanionFrequency = 400.0f;
        t.highCompanionFrequency = 8500.0f;
        t.companionGainRatio = 0.5f;
        t.boostQ = 1.0f;
        t.cutQ = 1.7f;
        t.companionQ = 1.7f;
        return t;
    }
}

Bell2kHzStep::Bell2kHzStep (std::atomic<float>* parameterValue)
    : band (parameterValue, makeTuning())
{
}

void Bell2kHzStep::prepare (const juce::dsp::ProcessSpec& spec) { band.prepare (spec, getTailLengthSeconds()); }

void Bell2kHzStep::process (juce::AudioBuffer<float>& buffer) { band.process (buffer); }

void Bell2kHzStep::reset() { band.reset(); }

double Bell2kHzStep::getTailLengthSeconds() const { return 0.3; }

void Bell2kHzStep::updateFilter (float value) const { band.update (value); }
