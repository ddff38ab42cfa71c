#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Measures the magnitude response of a plug-in setting through the real processor with a quiet
// sine at each of a set of log-spaced frequencies, and draws it as a picture for a manual.
class ResponsePlot
{
public:
    static constexpr int width = 1200;
    static constexpr int height = 700;
    static constexpr double sampleRate = 48000.0;
    static constexpr double levelDb = -40.0;   // small signal: the saturation stays near linear

    struct Point
    {
        double frequency, gainDb;
    };

    // `state` holds the settings (getStateInformation bytes).
    static std::vector<Point> measure (const juce::MemoryBlock& state, int numPoints = 121);

    static juce::Image draw (const std::vector<Point>& response, const juce::String& caption);

    static juce::Result writePng (const juce::Image& image, const juce::File& file, bool force);

    // Geometry of the plot area, shared by drawing and by tests that read the picture.
    struct Axes
    {
        juce::Rectangle<float> area;
        double minDb, maxDb;
        float xFor (double frequency) const;
        float yFor (double db) const;
    };
    static Axes axesFor (const std::vector<Point>& response);
};
