/*
 * Paints the small interface pictures into fresh transparent software images, each drawn in the
 * design's own pixel coordinates. Every create function except the icon gets its image from blank,
 * sized to the design size times scale, then calls designUnits so the drawing code keeps the same
 * numbers at any scale. The logo and the application icon share drawEmblem, which draws everything
 * relative to a given centre. The icon enlarges the emblem with a transform about that centre
 * instead of taking a scale. Each function returns its image by value and keeps no state between
 * calls.
 */
#include "PartsPainter.h"

#include "ArtworkKit.h"

#include <cmath>

using namespace ArtworkKit;

namespace
{
// Rounds the scaled size to whole pixels, e.g. 120 x 50 at scale 1.5 gives 180 x 75. The true flag
// clears the image to transparent, so the area outside the rounded shapes stays see-through.
juce::Image blank (int w, int h, float scale = 1.0f)
{
    return juce::Image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (w) * scale),
                        juce::roundToInt (static_cast<float> (h) * scale), true, juce::SoftwareImageType());
}

// Drawing in the design's pixels on a picture `scale` times as fine.
void designUnits (juce::Graphics& g, float scale)
{
    // At scale 1 the context is left without a transform.
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scale));
}
} // namespace

// Paints back to front: housing, lamp, track, lever, then the state text, so later shapes cover
// earlier ones. on selects the lit lamp, the tinted track, the lever at the right end and the ON
// legend.
juce::Image PartsPainter::createSwitch (bool on, float scale)
{
    // The design is 120 x 50; every coordinate below is in these units whatever the scale.
    auto image = blank (120, 50, scale);
    juce::Graphics g (image);
    designUnits (g, scale);

    // Housing.
    const auto housing = juce::Rectangle<float> (1.0f, 1.0f, 118.0f, 48.0f);
    // A vertical gradient over the housing's height, y 1 to 49.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2d32), 0.0f, 1.0f, juce::Colour (0xff131417), 0.0f, 49.0f, false));
    g.fillRoundedRectangle (housing, 11.0f);
    // The rim runs from a pale top to a dark bottom; reducing by 0.6 keeps the 1.2-wide stroke
    // inside the filled shape.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), 0.0f, 1.0f,
                                             juce::Colours::black.withAlpha (0.4f), 0.0f, 49.0f, false));
    g.drawRoundedRectangle (housing.reduced (0.6f), 10.5f, 1.2f);

    // Lamp.
    const juce::Point<float> lampCentre { 25.0f, 25.0f };
    const float lampR = 11.5f;
    g.setColour (juce::Colours::black);
    // A black ring 27 across behind the 23-across glass, 2 units wider on each side.
    g.fillEllipse (juce::Rectangle<float> (2.0f * lampR + 4.0f, 2.0f * lampR + 4.0f).withCentre (lampCentre));
    if (on)
    {
        // A radial gradient centred a little up and left of the lamp; its radius is the distance
        // to the second point, about 19.8 units (13.5 across, 14.5 down).
        juce::ColourGradient glass (juce::Colour (0xffffe2a8), lampCentre.x - 2.0f, lampCentre.y - 3.0f,
                                    juce::Colour (0xffd4561c), lampCentre.x + lampR, lampCentre.y + lampR, true);
        // An extra stop at 45 percent of that radius.
        glass.addColour (0.45, juce::Colour (0xffffa53a));
        g.setGradientFill (glass);
    }
    else
    {
        juce::ColourGradient glass (juce::Colour (0xff5a3424), lampCentre.x - 2.0f, lampCentre.y - 3.0f,
                                    juce::Colour (0xff1e110c), lampCentre.x + lampR, lampCentre.y + lampR, true);
        g.setGradientFill (glass);
    }
    g.fillEllipse (juce::Rectangle<float> (2.0f * lampR, 2.0f * lampR).withCentre (lampCentre));
    g.setColour (juce::Colours::white.withAlpha (on ? 0.55f : 0.22f));
    // A small highlight up and to the left, stronger when lit.
    g.fillEllipse (juce::Rectangle<float> (7.0f, 4.5f).withCentre (lampCentre.translated (-3.5f, -5.5f)));

    // Slide track and lever.
    const auto track = juce::Rectangle<float> (47.0f, 12.0f, 64.0f, 26.0f);
    g.setColour (juce::Colour (0xff08090a));
    // A corner radius of 13 is half the track's 26-unit height, so the ends are semicircles.
    g.fillRoundedRectangle (track, 13.0f);
    if (on)
    {
        g.setColour (juce::Colour (0xffe07a24).withAlpha (0.55f));
        // Reduced by 2.5 the track is 21 high; a radius of 10.5 keeps its ends round.
        g.fillRoundedRectangle (track.reduced (2.5f), 10.5f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawRoundedRectangle (track.translated (0.0f, 0.8f), 13.0f, 1.0f);

    // The track spans x 47 to 111; with a radius of 11 the lever covers 49 to 71 when off and 87
    // to 109 when on.
    const auto leverCentre = juce::Point<float> (on ? 98.0f : 60.0f, 25.0f);
    const float leverR = 11.0f;
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // A shadow 1 unit larger in radius, moved down and to the right.
    g.fillEllipse (juce::Rectangle<float> (2.0f * leverR + 2.0f, 2.0f * leverR + 2.0f).withCentre (leverCentre.translated (0.5f, 1.5f)));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeeebe4), leverCentre.x - 4.0f, leverCentre.y - 7.0f,
                                             juce::Colour (0xff6e6d6a), leverCentre.x + 5.0f, leverCentre.y + 10.0f, true));
    g.fillEllipse (juce::Rectangle<float> (2.0f * leverR, 2.0f * leverR).withCentre (leverCentre));
    g.setColour (juce::Colour (0xff3a3b3e));
    g.drawLine (leverCentre.x - 3.0f, leverCentre.y - 6.0f, leverCentre.x - 3.0f, leverCentre.y + 6.0f, 1.5f);
    g.drawLine (leverCentre.x + 3.0f, leverCentre.y - 6.0f, leverCentre.x + 3.0f, leverCentre.y + 6.0f, 1.5f);

    // State text inside the track, on the side the lever left free.
    const auto stateFont = font (Face::condensedBold, 13.0f, 0.06f);
    // On, the lever sits at the right, so the text is centred at x 72 in the left part. Off, it is
    // centred at x 87 in the right part.
    if (on)
        drawText (g, "ON", stateFont, 72.0f, 30.0f, juce::Justification::horizontallyCentred, juce::Colour (0xfffff1dc), 0.5f);
    else
        drawText (g, "OFF", stateFont, 87.0f, 30.0f, juce::Justification::horizontallyCentred, Palette::legendDim, 0.5f);

    return image;
}

