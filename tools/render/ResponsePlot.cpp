/*
 * Measures the magnitude response of a plug-in setting by playing sine tones through a freshly
 * made Processor, and turns the result into a PNG. measure restores the state into a mono
 * processor, feeds each log-spaced frequency in blocks, and fits the tone's amplitude in the
 * latency-corrected output. draw lays out the grid, labels and curve using the Axes from axesFor,
 * which maps frequencies and dB to pixels. writePng stores the picture through a temporary sibling
 * file that is moved into place.
 */
#include "ResponsePlot.h"

#include "plugin/Processor.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double minFrequency = 20.0, maxFrequency = 20000.0;

// Least-squares fit of a·sin + b·cos at the known frequency to the n samples, solving the 2×2
// normal equations; sqrt(a² + b²) is the tone's peak amplitude whatever its phase shift. `t0` sets
// the phase origin so that sample i is matched with input time t0 + i. For example, x =
// 0.01·sin(phase) gives a = 0.01, b = 0 and a result of 0.01.
double toneAmplitude (const float* x, int n, double frequency, double rate, juce::int64 t0)
{
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = twoPi * frequency * double (t0 + i) / rate;
        const double s = std::sin (phase), c = std::cos (phase);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    // `det` is the determinant of the normal equations: a and b are found by Cramer's rule.
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    return std::sqrt (a * a + b * b);
}
}

std::vector<ResponsePlot::Point> ResponsePlot::measure (const juce::MemoryBlock& state, int numPoints)
{
    // The state is applied first, then a mono-in, mono-out layout, then the rate and block size,
    // so prepareToPlay sees the final layout.
    Processor processor;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    processor.setBusesLayout (layout);
    constexpr int block = 1024;
    processor.setRateAndBufferSizeDetails (sampleRate, block);
    processor.prepareToPlay (sampleRate, block);
    // The latency is read after preparation and is used only to shift where the measurement window
    // is read from the output.
    const int latency = processor.getLatencySamples();

    // Each frequency gets a segment: settle, then measure over a whole number of blocks.
    constexpr int settle = 8192, window = 8192;
    // levelDb -40 gives a linear peak amplitude of 0.01.
    const double amplitude = std::pow (10.0, levelDb / 20.0);
    std::vector<Point> points;
    juce::AudioBuffer<float> buffer (1, block);
    juce::MidiBuffer midi;
    std::vector<float> output;

    for (int k = 0; k < numPoints; ++k)
    {
        // Log spacing needs numPoints of at least 2. k = 0 gives 20 Hz and k = numPoints - 1 gives
        // 20 kHz; with 121 points each step is a factor of 1000^(1/120) ≈ 1.059, which is 40
        // points per decade.
        const double f = minFrequency * std::pow (maxFrequency / minFrequency, double (k) / double (numPoints - 1));
        // The block loop runs in whole blocks, so it may process up to block - 1 samples past
        // `total`. The extra block of room in `output` takes that last copy. With zero latency,
        // total = 16384 is exactly 16 blocks.
        const int total = settle + window + latency;
        output.assign (size_t (total + block), 0.0f);
        for (int position = 0; position < total; position += block)
        {
            for (int i = 0; i < block; ++i)
                buffer.setSample (0, i, float (amplitude * std::sin (twoPi * f * double (position + i) / sampleRate)));
            processor.processBlock (buffer, midi);
            // processBlock works in place, so `buffer` now holds output; it is refilled with input
            // on the next pass.
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + block, output.begin() + position);
        }
        // Output sample latency + t corresponds to input sample t.
        const auto measured = toneAmplitude (output.data() + latency + settle, window, f, sampleRate, settle);
        // The clamp avoids log10(0). The gain is taken relative to the input amplitude, so a
        // measured 0.02 against 0.01 gives +6.02 dB.
        points.push_back ({ f, 20.0 * std::log10 (std::max (measured, 1e-12) / amplitude) });
    }
    return points;
}

float ResponsePlot::Axes::xFor (double frequency) const
{
    // Logarithmic mapping: 20 Hz sits at the left edge, 20 kHz at the right, and about 632 Hz (the
    // geometric mean) in the middle.
    const auto t = std::log (frequency / minFrequency) / std::log (maxFrequency / minFrequency);
    return area.getX() + float (t) * area.getWidth();
}

float ResponsePlot::Axes::yFor (double db) const
{
    const auto t = (db - minDb) / (maxDb - minDb);
    // Screen y grows downward, so maxDb lands at the top of the area.
    return area.getBottom() - float (t) * area.getHeight();
}

ResponsePlot::Axes ResponsePlot::axesFor (const std::vector<Point>& response)
{
    double largest = 0.0;
    for (const auto& p : response)
        largest = std::max (largest, std::abs (p.gainDb));
    // Symmetric range in multiples of 6 dB, at least ±12, with at least 1 dB of headroom. A
    // largest gain of 5.5 gives ceil(6.5 / 6) · 6 = 12, so ±12; a largest gain of 13 gives ±18; an
    // empty response gives ±12.
    const double span = std::max (12.0, std::ceil ((largest + 1.0) / 6.0) * 6.0);
    // The 1200 × 700 image leaves a 1070 × 550 plot area, with margins for the dB labels on the
    // left, the title above, and the frequency labels and caption below.
    return { juce::Rectangle<float> (90.0f, 70.0f, float (width) - 130.0f, float (height) - 150.0f), -span, span };
}

