#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Shared drawing helpers of the artwork tool: the typefaces (loaded from font files, so the
// result never depends on the system's font matching), the palette, text placement,
// deterministic noise and per-pixel access.
namespace ArtworkKit
{
enum class Face
{
    sans,
    sansBold,
    condensed,
    condensedBold
};

// Loads the DejaVu fonts once; throws std::runtime_error if a font file is missing.
void loadFonts (const juce::File& fontFolder);
// Lets go of the fonts (before JUCE shuts down, which counts what is left as leaked).
void releaseFonts();
juce::Font font (Face face, float height, float tracking = 0.0f);

float textWidth (const juce::Font& f, const juce::String& text);

// Draws text with its baseline at `baselineY`; `x` is the left edge, centre or right edge
// depending on `justification` (left, horizontallyCentred or right).
void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& f, float x, float baselineY,
               juce::Justification justification, juce::Colour colour, float shadowAlpha = 0.55f);

// A printed legend: a bold word followed by a lighter detail, centred on x as one line.
void drawLegend (juce::Graphics& g, const juce::String& word, const juce::String& detail, float centreX,
                 float baselineY, float height, juce::Colour wordColour, juce::Colour detailColour);

// Deterministic pseudo-random numbers from integer coordinates, in [0, 1).
float hash01 (std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
// Smooth 1-D value noise in [-1, 1] along x for a given seed.
float valueNoise (float x, std::uint32_t seed);

float smoothStep (float edge0, float edge1, float x);

// Colour from linear 0..1 components (clamped), for per-pixel shading.
juce::Colour rgb (float r, float g, float b, float a = 1.0f);

namespace Palette
{
    const juce::Colour plate { 0xff26282d };
    const juce::Colour legend { 0xffece6d6 };
    const juce::Colour legendDim { 0xffa8a396 };
    const juce::Colour marks { 0xffd2ccbd };
    const juce::Colour amber { 0xfff0a23a };
    const juce::Colour teal { 0xff4cc3d9 };
    const juce::Colour red { 0xffe8563b };
    const juce::Colour warmWhite { 0xfff4f0e6 };
} // namespace Palette
} // namespace ArtworkKit
