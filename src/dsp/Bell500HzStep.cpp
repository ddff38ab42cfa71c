/*
 * Wraps a BellBand tuned for 500 Hz: the constructor hands it the parameter pointer and the tuning
 * below, and every other method forwards to it, prepare passing the 0.35 s tail along so the
 * band's core learns it.
 */
#include "dsp/Bell500HzStep.h"

namespace
{
    BellBand::Tuning makeTuning() noexcept
    {
        BellBand::Tuning t {};
        t.centreFrequency = 500.0;
        t.lowCompanionFrequency = 100.0;
        t.highCompanionFrequency = 2000.0;
        // Companions are designed at -0.5 times the value in dB: a 4 dB boost gives 2 dB dips at
        // 100 Hz and 2 kHz.
        t.companionGainRatio = 0.5;
        t.boostQ = 0.85;
        t.cutQ = 1.7;
        t.companionQ = 1.8;
        return t;
    }
}

Bell500HzStep::Bell500HzStep (std::atomic<float>* parameterValue)
    : band (parameterValue, makeTuning())
{
}

void Bell500HzStep::prepare (const juce::dsp::ProcessSpec& spec) { band.prepare (spec, getTailLengthSeconds()); }

void Bell500HzStep::process (juce::AudioBuffer<float>& buffer) { band.process (buffer); }

void Bell500HzStep::reset() { band.reset(); }

double Bell500HzStep::getTailLengthSeconds() const { return 0.35; }

void Bell500HzStep::updateFilter (float value) { band.update (value); }
