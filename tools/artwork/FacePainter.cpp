/*
 * Renders the background plate into an ARGB image of any size from a fixed design layout, and the
 * order of stages in createBackground matters. paintPlate first writes every pixel directly: a
 * brushed-metal texture whose alpha follows the rounded outline. The vector stages then draw
 * printing, meter scales, knob scales and screws through a Graphics scaled from design units.
 * cutWindows ends the run, re-applying the corner alpha and replacing the meter windows with
 * translucent black shade. Positions come from Layout and text helpers from ArtworkKit, so fonts
 * must be loaded before createBackground is called.
 */
#include "FacePainter.h"

#include "ArtworkKit.h"
#include "KnobPainter.h"
#include "Layout.h"

#include <cmath>

using namespace ArtworkKit;

namespace
{
// Radius in design units, shared by the plate coverage and the bevel, which is drawn one unit
// inside it.
constexpr float cornerRadius = 12.0f;
// U+2212, the typographic minus sign, used for every negative scale label.
const juce::String minus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

// Distance from a pixel centre (in design units) to the outside of the plate's rounded outline,
// as coverage of a pixel `pixelsPerUnit` to the unit.
float plateCoverage (float px, float py, float pixelsPerUnit = 1.0f)
{
    // qx and qy measure how far the point lies past the straight edges on each axis, and both are
    // positive only inside a corner square. There the distance from the corner centre is compared
    // to the radius, scaled to pixels and offset by 0.5, so a pixel centred on the arc gets
    // coverage 0.5. For example, at (0.5, 0.5) with scale 1, q = 11.5 on both axes and the
    // distance is 16.26, giving a value below 0 that clamps to 0.
    const auto w = static_cast<float> (Layout::backgroundWidth), h = static_cast<float> (Layout::backgroundHeight);
    const auto qx = juce::jmax (cornerRadius - px, px - (w - cornerRadius), 0.0f);
    const auto qy = juce::jmax (cornerRadius - py, py - (h - cornerRadius), 0.0f);
    if (qx <= 0.0f || qy <= 0.0f)
        return 1.0f;
    return juce::jlimit (0.0f, 1.0f, (cornerRadius - std::sqrt (qx * qx + qy * qy)) * pixelsPerUnit + 0.5f);
}

void engravedLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b)
{
    // Places the faint highlight 1.5 units below a mostly horizontal line, or 1.5 units to the
    // right of any other.
    const auto horizontal = std::abs (b.y - a.y) < std::abs (b.x - a.x);
    const auto offset = horizontal ? juce::Point<float> (0.0f, 1.5f) : juce::Point<float> (1.5f, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine ({ a, b }, 1.6f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawLine ({ a + offset, b + offset }, 1.2f);
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    // Angle 0 points straight up and grows clockwise, since screen y grows downwards.
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}
} // namespace

FacePainter::FacePainter (int widthToUse, int heightToUse) : width (widthToUse), height (heightToUse) {}

juce::Image FacePainter::createBackground() const
{
    // Cleared to transparent, so pixels outside the plate start empty.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const auto sx = static_cast<float> (width) / static_cast<float> (Layout::backgroundWidth);
    const auto sy = static_cast<float> (height) / static_cast<float> (Layout::backgroundHeight);
    paintPlate (image, sx, sy);
    {
        juce::Graphics g (image);
        // The transform is added only when the size differs from the design, so a design-size
        // picture draws untransformed.
        if (width != Layout::backgroundWidth || height != Layout::backgroundHeight)
            g.addTransform (juce::AffineTransform::scale (sx, sy));
        paintPrinting (g);
        paintMeterScales (g);
        paintKnobScales (g);

        // The loop runs over the screw positions, so each screw takes the angle at its own index.
        const float screwAngles[] = { 0.35f, 1.1f, 0.7f, 1.45f };
        const juce::Point<float> screws[] = { { 20.0f, 20.0f }, { 20.0f, 1004.0f }, { 520.0f, 1004.0f } };
        for (std::size_t i = 0; i < std::size (screws); ++i)
            paintScrew (g, screws[i], screwAngles[i]);
    }
    // Runs after all drawing, so anything the vector stages painted over the corners or the
    // windows is cut away again.
    cutWindows (image, sx, sy);
    return image;
}

void FacePainter::paintPlate (juce::Image& image, float sx, float sy)
{
    // Computed in design units at each pixel's centre, so a larger picture is the same plate.
    const int w = Layout::backgroundWidth, h = Layout::backgroundHeight;
    // writeOnly, since every pixel is set in the loop below.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        // fy is the pixel centre in design units and uy its whole design row, so all pixels of one
        // design row share the row offset and noise seeds at any scale.
        const auto fy = (static_cast<float> (y) + 0.5f) / sy;
        const auto uy = static_cast<std::uint32_t> (fy);
        // A row offset in [−0.007, 0.007) gives each design row its own brightness, the brushed
        // look.
        const auto row = (hash01 (uy, 11) - 0.5f) * 0.014f;
        const auto phase1 = hash01 (uy, 12) * 400.0f;
        const auto phase2 = hash01 (uy, 13) * 400.0f;
        const auto t = fy / static_cast<float> (h);

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto fx = (static_cast<float> (x) + 0.5f) / sx;
            // Two noise bands along x, with cells 53 and 11 units wide, use different seeds per
            // row (3·uy + 1 and 3·uy + 2) so they vary independently.
            const auto streak = valueNoise (fx / 53.0f + phase1, uy * 3u + 1u) * 0.010f
                                + valueNoise (fx / 11.0f + phase2, uy * 3u + 2u) * 0.004f;

            // Anodised dark grey with a faint cool cast, lighter towards the top.
            auto r = 0.158f - 0.034f * t, gr = 0.165f - 0.034f * t, b = 0.180f - 0.036f * t;

            const auto vx = fx / static_cast<float> (w) - 0.5f, vy = t - 0.45f;
            // Darkens away from the point (0.5, 0.45) of the plate; at a corner, vx = 0.5 and vy =
            // 0.55 subtract about 0.023.
            const auto vignette = 0.030f * (vx * vx * 1.6f + vy * vy * 1.2f);
            const auto grain = row + streak - vignette;
            r += grain;
            gr += grain;
            // Blue takes 5% more of the grain, keeping the cool cast as the brightness varies.
            b += grain * 1.05f;

            // Alpha is the corner coverage, with sx passed as pixels per design unit.
            pixels.setPixelColour (x, y, rgb (r, gr, b, plateCoverage (fx, fy, sx)));
        }
    }
}

