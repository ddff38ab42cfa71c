/*
 * Paints a knob filmstrip. The fixed body is rasterised once, pixel by pixel, and only the pointer
 * is redrawn for each position. The constructor works out pixelsPerUnit from the requested frame
 * size against the 145-unit design frame, then builds and caches the body. createFrame and
 * createStrip draw that cached body and then call drawPointer at the frame's proportion. Inside
 * createBody, the shadow, collar, groove, cap and insert are composited per pixel through Premul.
 * All geometry is in frame units, measured from centre.
 */
#include "KnobPainter.h"

#include "ArtworkKit.h"

#include <cmath>

using namespace ArtworkKit;

namespace
{
// Holds a colour premultiplied by alpha; each over() lays a straight-colour layer of the given
// alpha on top, source-over.
struct Premul
{
    float r = 0, g = 0, b = 0, a = 0;

    // Example: from empty, over(0,0,0,0.62) gives a = 0.62; an opaque layer after it gives a = 1
    // and r = sr.
    void over (float sr, float sg, float sb, float alpha)
    {
        r = sr * alpha + r * (1.0f - alpha);
        g = sg * alpha + g * (1.0f - alpha);
        b = sb * alpha + b * (1.0f - alpha);
        a = alpha + a * (1.0f - alpha);
    }

    juce::Colour toColour() const
    {
        // Un-premultiplies by dividing by a; a fully transparent pixel returns early so no
        // division by zero happens.
        if (a <= 0.0f)
            return juce::Colour (0u);
        return rgb (r / a, g / a, b / a, a);
    }
};

// Radii in frame units: the collar runs from collarInner out to skirtRadius, and the cap sits
// inside at capRadius.
constexpr float collarInner = 39.5f;
constexpr float capRadius = 36.8f;

// Coverage of a disc edge for a pixel centre at distance d from the centre (both in frame units
// of the 145-pixel frame), for pixels `pixelsPerUnit` to the unit.
float coverage (float radius, float d, float pixelsPerUnit)
{
    // The edge ramps over one pixel's width whatever the scale. At one pixel per unit and radius
    // 36.8: d = 36.3 gives 1, d = 36.8 gives 0.5, d = 37.3 gives 0.
    return juce::jlimit (0.0f, 1.0f, (radius - d) * pixelsPerUnit + 0.5f);
}

juce::Colour accentColour (Layout::Accent accent)
{
    switch (accent)
    {
        case Layout::Accent::eq: return Palette::amber;
        case Layout::Accent::tilt: return Palette::teal;
        case Layout::Accent::colour: return Palette::red;
        case Layout::Accent::output: return Palette::warmWhite;
    }
    // Reached only for a value outside the four enumerators.
    return Palette::amber;
}
} // namespace

// body must stay declared after accent, frameSize and pixelsPerUnit, since createBody reads them
// during initialisation. Example: frame 160 gives about 1.103 pixels per unit.
KnobPainter::KnobPainter (Layout::Accent accentToUse, int frameSizeToUse)
    : accent (accentToUse),
      frameSize (frameSizeToUse),
      pixelsPerUnit (static_cast<float> (frameSizeToUse) / static_cast<float> (Layout::stripFrameSize)),
      body (createBody())
{
}

