#include "ui/panels/EmbeddedPictures.h"

namespace EmbeddedPictures
{
juce::Image get (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    // Kept in the image cache under a hash of the bytes: the cache's own getFromMemory keys by
    // address, and decodes identical files embedded twice twice. 64-bit FNV-1a, size mixed in.
    auto hash = static_cast<juce::uint64> (14695981039346656037ull) ^ static_cast<juce::uint64> (size);
    for (int i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char> (data[i])) * 1099511628211ull;
    const auto key = static_cast<juce::int64> (hash);

    auto image = juce::ImageCache::getFromHashCode (key);
    if (! image.isValid())
    {
        image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
    }
    return image;
}
} // namespace EmbeddedPictures
