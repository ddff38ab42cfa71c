#pragma once

#include "ui/components/ExtendedImageComponent.h"
#include "ui/panels/EmbeddedPictures.h"
#include "ui/styles/StylesStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What the About window shows: the logo, the product name and version, a link to the maker's
// website, the contact and copyright block, a link to the documentation page and the trademark
// notice of the plug-in format the instance runs in. Built at its final size.
// The styles must outlive the content.
class InfoDialogContent : public juce::Component
{
public:
    // pictures: the set the logo is drawn from (the fine one for a zoomed or HiDPI window).
    InfoDialogContent (const StylesStore& stylesToUse, juce::AudioProcessor::WrapperType wrapperType,
                       EmbeddedPictures::Set pictures = EmbeddedPictures::Set::standard);
    ~InfoDialogContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The trademark line for a plug-in format; empty for formats that need none.
    static juce::String trademarkNoticeFor (juce::AudioProcessor::WrapperType wrapperType);

private:
    float fontSize = 12.0f;
    float scale = 1.0f;
    juce::URL websiteUrl;
    juce::URL noticeUrl;
    std::unique_ptr<juce::TextEditor> contactText;
    std::unique_ptr<juce::TextEditor> trademarkText;
    std::unique_ptr<juce::TextEditor> titleText;
    std::unique_ptr<ExtendedImageComponent> logo;
    std::unique_ptr<juce::HyperlinkButton> websiteLink;
    std::unique_ptr<juce::HyperlinkButton> noticeLink;
    const StylesStore& styles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoDialogContent)
};
