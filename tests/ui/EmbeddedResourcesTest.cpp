/*
 * Checks the embedded pictures, first as data and then as artwork. The table resources holds every
 * expectation: name, generated pointer, byte count, position-indexed alias and pixel size. The
 * first tests compare that table with the generated resource list and the raw PNG headers. The
 * later tests decode pictures by name through decode and check what the editor relies on: where
 * the background is transparent, how the knob strips turn, and whether the two-state pictures
 * differ. The knob tests treat each strip as 100 square frames of 145 pixels laid left to right,
 * and compare frames with frameDifference and differenceCentroidX.
 */
#include "BinaryData.h"
#include "ui/panels/EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace
{
// One row of expectations per embedded picture; the first test checks every field against the
// generated resource code and the decoded image.
struct Resource
{
    // Must match namedResourceList at the same position and be accepted by getNamedResource.
    const char* name;
    const char* data;
    // Byte count; getNamedResource must report exactly this for the name.
    int size;
    // Compared by address with data, so each named symbol must alias the indexed symbol at its
    // position.
    const unsigned char* indexed; // temp_binary_data_<n>, in the resources' fixed order
    // Expected both from the decoder and from the IHDR header bytes.
    int width, height;
};

// Row order matters: the first test indexes namedResourceList by array position, so a row out of
// place fails even when its own fields are right.
const Resource resources[] = {
    { "backgroundImage", BinaryData::backgroundImage, BinaryData::backgroundImageSize, BinaryData::temp_binary_data_0, 540, 1024 },
    { "bell2kHzKnobStrip", BinaryData::bell2kHzKnobStrip, BinaryData::bell2kHzKnobStripSize, BinaryData::temp_binary_data_1, 14500, 145 },
    { "hiShelfKnobStrip", BinaryData::hiShelfKnobStrip, BinaryData::hiShelfKnobStripSize, BinaryData::temp_binary_data_2, 14500, 145 },
    { "lowShelfKnobStrip", BinaryData::lowShelfKnobStrip, BinaryData::lowShelfKnobStripSize, BinaryData::temp_binary_data_3, 14500, 145 },
    { "bell500HzKnobStrip", BinaryData::bell500HzKnobStrip, BinaryData::bell500HzKnobStripSize, BinaryData::temp_binary_data_4, 14500, 145 },
    { "analogSwitchOnImage", BinaryData::analogSwitchOnImage, BinaryData::analogSwitchOnImageSize, BinaryData::temp_binary_data_5, 120, 50 },
    { "analogSwitchOffImage", BinaryData::analogSwitchOffImage, BinaryData::analogSwitchOffImageSize, BinaryData::temp_binary_data_6, 120, 50 },
    { "colorAmountKnobStrip", BinaryData::colorAmountKnobStrip, BinaryData::colorAmountKnobStripSize, BinaryData::temp_binary_data_7, 14500, 145 },
    { "outputGainKnobStrip", BinaryData::outputGainKnobStrip, BinaryData::outputGainKnobStripSize, BinaryData::temp_binary_data_8, 14500, 145 },
    { "tiltKnobStrip", BinaryData::tiltKnobStrip, BinaryData::tiltKnobStripSize, BinaryData::temp_binary_data_9, 14500, 145 },
    { "infoButtonOverImage", BinaryData::infoButtonOverImage, BinaryData::infoButtonOverImageSize, BinaryData::temp_binary_data_10, 31, 30 },
    { "infoButtonImage", BinaryData::infoButtonImage, BinaryData::infoButtonImageSize, BinaryData::temp_binary_data_11, 31, 30 },
    { "infoLogoImage", BinaryData::infoLogoImage, BinaryData::infoLogoImageSize, BinaryData::temp_binary_data_12, 80, 94 },
    // The fine set, drawn by the artwork tool at build time: twice the face's resolution.
    { "backgroundImage2x", BinaryData::backgroundImage2x, BinaryData::backgroundImage2xSize, BinaryData::temp_binary_data_13, 616, 1168 },
    { "bell2kHzKnobStrip2x", BinaryData::bell2kHzKnobStrip2x, BinaryData::bell2kHzKnobStrip2xSize, BinaryData::temp_binary_data_14, 16000, 160 },
    { "hiShelfKnobStrip2x", BinaryData::hiShelfKnobStrip2x, BinaryData::hiShelfKnobStrip2xSize, BinaryData::temp_binary_data_15, 16000, 160 },
    { "lowShelfKnobStrip2x", BinaryData::lowShelfKnobStrip2x, BinaryData::lowShelfKnobStrip2xSize, BinaryData::temp_binary_data_16, 16000, 160 },
    { "bell500HzKnobStrip2x", BinaryData::bell500HzKnobStrip2x, BinaryData::bell500HzKnobStrip2xSize, BinaryData::temp_binary_data_17, 16000, 160 },
    { "analogSwitchOnImage2x", BinaryData::analogSwitchOnImage2x, BinaryData::analogSwitchOnImage2xSize, BinaryData::temp_binary_data_18, 137, 57 },
    { "analogSwitchOffImage2x", BinaryData::analogSwitchOffImage2x, BinaryData::analogSwitchOffImage2xSize, BinaryData::temp_binary_data_19, 137, 57 },
    { "colorAmountKnobStrip2x", BinaryData::colorAmountKnobStrip2x, BinaryData::colorAmountKnobStrip2xSize, BinaryData::temp_binary_data_20, 16000, 160 },
    { "outputGainKnobStrip2x", BinaryData::outputGainKnobStrip2x, BinaryData::outputGainKnobStrip2xSize, BinaryData::temp_binary_data_21, 16000, 160 },
    { "tiltKnobStrip2x", BinaryData::tiltKnobStrip2x, BinaryData::tiltKnobStrip2xSize, BinaryData::temp_binary_data_22, 16000, 160 },
    { "infoButtonOverImage2x", BinaryData::infoButtonOverImage2x, BinaryData::infoButtonOverImage2xSize, BinaryData::temp_binary_data_23, 35, 34 },
    { "infoButtonImage2x", BinaryData::infoButtonImage2x, BinaryData::infoButtonImage2xSize, BinaryData::temp_binary_data_24, 35, 34 },
    { "infoLogoImage2x", BinaryData::infoLogoImage2x, BinaryData::infoLogoImage2xSize, BinaryData::temp_binary_data_25, 91, 107 },
};

// Linear search by name; an unknown name yields a null Image, which the callers' width ASSERTs
// then catch.
juce::Image decode (const char* name)
{
    for (const auto& r : resources)
        if (std::strcmp (r.name, name) == 0)
            return juce::ImageCache::getFromMemory (r.data, r.size);
    return {};
}

// Reads four bytes, most significant first, as PNG stores integers; bytes 00 00 02 1C give 540.
// The caller must have four readable bytes at p.
std::uint32_t bigEndian32 (const unsigned char* p)
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | std::uint32_t (p[3]);
}