// A 31 x 30 round button; highlighted changes both the fill and the ink of the ring and the
// letter.
juce::Image PartsPainter::createInfoButton (bool highlighted, float scale)
{
    auto image = blank (31, 30, scale);
    juce::Graphics g (image);
    designUnits (g, scale);

    // A circle 26 across, centred on the image.
    const auto circle = juce::Rectangle<float> (26.0f, 26.0f).withCentre ({ 15.5f, 15.0f });
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // A shadow 1.5 units larger on each side and 0.8 lower.
    g.fillEllipse (circle.expanded (1.5f).translated (0.0f, 0.8f));
    g.setColour (highlighted ? juce::Colour (0xff3a3227) : juce::Colour (0xff1c1e22));
    g.fillEllipse (circle);

    const auto ink = highlighted ? Palette::amber : Palette::legendDim;
    g.setColour (ink);
    // Reduced by 1 so the 2-wide stroke lies inside the filled circle.
    g.drawEllipse (circle.reduced (1.0f), 2.0f);

    // The letter i: a dot and a stem, drawn as shapes so they stay crisp when scaled down.
    g.fillEllipse (juce::Rectangle<float> (4.2f, 4.2f).withCentre ({ 15.5f, 8.6f }));
    // The stem, x 13.6 to 17.4 and y 12 to 22.5.
    g.fillRoundedRectangle (juce::Rectangle<float> (13.6f, 12.0f, 3.8f, 10.5f), 1.2f);
    // A serif reaching left from the stem's top.
    g.fillRoundedRectangle (juce::Rectangle<float> (12.0f, 12.0f, 4.5f, 2.2f), 0.8f);
    // A foot across the stem's bottom, x 12.2 to 18.8.
    g.fillRoundedRectangle (juce::Rectangle<float> (12.2f, 20.8f, 6.6f, 2.2f), 0.8f);
    return image;
}