juce::Image KnobPainter::createBody() const
{
    const int size = frameSize;
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    const bool darkCap = accent == Layout::Accent::output;
    const auto tint = accentColour (accent);
    // A unit vector pointing up and left (image y grows downward).
    const float lightX = -0.55f, lightY = -0.835f; // from the upper left

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // The pixel centre in frame units relative to the knob centre; at size 145, pixel 72
            // lands exactly on 0.
            const auto dx = (static_cast<float> (x) + 0.5f) / pixelsPerUnit - centre;
            const auto dy = (static_cast<float> (y) + 0.5f) / pixelsPerUnit - centre;
            const auto d = std::sqrt (dx * dx + dy * dy);
            // The outward normal, zero at the exact centre, so lambert is 0 there.
            const auto nx = d > 0.0f ? dx / d : 0.0f;
            const auto ny = d > 0.0f ? dy / d : 0.0f;
            const auto lambert = nx * lightX + ny * lightY; // -1 .. 1, facing the light
            // Angle measured clockwise from straight up, the same convention as
            // Layout::angleForProportion: 0 above the centre, pi/2 to its right.
            const auto theta = std::atan2 (dx, -dy);

            Premul p;

            // Soft shadow cast down and to the right onto the panel.
            {
                // The shadow's centre is offset 1.5 units right and 4 down; it is 0.62 opaque out
                // to 41 units and fades to nothing by 57.
                const auto sx = dx - 1.5f, sy = dy - 4.0f;
                const auto ds = std::sqrt (sx * sx + sy * sy);
                const auto shadow = 0.62f * (1.0f - smoothStep (41.0f, 57.0f, ds));
                p.over (0.0f, 0.0f, 0.0f, shadow);
            }

            // Knurled collar: a dark sloped ring with fine ridges, lit from the upper left.
            if (d < skirtRadius + 0.5f)
            {
                // Eighty ridges around the circumference.
                const auto ridges = std::cos (theta * 80.0f);
                const auto rimLight = smoothStep (44.5f, 46.6f, d) * (0.5f + 0.5f * lambert);
                // Ridges fade in beyond radius 38, so they mark only the collar's outer face;
                // rimLight brightens the lit side between 44.5 and 47.
                auto v = 0.145f + 0.085f * lambert + 0.028f * ridges * smoothStep (38.0f, 42.0f, d) + 0.16f * rimLight;
                // Darkens the side facing away from the light over the last 1.5 units before the
                // edge.
                v *= 1.0f - 0.35f * smoothStep (45.8f, 47.3f, d) * (0.5f - 0.5f * lambert);
                p.over (v * 1.0f, v * 1.01f, v * 1.05f, coverage (skirtRadius, d, pixelsPerUnit));
            }

            // Groove between collar and cap.
            if (d < collarInner + 0.5f)
            {
                const auto v = 0.05f + 0.03f * lambert;
                p.over (v, v, v, coverage (collarInner, d, pixelsPerUnit));
            }

            // Cap: spun metal with a two-lobed sheen, a bevelled edge and fine turning rings.
            if (d < capRadius + 0.5f)
            {
                // cos(2(theta + pi/4)) peaks at theta = -pi/4 and 3pi/4, upper left and lower
                // right; cubing narrows the two lobes.
                const auto sheen = std::pow (0.5f + 0.5f * std::cos (2.0f * (theta + juce::MathConstants<float>::pi * 0.25f)), 3.0f);
                // d is quantised into bands 1/2.6 units wide, so all pixels in one band share the
                // same ring offset.
                const auto rings = hash01 (static_cast<std::uint32_t> (d * 2.6f), 77) - 0.5f;
                // Rises from 0 to 1 across the cap's outer 3.2 units.
                const auto bevel = smoothStep (capRadius - 3.2f, capRadius, d);
                // +1 at the cap's top edge and -1 at its bottom, so the top reads brighter.
                const auto vertical = -dy / capRadius;

                float v;
                if (darkCap)
                    v = 0.115f + 0.035f * vertical + 0.11f * sheen + 0.018f * rings + 0.20f * bevel * lambert;
                else
                    v = 0.60f + 0.07f * vertical + 0.24f * sheen + 0.03f * rings + 0.22f * bevel * lambert;

                // Dims the bevel where it faces across the light rather than toward or away from
                // it.
                v -= 0.05f * bevel * (1.0f - std::abs (lambert));
                p.over (v * 0.995f, v, v * 1.02f, coverage (capRadius, d, pixelsPerUnit));

                // Centre insert in the group's colour.
                const auto insert = 5.2f;
                if (d < insert + 0.5f)
                {
                    // Shade runs from 0.93 at the insert's top through 0.78 across its middle to
                    // 0.63 at its bottom.
                    const auto shade = 0.78f + 0.30f * (-dy / insert) * 0.5f;
                    p.over (tint.getFloatRed() * shade, tint.getFloatGreen() * shade, tint.getFloatBlue() * shade,
                            coverage (insert, d, pixelsPerUnit));
                }
            }

            // Every pixel is written, transparent ones included, so the image holds nothing from
            // before.
            pixels.setPixelColour (x, y, p.toColour());
        }
    }
    return image;
}

