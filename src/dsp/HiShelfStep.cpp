/*
 * Forwards preparation, processing, reset and redesigns to a ShelfBand set up as a high shelf at
 * 12 kHz with Q 1.0 for both boosts and cuts.
 */
#include "dsp/HiShelfStep.h"

HiShelfStep::HiShelfStep (std::atomic<float>* parameterValue)
    : band (parameterValue, { /* high */ true, /* frequency */ 12000.0, /* boost Q */ 1.0, /* cut Q */ 1.0 })
{
}

// The band is prepared with this step's own 0.2 s tail length.
void HiShelfStep::prepare (const juce::dsp::ProcessSpec& spec) { band.prepare (spec, getTailLengthSeconds()); }

void HiShelfStep::process (juce::AudioBuffer<float>& buffer) { band.process (buffer); }

void HiShelfStep::reset() { band.reset(); }

double HiShelfStep::getTailLengthSeconds() const { return 0.2; }

void HiShelfStep::updateFilter (float value, int part) { band.update (value, part); }