void FacePainter::paintPrinting (juce::Graphics& g)
{
    const auto w = static_cast<float> (Layout::backgroundWidth), h = static_cast<float> (Layout::backgroundHeight);

    // Edge bevel of the plate.
    {
        // Reduced by one unit so the 1.6-wide stroke stays on the plate; the gradient runs light
        // at the top to dark at the bottom.
        const auto outline = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (1.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), 0.0f, 0.0f,
                                                 juce::Colours::black.withAlpha (0.45f), 0.0f, h, false));
        g.drawRoundedRectangle (outline, cornerRadius - 1.0f, 1.6f);
    }

    // Product name.
    drawText (g, "TALVO", font (Face::sansBold, 60.0f, 0.16f), 34.0f, 86.0f, juce::Justification::left,
              Palette::legend, 0.7f);
    drawText (g, "FIXED-BAND TONE SHAPER", font (Face::condensedBold, 16.0f, 0.24f), 36.0f, 110.0f,
              juce::Justification::left, Palette::legendDim);

    // Group colours, as on the knobs.
    {
        const juce::Colour dots[] = { Palette::amber, Palette::red, Palette::teal, Palette::warmWhite };
        for (int i = 0; i < 4; ++i)
        {
            // Four dots 15 units apart, centred at x = 284, 299, 314 and 329, each drawn over a
            // black copy one unit lower.
            const auto c = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ 284.0f + 15.0f * static_cast<float> (i), 66.0f });
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillEllipse (c.translated (0.0f, 1.0f));
            g.setColour (dots[i]);
            g.fillEllipse (c);
        }
    }

    // Section divider between the equaliser and the colour/output column, and the foot line.
    engravedLine (g, { 268.0f, 150.0f }, { 268.0f, 892.0f });
    engravedLine (g, { 36.0f, 918.0f }, { 504.0f, 918.0f });

    drawText (g, "TALVO AUDIO", font (Face::condensedBold, 15.0f, 0.45f), w * 0.5f, 958.0f,
              juce::Justification::horizontallyCentred, Palette::legendDim);
    // A middle dot (U+00B7) separates the two phrases and a multiplication sign (U+00D7) follows
    // the 4.
    drawText (g, "ANALOG-STYLE COLOR  " + juce::String::charToString (static_cast<juce::juce_wchar> (0x00b7))
                     + "  4" + juce::String::charToString (static_cast<juce::juce_wchar> (0x00d7)) + " OVERSAMPLED",
              font (Face::condensed, 14.0f, 0.18f), w * 0.5f, 982.0f, juce::Justification::horizontallyCentred,
              Palette::legendDim.withAlpha (0.75f));

    // Analogue switch: label above, a recessed seat around it.
    {
        const auto sw = Layout::analogSwitch.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // A dark fill 3 units larger than the switch, then a faint light rim half a unit further
        // out and 0.8 lower, together read as a recess.
        g.fillRoundedRectangle (sw.expanded (3.0f), 13.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (sw.expanded (3.5f).translated (0.0f, 0.8f), 13.0f, 1.0f);
        // An empty detail makes drawLegend centre the word alone over the switch, 11 units above
        // it.
        drawLegend (g, "ANALOG", "", sw.getCentreX(), sw.getY() - 11.0f, 21.0f, Palette::legend, Palette::legendDim);
    }
}

