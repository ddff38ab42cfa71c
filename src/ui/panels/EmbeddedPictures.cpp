#include "ui/panels/EmbeddedPictures.h"

#include "BinaryData.h"

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace EmbeddedPictures
{
namespace
{
// 64-bit FNV-1a over the bytes, size mixed in.
juce::uint64 hashOf (const char* data, int size)
{
    auto hash = static_cast<juce::uint64> (14695981039346656037ull) ^ static_cast<juce::uint64> (size);
    for (int i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char> (data[i])) * 1099511628211ull;
    return hash;
}

juce::uint64 mix (juce::uint64 hash, juce::uint64 value) { return (hash ^ value) * 1099511628211ull; }

const char* lookUp (const char* name, Set set, int& size)
{
    size = 0;
    if (name == nullptr)
        return nullptr;
    const auto resource = set == Set::fine ? juce::String (name) + "2x" : juce::String (name);
    return BinaryData::getNamedResource (resource.toRawUTF8(), size);
}

// The decoder's working copy of a large picture goes back to the allocator when the picture is
// done, which keeps it for later; hand it back to the system.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim (0);
#endif
}
} // namespace

Set setFor (float screenPixelsPerFacePixel) noexcept
{
    return screenPixelsPerFacePixel > standardSetLimit ? Set::fine : Set::standard;
}

juce::Image get (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    // Kept in the image cache under a hash of the bytes: the cache's own getFromMemory keys by
    // address, and decodes identical files embedded twice twice.
    const auto key = static_cast<juce::int64> (hashOf (data, size));

    auto image = juce::ImageCache::getFromHashCode (key);
    if (! image.isValid())
    {
        image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
        releaseFreedMemory();
    }
    return image;
}

juce::Image get (const char* name, Set set)
{
    int size = 0;
    const auto* data = lookUp (name, set, size);
    return get (data, size);
}

juce::Image preparedForSize (const char* name, int frames, int width, int height)
{
    int size = 0;
    const auto* data = lookUp (name, Set::standard, size);
    if (data == nullptr || frames < 1 || width < 1 || height < 1)
        return {};

    const auto originalHash = hashOf (data, size);
    const auto key = static_cast<juce::int64> (mix (mix (mix (originalHash, 0x70726570ull), static_cast<juce::uint64> (frames)),
                                                    static_cast<juce::uint64> (width) << 32 | static_cast<juce::uint64> (height)));

    if (auto prepared = juce::ImageCache::getFromHashCode (key); prepared.isValid())
        return prepared;

    juce::Image prepared;
    {
        // Decoded for this alone, not kept: the cache may hold it already for a zoomed face.
        auto original = juce::ImageCache::getFromHashCode (static_cast<juce::int64> (originalHash));
        if (! original.isValid())
            original = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
        if (! original.isValid())
            return {};

        const int frameWidth = original.getWidth() / frames;
        const int frameHeight = original.getHeight();
        prepared = juce::Image (juce::Image::ARGB, width * frames, height, true);
        juce::Graphics g (prepared);
        if (frames == 1)
            // As a picture component stretching it to its bounds draws it.
            g.drawImage (original, juce::Rectangle<int> (width, height).toFloat(), juce::RectanglePlacement::stretchToFit);
        else
            for (int i = 0; i < frames; ++i)
            {
                // The same call a knob of this size makes at its own origin.
                juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (i * width, 0, width, height);
                g.setOrigin (i * width, 0);
                g.drawImage (original, 0, 0, width, height, i * frameWidth, 0, frameWidth, frameHeight, false);
            }
    }
    releaseFreedMemory();
    juce::ImageCache::addImageToCache (prepared, key);
    return prepared;
}
} // namespace EmbeddedPictures
