#include "ui/panels/InfoButton.h"

#include "BinaryData.h"
#include "ui/panels/EmbeddedPictures.h"

#include <utility>

InfoButton::InfoButton (const StylesStore& stylesToUse, std::function<void()> onClick)
    : StyledComponent (stylesToUse),
      normalImage (EmbeddedPictures::get (BinaryData::infoButtonImage, BinaryData::infoButtonImageSize)),
      overImage (EmbeddedPictures::get (BinaryData::infoButtonOverImage,
                                                  BinaryData::infoButtonOverImageSize)),
      scale (styles.getNumber (StylesStore::uiScale))
{
    // The panel sizes the button from the resting picture; the pictures follow its size.
    usePictures (EmbeddedPictures::Set::standard);

    imageButton.onClick = [callback = std::move (onClick)]
    {
        if (callback)
            callback();
    };

    // A click opens the About window, which takes the keyboard itself; the click alone leaves
    // it with the host's window.
    imageButton.setWantsKeyboardFocus (false);
    imageButton.setMouseClickGrabsKeyboardFocus (false);

    addAndMakeVisible (imageButton);
}

void InfoButton::usePictures (EmbeddedPictures::Set set)
{
    const auto normal = set == EmbeddedPictures::Set::standard ? normalImage : EmbeddedPictures::get ("infoButtonImage", set);
    const auto over = set == EmbeddedPictures::Set::standard ? overImage : EmbeddedPictures::get ("infoButtonOverImage", set);
    // Scaled to the button's size, keeping their proportions. An alpha threshold of 0 makes
    // transparent pixels clickable too.
    const auto noOverlay = juce::Colours::transparentBlack;
    imageButton.setImages (false, true, true,
                           normal, 1.0f, noOverlay,
                           over, 1.0f, noOverlay,
                           over, 1.0f, noOverlay,
                           0.0f);
}

void InfoButton::paint (juce::Graphics&)
{
}

void InfoButton::resized()
{
    imageButton.setBounds (0, 0, getWidth(), getHeight());
}