void KnobPainter::drawPointer (juce::Graphics& g, float proportion) const
{
    // Proportion 0 gives -150 degrees, 0.5 gives straight up, 1 gives +150.
    const auto angle = Layout::angleForProportion (proportion);
    // Paths are built pointing up around (0, 0); rotating first and then translating swings them
    // about the knob centre.
    const auto turn = juce::AffineTransform::rotation (angle).translated (centre, centre);
    // Frame units to pixels, for a frame larger than the design's.
    const auto inPixels = [this] (const juce::AffineTransform& t)
    { return frameSize == Layout::stripFrameSize ? t : t.scaled (pixelsPerUnit); };
    const bool darkCap = accent == Layout::Accent::output;

    // Engraved line on the cap.
    {
        // The line runs from radius 10.5 out to 33.4, with ends fully rounded.
        const float inner = 10.5f, outer = capRadius - 3.4f, width = 3.6f;
        juce::Path line;
        line.addRoundedRectangle (-width * 0.5f, -outer, width, outer - inner, width * 0.5f);
        if (darkCap)
        {
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            // The shadow offset is applied before the turn, so it stays 0.8 units inward along the
            // pointer at every angle.
            g.fillPath (line, inPixels (juce::AffineTransform::translation (0.0f, 0.8f).followedBy (turn)));
            g.setColour (Palette::warmWhite);
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            // This highlight is offset after the turn, so it sits down and right in the frame
            // whatever the angle.
            g.fillPath (line, inPixels (turn.translated (0.4f, 1.0f)));
            g.setColour (juce::Colour (0xff141518));
        }
        g.fillPath (line, inPixels (turn));
    }

    // Coloured index on the collar.
    {
        // The index spans the collar from 40.3 to 46.4.
        const float inner = collarInner + 0.8f, outer = skirtRadius - 0.6f, width = 4.0f;
        juce::Path mark;
        mark.addRoundedRectangle (-width * 0.5f, -outer, width, outer - inner, 1.2f);
        g.setColour (accentColour (accent));
        g.fillPath (mark, inPixels (turn));
    }
}

juce::Image KnobPainter::createFrame (float proportion) const
{
    const int size = frameSize;
    juce::Image frame (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (frame);
    // The new image starts transparent, so the body is drawn first and the pointer over it.
    g.drawImageAt (body, 0, 0);
    drawPointer (g, proportion);
    return frame;
}

juce::Image KnobPainter::createStrip() const
{
    const int size = frameSize;
    juce::Image strip (juce::Image::ARGB, size * Layout::stripFrames, size, true, juce::SoftwareImageType());
    juce::Graphics g (strip);

    for (int i = 0; i < Layout::stripFrames; ++i)
    {
        juce::Graphics::ScopedSaveState state (g);
        // The clip and origin confine each frame to its own square, so drawPointer needs no
        // offset; ScopedSaveState restores them each pass so clips don't accumulate.
        g.reduceClipRegion (i * size, 0, size, size);
        g.setOrigin (i * size, 0);
        g.drawImageAt (body, 0, 0);
        // Frame i gets i / 99, so frame 0 is the lowest position and frame 99 the highest.
        drawPointer (g, Layout::frameProportion (i));
    }
    return strip;
}
