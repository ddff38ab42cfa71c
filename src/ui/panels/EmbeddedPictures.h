#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's pictures, decoded from the files embedded in the plug-in. Each distinct file
// content is decoded once per process and shared by every editor (several knobs embed the same
// strip, each under its own name); the image cache lets go of a picture a few seconds after the
// last user of it has gone.
//
// Every picture is embedded twice: the standard set (the design's pixels, 540 x 1024 for the
// face's 308 x 584, 145-pixel knob frames for 80-pixel knobs), fine enough for up to 1.75 screen
// pixels to the face's pixel, and the fine set at twice the face's resolution, for more.
namespace EmbeddedPictures
{
enum class Set
{
    standard,
    fine
};

// Screen pixels to the face's pixel up to which the standard set is at least as fine as the
// screen (its background has 540 pixels across for the face's 308).
constexpr float standardSetLimit = 1.75f;

// The set to draw from at this many screen pixels to the face's pixel.
Set setFor (float screenPixelsPerFacePixel) noexcept;

// The picture in the embedded file at data (size bytes); a null image if it cannot be decoded.
juce::Image get (const char* data, int size);

// The embedded picture of this name ("backgroundImage", "tiltKnobStrip", ...) from a set; a null
// image for a name that is not embedded.
juce::Image get (const char* name, Set set);

// A picture of the standard set prepared for drawing pixel on pixel: `frames` frames side by
// side (1 for a single picture, stretched to fit), each drawn into width x height pixels
// exactly as a component of that size on a plain screen draws it. Prepared once and shared; the decoded
// original is let go at once, so that a face at 100 % holds only the pixels it shows.
juce::Image preparedForSize (const char* name, int frames, int width, int height);
} // namespace EmbeddedPictures
