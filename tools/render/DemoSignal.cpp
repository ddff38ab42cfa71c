/*
 * Synthesises the demo clip sample by sample: each sample's time is turned into a beat position at
 * 112 BPM, and every voice (kick, bass, pad, lead, hat) takes its note and the age of its envelope
 * from that position. The noise generator has a fixed seed, so each call yields identical audio.
 * Voices are summed with different left and right weights, scaled by 0.7, and faded at both ends.
 */
#include "DemoSignal.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Equal temperament with note 69 at 440 Hz: note 36 gives 440 × 2^(-33/12) ≈ 65.4 Hz.
double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// A band-limited sawtooth from a handful of harmonics.
double saw (double phase, int harmonics)
{
    double v = 0.0;
    // The phase argument is frequency times time, so no phase accumulator is kept between samples.
    for (int h = 1; h <= harmonics; ++h)
        v += std::sin (twoPi * h * phase) / h;
    return v * 0.55;
}
}

juce::AudioBuffer<float> DemoSignal::make()
{
    const int length = int (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, length);
    out.clear();

    const double bpm = 112.0, beat = 60.0 / bpm;
    const int bassNotes[] = { 36, 36, 43, 41, 36, 36, 46, 43 };
    const int chords[][3] = { { 60, 63, 67 }, { 58, 62, 65 }, { 56, 60, 63 }, { 55, 58, 62 } };
    const int melody[] = { 72, 75, 79, 77, 75, 74, 72, 70, 72, 75, 77, 79, 82, 79, 77, 75 };
    juce::Random noise (2024);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double beats = t / beat;
        const int beatIndex = int (beats);
        // Seconds since the current beat began: a beat lasts about 0.536 s, so t = 1.0 s gives
        // beats ≈ 1.867, beatIndex 1 and inBeat ≈ 0.464 s.
        const double inBeat = (beats - beatIndex) * beat;

        // Kick on every beat: a falling sine with a click.
        const double kickFreq = 45.0 + 90.0 * std::exp (-inBeat * 30.0);
        const double kick = 0.8 * std::sin (twoPi * kickFreq * inBeat) * std::exp (-inBeat * 7.0);

        // Bass: eighth notes.
        const int eighth = int (beats * 2.0);
        const double inEighth = (beats * 2.0 - eighth) * beat / 2.0;
        const double bassHz = midiToHz (bassNotes[eighth % 8]);
        const double bass = 0.32 * saw (bassHz * t, 6) * std::exp (-inEighth * 5.0);

        // Pad: one chord per bar, slow attack, slightly detuned left and right.
        const auto& chord = chords[(beatIndex / 4) % 4];
        // Time into the four-beat bar, so the pad ramps from 0 to its full 0.09 during the first
        // third of a second of each bar.
        const double bar = std::fmod (beats, 4.0) * beat;
        const double padEnv = std::min (1.0, bar * 3.0) * 0.09;
        double padL = 0.0, padR = 0.0;
        for (int n : chord)
        {
            const double f = midiToHz (n);
            padL += saw (f * 0.998 * t, 8);
            padR += saw (f * 1.002 * t, 8);
        }

        // Melody: sixteenths, plucked.
        const int sixteenth = int (beats * 4.0);
        const double inSixteenth = (beats * 4.0 - sixteenth) * beat / 4.0;
        const double leadHz = midiToHz (melody[sixteenth % 16]);
        const double lead = 0.12 * (std::sin (twoPi * leadHz * t) + 0.3 * std::sin (twoPi * 2 * leadHz * t))
                            * std::exp (-inSixteenth * 18.0);

        // Hi-hat on the off-beats.
        const double inHalf = std::fmod (beats + 0.5, 1.0) * beat;
        // inHalf restarts halfway through each beat, so each noise burst decays from the off-beat.
        const double hat = 0.07 * (noise.nextDouble() * 2.0 - 1.0) * std::exp (-inHalf * 60.0);

        const double left = kick + bass + padEnv * padL + 0.8 * lead + 1.2 * hat;
        const double right = kick + bass + padEnv * padR + 1.2 * lead + 0.8 * hat;
        out.setSample (0, i, float (0.7 * left));
        out.setSample (1, i, float (0.7 * right));
    }

    // Short fades so the file starts and ends cleanly.
    const int fade = int (0.01 * sampleRate);
    // 480 samples at 48 kHz, far shorter than the 288000-sample buffer, so the two ramps never
    // overlap.
    for (int ch = 0; ch < 2; ++ch)
    {
        out.applyGainRamp (ch, 0, fade, 0.0f, 1.0f);
        out.applyGainRamp (ch, length - fade, fade, 1.0f, 0.0f);
    }
    return out;
}