// A small knob face on a scale: the product's emblem, 68 pixels across around c.
void PartsPainter::drawEmblem (juce::Graphics& g, juce::Point<float> c)
{
    // Eleven ticks every 30 degrees from -150 to +150, leaving a gap at the bottom. Angle 0 points
    // up, since dir is (sin, -cos) in y-down coordinates. Ticks 0, 5 and 10 (at -150, 0 and +150)
    // are major: longer (27 to 34), thicker and brighter.
    for (int i = 0; i <= 10; ++i)
    {
        const auto angle = juce::degreesToRadians (-150.0f + 30.0f * static_cast<float> (i));
        const auto major = i % 5 == 0;
        const auto inner = 27.0f, outer = major ? 34.0f : 31.5f;
        const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
        g.setColour (major ? Palette::legend : Palette::marks.withAlpha (0.8f));
        g.drawLine ({ c + dir * inner, c + dir * outer }, major ? 2.6f : 1.8f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // A 46-across shadow, offset down, behind the 44-across body.
    g.fillEllipse (juce::Rectangle<float> (46.0f, 46.0f).withCentre (c.translated (0.8f, 2.0f)));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3c42), c.x, c.y - 22.0f, juce::Colour (0xff111215), c.x, c.y + 22.0f, false));
    g.fillEllipse (juce::Rectangle<float> (44.0f, 44.0f).withCentre (c));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe6e3dc), c.x - 8.0f, c.y - 12.0f, juce::Colour (0xff85868a), c.x + 10.0f, c.y + 14.0f, true));
    // The cap, 32 across, lit from the upper left.
    g.fillEllipse (juce::Rectangle<float> (32.0f, 32.0f).withCentre (c));

    // The pointer and index are fixed at 40 degrees clockwise from the top.
    const auto angle = juce::degreesToRadians (40.0f);
    juce::Path pointer;
    // Built at the origin pointing up, radius 4 to 15, so the rotation turns it about the knob's
    // centre before the translation moves it to c.
    pointer.addRoundedRectangle (-1.8f, -15.0f, 3.6f, 11.0f, 1.8f);
    g.setColour (juce::Colour (0xff141518));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (c));
    juce::Path index;
    // The index runs from radius 16.5 to 22, on the body just outside the cap's 16-unit radius.
    index.addRoundedRectangle (-2.0f, -22.0f, 4.0f, 5.5f, 1.0f);
    g.setColour (Palette::amber);
    g.fillPath (index, juce::AffineTransform::rotation (angle).translated (c));
}

// The emblem at (40, 36) covers y 2 to 70, leaving room for the name centred below it at y 89.
juce::Image PartsPainter::createLogo (float scale)
{
    auto image = blank (80, 94, scale);
    juce::Graphics g (image);
    designUnits (g, scale);
    drawEmblem (g, { 40.0f, 36.0f });

    drawText (g, "TALVO", font (Face::sansBold, 18.0f, 0.14f), 40.0f, 89.0f, juce::Justification::horizontallyCentred,
              Palette::legend, 0.6f);
    return image;
}

// A fixed 256 x 256 image with no scale parameter.
juce::Image PartsPainter::createAppIcon()
{
    constexpr float size = 256.0f;
    juce::Image image (juce::Image::ARGB, static_cast<int> (size), static_cast<int> (size), true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // A plate with rounded corners, lit from above like the face, the emblem three times its size.
    const auto plate = juce::Rectangle<float> (8.0f, 8.0f, size - 16.0f, size - 16.0f);
    // Lighter at the plate's top, darker at its bottom.
    g.setGradientFill (juce::ColourGradient (Palette::plate.brighter (0.25f), 0.0f, plate.getY(), Palette::plate.darker (0.35f), 0.0f,
                                             plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 44.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // Reduced by 1 with a radius of 43 so the border follows the 44-radius plate inside its edge.
    g.drawRoundedRectangle (plate.reduced (1.0f), 43.0f, 2.0f);

    // The centre is (128, 132), 4 units below the middle.
    const juce::Point<float> c { size / 2.0f, size / 2.0f + 4.0f };
    // Scaling about c keeps c in place, so the 68-across emblem becomes 204 across inside the
    // 240-wide plate. The transform must be set before drawEmblem runs.
    g.addTransform (juce::AffineTransform::scale (3.0f, 3.0f, c.x, c.y));
    drawEmblem (g, c);
    return image;
}