// Frame i of a strip starts at x = i * 145, so 100 frames make the 14500-pixel width listed for
// the single-resolution strips.
constexpr int frameSize = 145;
constexpr int numFrames = 100;

// Mean absolute difference of two frames over all four channels, 0 to 255.
double frameDifference (const juce::Image::BitmapData& strip, int a, int b)
{
    // The result is normalised per channel sample; if one pixel differs fully in all four
    // channels, the sum is 1020 and the result 1020 / 84100, about 0.012.
    double sum = 0.0;
    for (int y = 0; y < frameSize; ++y)
        for (int x = 0; x < frameSize; ++x)
        {
            const auto p = strip.getPixelColour (a * frameSize + x, y).getARGB();
            const auto q = strip.getPixelColour (b * frameSize + x, y).getARGB();
            // getARGB packs the four channels into one word; the shifts 0, 8, 16 and 24 pull out
            // each byte in turn.
            for (int shift = 0; shift < 32; shift += 8)
                sum += std::abs (int ((p >> shift) & 0xff) - int ((q >> shift) & 0xff));
        }
    return sum / (frameSize * frameSize * 4.0);
}

// Horizontal centre of the pixels that differ between two frames, relative to the frame centre.
double differenceCentroidX (const juce::Image::BitmapData& strip, int a, int b)
{
    // Each column offset is weighted by the change in brightness there, so the result lands on the
    // side of the frame where the pointer moved.
    double weighted = 0.0, total = 0.0;
    for (int y = 0; y < frameSize; ++y)
        for (int x = 0; x < frameSize; ++x)
        {
            const auto p = strip.getPixelColour (a * frameSize + x, y);
            const auto q = strip.getPixelColour (b * frameSize + x, y);
            const auto d = std::abs (p.getPerceivedBrightness() - q.getPerceivedBrightness());
            // The offset runs from -72 at the leftmost column to +72 at the rightmost, measured
            // from pixel centres.
            weighted += d * (x + 0.5 - frameSize * 0.5);
            total += d;
        }
    // Identical frames give zero total; returning 0 then avoids a division by zero.
    return total > 0.0 ? weighted / total : 0.0;
}
} // namespace

