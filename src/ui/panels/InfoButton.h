#pragma once

#include "ui/components/StyledComponent.h"
#include "ui/panels/EmbeddedPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small picture button in the panel's top right corner that opens the About window. It
// shows one picture at rest and another while the pointer is over it or presses it; the whole
// rectangle takes clicks. The panel sizes it from the resting picture and the button's scale.
class InfoButton : public StyledComponent, public juce::Component
{
public:
    // onClick runs on every click; an empty function makes clicks do nothing.
    InfoButton (const StylesStore& stylesToUse, std::function<void()> onClick);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The resting picture of the standard set, which the button is sized from.
    const juce::Image& getNormalImage() const noexcept { return normalImage; }

    // Draws from this set of pictures from now on; the size stays.
    void usePictures (EmbeddedPictures::Set set);
    float getScale() const noexcept { return scale; }

private:
    juce::Image normalImage;
    juce::Image overImage;
    juce::ImageButton imageButton;
    float scale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoButton)
};