void FacePainter::paintKnobScales (juce::Graphics& g)
{
    // Converts the knob skirt radius from strip-frame pixels to design units, taking a knob as 140
    // units across; ticks start 8 units outside the skirt.
    const auto toDesign = 140.0f / static_cast<float> (Layout::stripFrameSize);
    const auto knobRadius = KnobPainter::skirtRadius * toDesign;
    const float tickInner = knobRadius + 8.0f;

    for (const auto& knob : Layout::knobs())
    {
        const auto c = knob.box.toFloat().getCentre();

        // The default is the ±6 dB scale: 12 steps, majors at steps 0, 6 and 12, mediums at 3 and
        // 9.
        int steps = 12, majorEvery = 6, mediumEvery = 3;
        juce::String low = minus + "6", high = "+6", unit = "dB";
        if (knob.scale == Layout::Scale::percent)
        {
            steps = 10;
            majorEvery = 5;
            // With mediumEvery equal to majorEvery these scales have no medium ticks: majors at 0,
            // 5 and 10, minors between.
            mediumEvery = 5;
            low = "0";
            high = "100";
            unit = "%";
        }
        else if (knob.scale == Layout::Scale::plusMinus10dB)
        {
            steps = 10;
            majorEvery = 5;
            mediumEvery = 5;
            low = minus + "10";
            high = "+10";
        }

        for (int i = 0; i <= steps; ++i)
        {
            const auto angle = Layout::angleForProportion (static_cast<float> (i) / static_cast<float> (steps));
            const bool major = i % majorEvery == 0;
            const bool medium = i % mediumEvery == 0;
            // A major tick is 9 units long and 2.8 thick, a medium 7 and a minor 5; each gets a
            // black copy one unit lower first.
            const auto outer = tickInner + (major ? 9.0f : (medium ? 7.0f : 5.0f));
            const auto thickness = major ? 2.8f : 2.0f;
            const juce::Line<float> tick (polar (c, tickInner, angle), polar (c, outer, angle));
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.drawLine (tick.getStart().x, tick.getStart().y + 1.0f, tick.getEnd().x, tick.getEnd().y + 1.0f,
                        thickness);
            g.setColour (major ? Palette::legend : Palette::marks.withAlpha (0.85f));
            g.drawLine (tick, thickness);
        }

        const auto numberFont = font (Face::condensedBold, 17.0f, 0.02f);
        // End values beside the first and last ticks.
        const auto endTick = tickInner + 9.0f;
        // End labels take the outer end of a major tick, moved 3 units outwards sideways and 8
        // down, and are aligned away from the scale.
        const auto lowTick = polar (c, endTick, Layout::angleForProportion (0.0f));
        const auto highTick = polar (c, endTick, Layout::angleForProportion (1.0f));
        drawText (g, low, numberFont, lowTick.x - 3.0f, lowTick.y + 8.0f, juce::Justification::right, Palette::marks);
        drawText (g, high, numberFont, highTick.x + 3.0f, highTick.y + 8.0f, juce::Justification::left, Palette::marks);
        // The unit sits centred, 22 units below the knob skirt.
        drawText (g, unit, font (Face::condensed, 14.0f, 0.04f), c.x, c.y + knobRadius + 22.0f,
                  juce::Justification::horizontallyCentred, Palette::legendDim);

        // The legend's baseline sits 17 units above the inner tick radius.
        drawLegend (g, knob.legend, knob.detail, c.x, c.y - tickInner - 17.0f, 21.0f, Palette::legend, Palette::legendDim);
    }
}

