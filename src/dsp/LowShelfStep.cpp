/*
 * Forwards each call to a ShelfBand set up as an 80 Hz low shelf (boost Q 2.2, cut Q 1.0), handing
 * it mapTarget to map each parameter value.
 */
#include "dsp/LowShelfStep.h"

LowShelfStep::LowShelfStep (std::atomic<float>* parameterValue)
    : band (parameterValue, { /* high */ false, /* frequency */ 80.0, /* boost Q */ 2.2, /* cut Q */ 1.0 }, &LowShelfStep::mapTarget)
{
}

float LowShelfStep::mapTarget (float parameterValue) noexcept
{
    // Positive settings scale by 3.7/6: +6 dB becomes 3.7 dB and +3 dB becomes 1.85 dB, while -6
    // dB and 0 pass unchanged.
    return parameterValue > 0.0f ? 3.7f * parameterValue / 6.0f : parameterValue;
}

void LowShelfStep::prepare (const juce::dsp::ProcessSpec& spec) { band.prepare (spec, getTailLengthSeconds()); }

void LowShelfStep::process (juce::AudioBuffer<float>& buffer) { band.process (buffer); }

void LowShelfStep::reset() { band.reset(); }

double LowShelfStep::getTailLengthSeconds() const { return 0.45; }

void LowShelfStep::updateFilter (float value, int part) { band.update (value, part); }