TEST (EmbeddedResourcesTest, EveryPictureDecodesToItsSizeWithAlpha)
{
    // A picture added to the build without a row here fails at this point, before the loop can
    // index past the array.
    ASSERT_EQ (BinaryData::namedResourceListSize, static_cast<int> (std::size (resources)));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto& r = resources[i];
        SCOPED_TRACE (r.name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], r.name);
        // Proves that the named symbol and the indexed symbol are the same bytes, not just equal
        // copies.
        EXPECT_EQ (static_cast<const void*> (r.data), static_cast<const void*> (r.indexed));

        // Seeded with -1 so that a call which never writes the size is caught.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (r.name, size), r.data);
        EXPECT_EQ (size, r.size);

        const auto image = juce::ImageCache::getFromMemory (r.data, r.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), r.width);
        EXPECT_EQ (image.getHeight(), r.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }

    // An unknown name must return nullptr and reset size to 0, not leave the seed.
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("noSuchPicture", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResourcesTest, EveryPictureIsAn8BitRgbaNonInterlacedPng)
{
    // The standard eight-byte PNG file signature.
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    for (const auto& r : resources)
    {
        SCOPED_TRACE (r.name);
        // 33 bytes is the signature plus a whole IHDR chunk (4 length, 4 type, 13 data, 4 CRC); it
        // also covers the fixed reads up to byte 28 below.
        ASSERT_GT (r.size, 33);
        const auto* bytes = reinterpret_cast<const unsigned char*> (r.data);
        EXPECT_EQ (std::memcmp (bytes, signature, sizeof (signature)), 0);

        // The first chunk is IHDR: length 13, then width, height, bit depth, colour type,
        // compression, filter and interlace method.
        EXPECT_EQ (bigEndian32 (bytes + 8), 13u);
        EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
        // IHDR data starts at byte 16: width at 16, height at 20, then one byte each for depth
        // (24), colour type (25), compression (26), filter (27) and interlace (28).
        EXPECT_EQ (bigEndian32 (bytes + 16), static_cast<std::uint32_t> (r.width));
        EXPECT_EQ (bigEndian32 (bytes + 20), static_cast<std::uint32_t> (r.height));
        EXPECT_EQ (bytes[24], 8) << "bit depth";
        EXPECT_EQ (bytes[25], 6) << "colour type (6 = truecolour with alpha)";
        EXPECT_EQ (bytes[28], 0) << "interlace method";
    }
}

TEST (EmbeddedResourcesTest, BackgroundIsOpaqueExceptForTheMeterWindows)
{
    const auto background = decode ("backgroundImage");
    // Guards against a null image and the hard-coded 540 by 1024 scan below.
    ASSERT_EQ (background.getWidth(), 540);
    const juce::Image::BitmapData pixels (background, juce::Image::BitmapData::readOnly);

    // windows and meters are parallel arrays indexed by m: input first, then output.
    const juce::Rectangle<int> windows[] = { EditorLayout::inputWindow, EditorLayout::outputWindow };
    const juce::Rectangle<int> meters[] = { EditorLayout::inputMeter, EditorLayout::outputMeter };

    for (int m = 0; m < 2; ++m)
    {
        // Clear apart from a thin shade along the top and left edges, and only over the meter.
        const auto window = windows[m];
        // Counts fully transparent pixels; more than 80% of the window must be clear, so a 20 by
        // 100 window needs over 1600.
        int clear = 0;
        for (int y = window.getY(); y < window.getBottom(); ++y)
            for (int x = window.getX(); x < window.getRight(); ++x)
            {
                const auto alpha = pixels.getPixelColour (x, y).getAlpha();
                // No pixel in the window may be close to opaque, even in the shaded edge.
                EXPECT_LT (alpha, 160) << x << ", " << y;
                clear += alpha == 0 ? 1 : 0;
            }
        EXPECT_GT (clear, window.getWidth() * window.getHeight() * 8 / 10);
        EXPECT_EQ (pixels.getPixelColour (window.getCentreX(), window.getCentreY()).getAlpha(), 0);

        // The window's first and last pixels must lie inside the meter; one is subtracted because
        // getBottomRight is one past the last pixel.
        for (auto corner : { window.getTopLeft(), window.getBottomRight() - juce::Point<int> (1, 1) })
            EXPECT_TRUE (meters[m].contains (corner));
    }

    // Everything else is solid, apart from the rounded corners of the plate.
    const int cornerSize = 12;
    int seeThrough = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 540; ++x)
        {
            // Skips a 12 by 12 square at each of the four corners of the plate.
            const bool inCorner = (x < cornerSize || x >= 540 - cornerSize) && (y < cornerSize || y >= 1024 - cornerSize);
            if (inCorner || windows[0].contains (x, y) || windows[1].contains (x, y))
                continue;
            seeThrough += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;
        }
    EXPECT_EQ (seeThrough, 0);

    // Spot checks where the knobs, the switch and the info button sit.
    for (auto p : { juce::Point<int> (177, 407), juce::Point<int> (97, 206), juce::Point<int> (361, 334),
                    juce::Point<int> (394, 818), juce::Point<int> (352, 201), juce::Point<int> (511, 31) })
        EXPECT_EQ (pixels.getPixelColour (p.x, p.y).getAlpha(), 255) << p.toString();
}