void FacePainter::paintMeterScales (juce::Graphics& g)
{
    struct Meter
    {
        juce::Rectangle<int> rect, window;
        bool scaleOnRight;
        const char* name;
    };
    const Meter meters[] = { { Layout::inputMeter, Layout::inputWindow, true, "IN" },
                             { Layout::outputMeter, Layout::outputWindow, false, "OUT" } };

    const auto numberFont = font (Face::condensedBold, 14.5f, 0.0f);
    // Labelled levels get a 7-unit tick and a number; the minor levels get only a 4-unit tick.
    const float labelled[] = { 0.0f, -6.0f, -12.0f, -20.0f, -30.0f, -40.0f, -50.0f };
    const float minor[] = { -3.0f, -9.0f, -15.0f, -25.0f, -35.0f, -45.0f, -55.0f };

    for (const auto& m : meters)
    {
        const auto win = m.window.toFloat();

        // Recessed bezel around the window.
        const auto bezel = win.expanded (4.0f);
        g.setColour (juce::Colour (0xff0b0c0e));
        g.fillRoundedRectangle (bezel, 4.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, bezel.getY(),
                                                 juce::Colours::white.withAlpha (0.14f), 0.0f, bezel.getBottom(), false));
        g.drawRoundedRectangle (bezel.expanded (1.0f), 5.0f, 1.4f);

        // Levels whose y falls more than 3 units outside the window are skipped, so they get
        // neither a tick nor a number.
        const auto top = win.getY() - 3.0f, bottom = win.getBottom() + 3.0f;
        // Ticks start 3 units outside the bezel and grow away from it: to the right for the input
        // meter, to the left for the output.
        const auto tickX0 = m.scaleOnRight ? bezel.getRight() + 3.0f : bezel.getX() - 3.0f;
        const auto dir = m.scaleOnRight ? 1.0f : -1.0f;

        auto tick = [&] (float db, float length, float thickness, juce::Colour colour)
        {
            // The level's y on this meter's rectangle, as Layout computes it, in design units.
            const auto y = Layout::meterY (m.rect, db);
            if (y < top || y > bottom)
                return false;
            g.setColour (colour);
            g.drawLine (tickX0, y, tickX0 + dir * length, y, thickness);
            return true;
        };

        for (auto db : minor)
            tick (db, 4.0f, 1.4f, Palette::marks.withAlpha (0.7f));

        for (auto db : labelled)
        {
            // 0 and −6 dB are red and the rest use the mark colour; the −6.5 threshold avoids an
            // equality test at −6.
            const auto colour = db > -6.5f ? Palette::red.brighter (0.1f) : Palette::marks;
            if (! tick (db, 7.0f, 2.0f, colour))
                continue;
            // 0 is printed without a sign, and every other level as the minus sign and its
            // magnitude, so −12 prints as U+2212 followed by 12.
            const auto text = db == 0.0f ? juce::String ("0") : minus + juce::String (static_cast<int> (-db));
            // The baseline sits 5 units below the tick, so the figures straddle it.
            const auto y = Layout::meterY (m.rect, db) + 5.0f;
            if (m.scaleOnRight)
                drawText (g, text, numberFont, tickX0 + 10.0f, y, juce::Justification::left, colour);
            else
                drawText (g, text, numberFont, tickX0 - 10.0f, y, juce::Justification::right, colour);
        }

        // The meter's name is centred above the window, with its baseline 9 units over the bezel's
        // top.
        drawText (g, m.name, font (Face::sansBold, 18.0f, 0.08f), win.getCentreX(), bezel.getY() - 9.0f,
                  juce::Justification::horizontallyCentred, Palette::legend);
    }
}