juce::Image ResponsePlot::draw (const std::vector<Point>& response, const juce::String& caption)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    const auto axes = axesFor (response);
    const auto area = axes.area;

    g.fillAll (juce::Colour (0xfff7f5f0));
    g.setColour (juce::Colours::white);
    g.fillRect (area);

    // Grid: decades and their 2 and 5 multiples, dB every 3 (labelled every 6).
    const auto label = juce::FontOptions ("DejaVu Sans", 15.0f, juce::Font::plain);
    g.setFont (label);
    // Decades 10 to 10000 times 1 to 9 span 10 Hz to 90 kHz. The range check keeps only 20 Hz to
    // 20 kHz, so the lines start at 20 Hz and end at 20 kHz.
    for (double decade = 10.0; decade <= 10000.0; decade *= 10.0)
        for (int m = 1; m <= 9; ++m)
        {
            const double f = decade * m;
            if (f < minFrequency || f > maxFrequency)
                continue;
            const auto x = axes.xFor (f);
            const bool major = (m == 1 || m == 2 || m == 5);
            g.setColour (juce::Colour (major ? 0xffc8c4bc : 0xffe6e3dd));
            g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
            if (major)
            {
                g.setColour (juce::Colour (0xff4a4640));
                // Values of 1000 and above are written in thousands with a "k" suffix.
                const auto text = f >= 1000.0 ? juce::String (f / 1000.0) + "k" : juce::String (int (f));
                g.drawText (text, juce::Rectangle<float> (x - 30.0f, area.getBottom() + 6.0f, 60.0f, 20.0f),
                            juce::Justification::centredTop);
            }
        }
    g.setColour (juce::Colour (0xffc8c4bc));
    g.drawVerticalLine (juce::roundToInt (axes.xFor (maxFrequency)), area.getY(), area.getBottom());

    // The grid starts at -span, a multiple of 6, so every line falls on a multiple of 3, and a
    // label falls on every second line. For ±12 the lines are at -12, -9, …, 12 and the labels at
    // -12, -6, 0, 6, 12. The 1e-9 tolerance keeps the top line from being lost to rounding.
    for (double db = axes.minDb; db <= axes.maxDb + 1e-9; db += 3.0)
    {
        const auto y = axes.yFor (db);
        const bool labelled = std::fmod (std::abs (db), 6.0) < 1e-9;
        g.setColour (juce::Colour (labelled ? 0xffc8c4bc : 0xffe6e3dd));
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        if (labelled)
        {
            g.setColour (juce::Colour (0xff4a4640));
            g.drawText ((db > 0 ? "+" : "") + juce::String (int (db)) + " dB",
                        juce::Rectangle<float> (area.getX() - 80.0f, y - 10.0f, 72.0f, 20.0f),
                        juce::Justification::centredRight);
        }
    }

    // The 0 dB line.
    g.setColour (juce::Colour (0xff2b2824));
    g.drawLine (area.getX(), axes.yFor (0.0), area.getRight(), axes.yFor (0.0), 1.5f);

    // The curve.
    if (! response.empty())
    {
        juce::Path curve;
        curve.startNewSubPath (axes.xFor (response.front().frequency), axes.yFor (response.front().gainDb));
        for (size_t i = 1; i < response.size(); ++i)
            curve.lineTo (axes.xFor (response[i].frequency), axes.yFor (response[i].gainDb));
        // The clip keeps the 3-pixel stroke inside the plot area. saveState and restoreState drop
        // the clip again for the frame and text drawn afterwards.
        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        g.setColour (juce::Colour (0xffd0451b));
        g.strokePath (curve, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.restoreState();
    }

    g.setColour (juce::Colour (0xff8a857c));
    g.drawRect (area, 1.0f);

    g.setColour (juce::Colour (0xff2b2824));
    g.setFont (juce::FontOptions ("DejaVu Sans", 24.0f, juce::Font::bold));
    g.drawText ("TALVO  magnitude response", juce::Rectangle<float> (area.getX(), 18.0f, area.getWidth(), 34.0f),
                juce::Justification::centredLeft);
    g.setFont (label);
    g.drawText ("Frequency (Hz)", juce::Rectangle<float> (area.getX(), area.getBottom() + 28.0f, area.getWidth(), 20.0f),
                juce::Justification::centred);
    g.setColour (juce::Colour (0xff6a655c));
    g.setFont (juce::FontOptions ("DejaVu Sans", 13.0f, juce::Font::plain));
    // The caption may wrap onto at most two lines in a 36-pixel strip at the bottom of the image.
    g.drawFittedText (caption, juce::Rectangle<int> (int (area.getX()), height - 44, int (area.getWidth()), 36),
                      juce::Justification::centredLeft, 2);
    return image;
}

// Refuses to replace an existing file unless forced, creates the parent folder, and writes to a
// hidden ".NAME.tmp" sibling that is then moved over the target. A failed write therefore never
// leaves a partial file under the target name.
juce::Result ResponsePlot::writePng (const juce::Image& image, const juce::File& file, bool force)
{
    if (file.exists() && ! force)
        return juce::Result::fail ("'" + file.getFullPathName() + "' exists (use --force to replace it)");
    if (! file.getParentDirectory().createDirectory())
        return juce::Result::fail ("cannot create the folder of '" + file.getFullPathName() + "'");

    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".tmp");
    {
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return juce::Result::fail ("cannot write '" + file.getFullPathName() + "'");
        // FileOutputStream opens an existing file positioned at its end, so a temporary left over
        // from an earlier run is rewound and truncated before writing.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, out))
        {
            out.flush();
            temporary.deleteFile();
            return juce::Result::fail ("cannot write '" + file.getFullPathName() + "'");
        }
    }
    // The stream's scope has closed the temporary file by this point, so the whole file is in
    // place before the move.
    if (! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        return juce::Result::fail ("cannot move the plot into place at '" + file.getFullPathName() + "'");
    }
    return juce::Result::ok();
}
