/*
 * Drawing helpers for the artwork tool. Four typefaces are loaded from font files into a
 * function-local static array, and font() builds fonts from them. Text is measured and drawn as
 * glyph paths, with an optional drop shadow one unit lower. Small deterministic noise and colour
 * helpers complete the set. loadFonts must run before font(), and releaseFonts empties the array
 * so the typefaces can be freed; drawText and drawLegend use textWidth to place text themselves,
 * so alignment follows the ink width.
 */
#include "ArtworkKit.h"

#include <array>
#include <stdexcept>

namespace ArtworkKit
{
namespace
{
    // Indexed by the Face enum's value; each slot stays null until loadFonts fills it.
    std::array<juce::Typeface::Ptr, 4>& typefaces()
    {
        static std::array<juce::Typeface::Ptr, 4> faces;
        return faces;
    }

    juce::Typeface::Ptr loadFace (const juce::File& folder, const char* fileName)
    {
        const auto file = folder.getChildFile (fileName);
        juce::MemoryBlock data;
        // An empty file is refused as well as an unreadable one, so createSystemTypefaceFor never
        // receives zero bytes.
        if (! file.loadFileAsData (data) || data.getSize() == 0)
            throw std::runtime_error ("cannot read font file " + file.getFullPathName().toStdString());

        auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (face == nullptr)
            throw std::runtime_error ("cannot load font " + file.getFullPathName().toStdString());
        return face;
    }
} // namespace

void loadFonts (const juce::File& fontFolder)
{
    auto& faces = typefaces();
    // The order must match Face: sans, sansBold, condensed, condensedBold. If a later file throws,
    // the faces loaded before it stay set.
    faces[0] = loadFace (fontFolder, "DejaVuSans.ttf");
    faces[1] = loadFace (fontFolder, "DejaVuSans-Bold.ttf");
    faces[2] = loadFace (fontFolder, "DejaVuSansCondensed.ttf");
    faces[3] = loadFace (fontFolder, "DejaVuSansCondensed-Bold.ttf");
}

void releaseFonts()
{
    for (auto& face : typefaces())
        face = nullptr;
}

juce::Font font (Face face, float height, float tracking)
{
    const auto& typeface = typefaces()[static_cast<std::size_t> (face)];
    // The assertion catches a call to font() made before loadFonts or after releaseFonts.
    jassert (typeface != nullptr);
    return juce::Font (juce::FontOptions (typeface).withHeight (height).withKerningFactor (tracking));
}

float textWidth (const juce::Font& f, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, text, 0.0f, 0.0f);
    // Tracking adds space after the last glyph too; measure the ink's advance instead.
    const auto n = glyphs.getNumGlyphs();
    if (n == 0)
        return 0.0f;
    // From the left edge of the first glyph to the right edge of the last; an empty string returns
    // 0 before any glyph is read.
    return glyphs.getGlyph (n - 1).getRight() - glyphs.getGlyph (0).getLeft();
}

void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& f, float x, float baselineY,
               juce::Justification justification, juce::Colour colour, float shadowAlpha)
{
    const auto width = textWidth (f, text);
    auto left = x;
    // Only the centred and right flags are honoured; any other justification takes x as the left
    // edge.
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        left = x - width * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        left = x - width;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, text, left, baselineY);
    juce::Path path;
    glyphs.createPath (path);

    // The shadow is the same path moved one unit down and filled first, so the text covers all but
    // its lower fringe.
    if (shadowAlpha > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (shadowAlpha));
        g.fillPath (path, juce::AffineTransform::translation (0.0f, 1.0f));
    }
    g.setColour (colour);
    g.fillPath (path);
}

void drawLegend (juce::Graphics& g, const juce::String& word, const juce::String& detail, float centreX,
                 float baselineY, float height, juce::Colour wordColour, juce::Colour detailColour)
{
    const auto wordFont = font (Face::sansBold, height, 0.06f);
    const auto detailFont = font (Face::sans, height * 0.86f, 0.02f);
    // The gap is 0.38 of the height, about 8 units at height 21, and is dropped when there is no
    // detail, so a lone word is centred exactly on centreX.
    const auto gap = detail.isEmpty() ? 0.0f : height * 0.38f;
    const auto wordWidth = textWidth (wordFont, word);
    const auto detailWidth = detail.isEmpty() ? 0.0f : textWidth (detailFont, detail);
    const auto left = centreX - (wordWidth + gap + detailWidth) * 0.5f;

    drawText (g, word, wordFont, left, baselineY, juce::Justification::left, wordColour);
    if (detail.isNotEmpty())
        drawText (g, detail, detailFont, left + wordWidth + gap, baselineY, juce::Justification::left, detailColour);
}

float hash01 (std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    std::uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca77u ^ (c + 0x165667b1u) * 0xc2b2ae3du;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // The top 24 bits divided by 2^24 give a float in [0, 1), each step exactly representable.
    return static_cast<float> (h >> 8) / 16777216.0f;
}

float valueNoise (float x, std::uint32_t seed)
{
    const auto cell = std::floor (x);
    const auto t = x - cell;
    // Adding a million keeps cells down to −1000000 at distinct unsigned indices, so negative x
    // hashes as reliably as positive x.
    const auto i = static_cast<std::uint32_t> (static_cast<std::int64_t> (cell) + 1000000);
    const auto a = hash01 (i, seed) * 2.0f - 1.0f;
    const auto b = hash01 (i + 1, seed) * 2.0f - 1.0f;
    // Smoothstep weight: the result is a at t = 0 and b at t = 1 with zero slope at both, so
    // neighbouring cells join without a kink; t = 0.5 gives their mean.
    const auto s = t * t * (3.0f - 2.0f * t);
    return a + (b - a) * s;
}

float smoothStep (float edge0, float edge1, float x)
{
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

juce::Colour rgb (float r, float g, float b, float a)
{
    // Each component is clamped to 0..1 and rounded to a byte, so 0.5 becomes 128 and 1.2 becomes
    // 255.
    auto byte = [] (float v) { return static_cast<juce::uint8> (juce::roundToInt (juce::jlimit (0.0f, 1.0f, v) * 255.0f)); };
    return juce::Colour (byte (r), byte (g), byte (b), byte (a));
}
} // namespace ArtworkKit
