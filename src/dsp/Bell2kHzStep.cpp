/*
 * Wraps a BellBand tuned for 2 kHz: the constructor hands it the parameter pointer and the tuning
 * below, and every other method forwards to it, prepare passing the 0.3 s tail along so the band's
 * core learns it.
 */
#include "dsp/Bell2kHzStep.h"

namespace
{
    BellBand::Tuning makeTuning() noexcept
    {
        BellBand::Tuning t {};
        t.centreFrequency = 2000.0;
        t.lowCompanionFrequency = 400.0;
        t.highCompanionFrequency = 8500.0;
        // Companions are designed at -0.5 times the value in dB: a 6 dB boost gives 3 dB dips at
        // 400 Hz and 8.5 kHz.
        t.companionGainRatio = 0.5;
        t.boostQ = 1.0;
        t.cutQ = 1.7;
        t.companionQ = 1.7;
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

void Bell2kHzStep::updateFilter (float value) { band.update (value); }