void FacePainter::paintScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
{
    const float r = 8.5f;
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    // A shadow disc 3 units wider than the head and 0.6 units lower.
    g.fillEllipse (juce::Rectangle<float> (2.0f * r + 3.0f, 2.0f * r + 3.0f).withCentre (centre.translated (0.0f, 0.6f)));

    // A radial gradient, light up and left of centre and dark towards the lower right, gives the
    // domed head.
    juce::ColourGradient head (juce::Colour (0xffc9c6bf), centre.x - r * 0.5f, centre.y - r * 0.6f,
                               juce::Colour (0xff45464a), centre.x + r * 0.6f, centre.y + r * 0.9f, true);
    g.setGradientFill (head);
    g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre));

    // Cross recess.
    juce::Path slot;
    // Two rounded bars are built around the origin, then rotated by slotAngle and moved to the
    // centre; the light copy offset by (0.4, 0.7) is drawn first as the lit lower edge.
    slot.addRoundedRectangle (-r * 0.68f, -1.3f, r * 1.36f, 2.6f, 1.0f);
    slot.addRoundedRectangle (-1.3f, -r * 0.68f, 2.6f, r * 1.36f, 1.0f);
    const auto place = juce::AffineTransform::rotation (slotAngle).translated (centre);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.fillPath (slot, place.translated (0.4f, 0.7f));
    g.setColour (juce::Colour (0xff17181a));
    g.fillPath (slot, place);
}

void FacePainter::cutWindows (juce::Image& image, float sx, float sy)
{
    // readWrite, because the corner pass scales the alpha already there.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    // Corners: the plate's rounded outline.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto cover = plateCoverage ((static_cast<float> (x) + 0.5f) / sx, (static_cast<float> (y) + 0.5f) / sy, sx);
            // Only pixels with partial cover change, and multiplying keeps whatever colour the
            // drawing left there.
            if (cover < 1.0f)
                pixels.setPixelColour (x, y, pixels.getPixelColour (x, y).withMultipliedAlpha (cover));
        }

    // Meter windows: clear, with a little shade from the bezel at the top and left edges.
    const auto pixel = [] (int unit, float scale) { return juce::roundToInt (static_cast<float> (unit) * scale); };
    // Window edges are scaled and rounded to pixels, so design x = 100 at sx = 1.5 becomes column
    // 150.
    for (const auto& window : { Layout::inputWindow, Layout::outputWindow })
        for (int y = pixel (window.getY(), sy); y < pixel (window.getBottom(), sy); ++y)
            for (int x = pixel (window.getX(), sx); x < pixel (window.getRight(), sx); ++x)
            {
                // Distances in design units, from the pixel's centre less half a unit (so the
                // design's own pixels measure whole units).
                const auto fromTop = (static_cast<float> (y) + 0.5f) / sy - 0.5f - static_cast<float> (window.getY());
                const auto fromLeft = (static_cast<float> (x) + 0.5f) / sx - 0.5f - static_cast<float> (window.getX());
                // Takes the darker of two edge shades: 0.55 at the top fading to 0 over 4 units,
                // and 0.35 at the left fading over 3. For example, 2 units down and 10 in gives
                // max(0.275, 0, 0) = 0.275, and the pixel is then replaced, not blended.
                const auto shade = juce::jmax (0.55f * (1.0f - fromTop / 4.0f), 0.35f * (1.0f - fromLeft / 3.0f), 0.0f);
                pixels.setPixelColour (x, y, juce::Colours::black.withAlpha (shade));
            }
}
