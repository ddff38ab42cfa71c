#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's pictures, decoded from the files embedded in the plug-in. Each distinct file
// content is decoded once per process and shared by every editor (several knobs embed the same
// strip, each under its own name); the image cache lets go of a picture a few seconds after the
// last user of it has gone.
namespace EmbeddedPictures
{
// The picture in the embedded file at data (size bytes); a null image if it cannot be decoded.
juce::Image get (const char* data, int size);
} // namespace EmbeddedPictures
