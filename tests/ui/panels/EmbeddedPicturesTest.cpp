#include "ui/panels/EmbeddedPictures.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const juce::uint8* pixelsOf (const juce::Image& image)
{
    return juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).data;
}
} // namespace

// Four knobs embed the same strip, each under its own name: one decoded picture serves all four
// (and every editor), while a different strip is a picture of its own.
TEST (EmbeddedPictures, IdenticalFilesShareOneDecodedPicture)
{
    const auto lowShelf = EmbeddedPictures::get (BinaryData::lowShelfKnobStrip, BinaryData::lowShelfKnobStripSize);
    ASSERT_TRUE (lowShelf.isValid());
    EXPECT_EQ (lowShelf.getWidth(), 14500);
    EXPECT_EQ (lowShelf.getHeight(), 145);

    for (const auto& [data, size] : { std::pair { BinaryData::hiShelfKnobStrip, BinaryData::hiShelfKnobStripSize },
                                      std::pair { BinaryData::bell500HzKnobStrip, BinaryData::bell500HzKnobStripSize },
                                      std::pair { BinaryData::bell2kHzKnobStrip, BinaryData::bell2kHzKnobStripSize },
                                      std::pair { BinaryData::lowShelfKnobStrip, BinaryData::lowShelfKnobStripSize } })
        EXPECT_EQ (pixelsOf (EmbeddedPictures::get (data, size)), pixelsOf (lowShelf));

    const auto tilt = EmbeddedPictures::get (BinaryData::tiltKnobStrip, BinaryData::tiltKnobStripSize);
    ASSERT_TRUE (tilt.isValid());
    EXPECT_NE (pixelsOf (tilt), pixelsOf (lowShelf));
}

// A copy of a file elsewhere in memory is the same picture, and bytes that are no picture give
// a null image.
TEST (EmbeddedPictures, TheContentDecidesNotTheAddress)
{
    const std::vector<char> copy (BinaryData::infoButtonImage, BinaryData::infoButtonImage + BinaryData::infoButtonImageSize);
    const auto original = EmbeddedPictures::get (BinaryData::infoButtonImage, BinaryData::infoButtonImageSize);
    const auto fromCopy = EmbeddedPictures::get (copy.data(), static_cast<int> (copy.size()));
    ASSERT_TRUE (original.isValid());
    EXPECT_EQ (pixelsOf (fromCopy), pixelsOf (original));

    // Another picture of the same size is not taken for it.
    const auto over = EmbeddedPictures::get (BinaryData::infoButtonOverImage, BinaryData::infoButtonOverImageSize);
    ASSERT_TRUE (over.isValid());
    EXPECT_NE (pixelsOf (over), pixelsOf (original));

    const char notAPicture[] = "not a picture";
    EXPECT_FALSE (EmbeddedPictures::get (notAPicture, static_cast<int> (sizeof (notAPicture))).isValid());
    EXPECT_FALSE (EmbeddedPictures::get (nullptr, 0).isValid());
}