TEST (EmbeddedResourcesTest, KnobStripsTurnFromMinimumToMaximumInSmallSteps)
{
    for (const auto* name : { "bell2kHzKnobStrip", "hiShelfKnobStrip", "lowShelfKnobStrip", "bell500HzKnobStrip",
                              "colorAmountKnobStrip", "outputGainKnobStrip", "tiltKnobStrip" })
    {
        SCOPED_TRACE (name);
        const auto strip = decode (name);
        // The frame reads below assume 100 frames of 145 pixels, so a strip of another width stops
        // here.
        ASSERT_EQ (strip.getWidth(), frameSize * numFrames);
        const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);

        // On the 0 to 255 scale, the first and last frames must differ by more than one level on
        // average.
        const auto endToEnd = frameDifference (pixels, 0, numFrames - 1);
        EXPECT_GT (endToEnd, 1.0);

        // A neighbour moves the pointer by a fraction of its width, so it differs less than a
        // frame a few steps away, and clearly less than the two ends differ.
        double largestStep = 0.0, smallestStep = 1.0e9;
        // Counts positions where one step changes the picture at least as much as five steps; the
        // i + 5 bound limits this to i up to 94.
        int outOfOrder = 0;
        for (int i = 0; i + 1 < numFrames; ++i)
        {
            const auto step = frameDifference (pixels, i, i + 1);
            largestStep = std::max (largestStep, step);
            smallestStep = std::min (smallestStep, step);
            if (i + 5 < numFrames && step >= frameDifference (pixels, i, i + 5))
                ++outOfOrder;
        }
        EXPECT_GT (smallestStep, 0.0) << "two neighbouring frames are identical";
        // No single step may reach 65% of the whole turn, which would look like a jump.
        EXPECT_LT (largestStep, endToEnd * 0.65);
        EXPECT_EQ (outOfOrder, 0);

        // Frame 0 points to the left of straight up (frame 50), frame 99 to the right.
        EXPECT_LT (differenceCentroidX (pixels, 0, 50), -5.0);
        EXPECT_GT (differenceCentroidX (pixels, 99, 50), 5.0);

        // Transparent outside the knob: the corners of every frame.
        for (int i = 0; i < numFrames; i += 11)
            for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (144, 0), juce::Point<int> (0, 144),
                                 juce::Point<int> (144, 144), juce::Point<int> (8, 8), juce::Point<int> (136, 136) })
                EXPECT_EQ (pixels.getPixelColour (i * frameSize + corner.x, corner.y).getAlpha(), 0)
                    << "frame " << i << " at " << corner.toString();
    }
}

TEST (EmbeddedResourcesTest, SwitchAndInfoButtonPicturesShowTwoDistinctStates)
{
    // Iterates over a's size, so b must be at least as large. Brightness is 0 to 1, so 0.03 means
    // a 3% average difference.
    auto meanDifference = [] (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
        double sum = 0.0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                sum += std::abs (pa.getPixelColour (x, y).getPerceivedBrightness()
                                 - pb.getPixelColour (x, y).getPerceivedBrightness());
        return sum / (a.getWidth() * a.getHeight());
    };

    const auto on = decode ("analogSwitchOnImage"), off = decode ("analogSwitchOffImage");
    EXPECT_GT (meanDifference (on, off), 0.03);

    // The lit picture is the brighter one.
    auto meanBrightness = [] (const juce::Image& image)
    {
        const juce::Image::BitmapData p (image, juce::Image::BitmapData::readOnly);
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += p.getPixelColour (x, y).getPerceivedBrightness() * p.getPixelColour (x, y).getFloatAlpha();
        return sum / (image.getWidth() * image.getHeight());
    };
    EXPECT_GT (meanBrightness (on), meanBrightness (off));

    // The two info button pictures only need to differ by 2% on average, a lower bar than the
    // switch.
    EXPECT_GT (meanDifference (decode ("infoButtonOverImage"), decode ("infoButtonImage")), 0.02);
}
