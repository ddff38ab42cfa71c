/*
 * Builds the About dialog's children once in the constructor and places them in resized. The
 * layout is a header with the logo and the title beside it, then a column of rows: the website
 * link, the contact block, the documentation link and the plug-in format's trademark line.
 * makeTextField and makeLink give every field and link the same colour and styling. Colours and
 * sizes come from the StylesStore held by reference. The constructor sets its bounds last, so
 * resized runs once every child exists and fontSize is already scaled.
 */
#include "ui/panels/InfoDialogContent.h"

#include "ui/panels/EmbeddedPictures.h"
#include "plugin/ProjectInfo.h"

#include <algorithm>
#include <cmath>

namespace
{
// The maker's addresses. The .invalid domain never resolves.
const char* const websiteHost = "talvo-audio.invalid";
const char* const websiteAddress = "http://talvo-audio.invalid";
const char* const noticeAddress = "http://talvo-audio.invalid/talvo/documentation";
const char* const contactBlock = "support@talvo-audio.invalid\n"
                                 "\n"
                                 "All rights reserved.\n"
                                 "Copyright (c) 2026 Talvo Audio";

// Every text field of the dialog reads like plain text: read-only, wrapped, no caret.
std::unique_ptr<juce::TextEditor> makeTextField (juce::Colour textColour, const juce::Font& font)
{
    auto field = std::make_unique<juce::TextEditor>();
    field->setReadOnly (true);
    field->setMultiLine (true, true);
    field->setCaretVisible (false);
    field->setJustification (juce::Justification::topLeft);
    field->setLineSpacing (1.2f);
    field->setFont (font);
    field->setColour (juce::TextEditor::textColourId, textColour);
    // No border, so a field's text starts at its bounds; resized then lines fields up with the
    // links through their left indents.
    field->setBorder (juce::BorderSize<int> (0));
    return field;
}

std::unique_ptr<juce::HyperlinkButton> makeLink (const juce::String& text, const juce::URL& url,
                                                 juce::Colour textColour, float fontHeight)
{
    auto link = std::make_unique<juce::HyperlinkButton> (text, url);
    link->setColour (juce::HyperlinkButton::textColourId, textColour);
    // Passing false keeps the given font height rather than fitting the text to the button's
    // height.
    link->setFont (juce::Font (juce::FontOptions (fontHeight, juce::Font::underlined)), false,
                   juce::Justification::topLeft);
    return link;
}

// Text height of a field showing the given number of lines in its current font.
float textBlockHeight (const juce::TextEditor& field, int lines)
{
    // Each line counts as the font height plus the field's line spacing, and the top indent is
    // added above and below. Example: 12-pixel font, spacing 1.2, 4 lines, indent 0 gives 52.8.
    return (field.getFont().getHeight() + field.getLineSpacing()) * static_cast<float> (lines)
           + 2.0f * static_cast<float> (field.getTopIndent());
}
} // namespace

InfoDialogContent::InfoDialogContent (const StylesStore& stylesToUse, juce::AudioProcessor::WrapperType wrapperType,
                                      EmbeddedPictures::Set pictures)
    : websiteUrl (websiteAddress),
      noticeUrl (noticeAddress),
      styles (stylesToUse)
{
    const auto textColour = styles.getColour (StylesStore::defaultText);

    // Product name over version, each line in its own size.
    titleText = makeTextField (textColour, juce::Font (juce::FontOptions (fontSize * 1.5f, juce::Font::bold)));
    // The name ends in a newline, so the version goes on a second line.
    titleText->insertTextAtCaret (juce::String (ProjectInfo::projectName) + "\n");
    titleText->setFont (juce::Font (juce::FontOptions (fontSize * 1.1f, juce::Font::bold)));
    titleText->insertTextAtCaret (juce::String ("V") + ProjectInfo::versionString);
    addAndMakeVisible (*titleText);

    websiteLink = makeLink (websiteHost, websiteUrl, textColour, fontSize);
    addAndMakeVisible (*websiteLink);

    noticeLink = makeLink ("Documentation", noticeUrl, textColour, fontSize);
    addAndMakeVisible (*noticeLink);

    // This font uses the unscaled fontSize, because fontSize is only multiplied by uiScale further
    // down.
    const juce::Font plainFont (juce::FontOptions { fontSize });

    contactText = makeTextField (textColour, plainFont);
    contactText->setText (contactBlock, false);
    addAndMakeVisible (*contactText);

    trademarkText = makeTextField (textColour, plainFont);
    // An empty notice leaves this field blank, but its row in resized keeps its height.
    trademarkText->setText (trademarkNoticeFor (wrapperType), false);
    addAndMakeVisible (*trademarkText);

    logo = std::make_unique<ExtendedImageComponent>();
    logo->setImage (EmbeddedPictures::get ("infoLogoImage", pictures),
                    juce::RectanglePlacement::stretchToFit);
    logo->setResamplingQuality (juce::Graphics::highResamplingQuality);
    logo->setUrl (websiteUrl);
    addAndMakeVisible (*logo);

    // The fonts above keep their sizes; the link rows are measured in the scaled size.
    scale = styles.getNumber (StylesStore::uiScale);
    fontSize *= scale;

    // setBounds changes the size from zero, which runs resized now, after the children and the
    // scaled fontSize are in place.
    setBounds (0, 0, styles.scaled (styles.getNumber (StylesStore::infoDialogWidth)),
               styles.scaled (styles.getNumber (StylesStore::infoDialogHeight)));
}

InfoDialogContent::~InfoDialogContent() = default;

juce::String InfoDialogContent::trademarkNoticeFor (juce::AudioProcessor::WrapperType wrapperType)
{
    // Only the VST3 and Audio Unit wrappers get a line. Standalone and every other wrapper fall to
    // default and get an empty string.
    switch (wrapperType)
    {
        case juce::AudioProcessor::wrapperType_VST3:
            return "VST is a registered trademark of Steinberg Media Technologies GmbH";
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return "Audio Unit is a registered trademark of Apple Inc.";
        default:
            return {};
    }
}

void InfoDialogContent::paint (juce::Graphics& g)
{
    g.fillAll (styles.getColour (StylesStore::widgetBackground));
}

void InfoDialogContent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // The margin is the stylesheet number rounded to pixels and is not multiplied by uiScale.
    const int margin = static_cast<int> (std::lroundf (styles.getNumber (StylesStore::dialogMargin)));
    // The header is 60 pixels of logo plus a margin above and below, cut down to the dialog's
    // height. With a margin of 32 this gives 124.
    const int headerHeight = std::min (height, 2 * margin + 60);

    // Header: the logo on the left, the title beside it; the body column follows the logo's.
    int titleX = 0;
    int titleWidth = width;
    float bodyX = static_cast<float> (margin);

    if (logo != nullptr)
    {
        const auto& picture = logo->getImage();
        // A missing picture counts as having no width: the logo column is just its margins.
        const float ratio = picture.getHeight() > 0
                                ? static_cast<float> (picture.getWidth()) / static_cast<float> (picture.getHeight())
                                : 0.0f;
        // Example: a 200 × 100 picture gives a ratio of 2, so 120 plus 64 of margins makes a
        // column of 184.
        const int logoColumn = static_cast<int> (std::lroundf (ratio * 60.0f)) + 2 * margin;
        const int logoColumnShown = std::min (width, logoColumn);

        // Continuing the example, the logo sits at (32, 32) with a size of 120 × 60. The max calls
        // keep sizes at zero when the dialog is narrower or shorter than the margins.
        logo->setBounds (margin, margin, std::max (0, logoColumnShown - 2 * margin),
                         std::max (0, headerHeight - 2 * margin));

        // The title starts half a margin before the column's end, at 184 − 16 = 168 in the
        // example.
        titleX = static_cast<int> (static_cast<float> (logoColumnShown) - static_cast<float> (margin) / 2.0f);
        titleWidth = width - logoColumnShown;
        // The body rows start halfway across the logo column, at 92 in the example.
        bodyX = static_cast<float> (logoColumn) / 2.0f;
    }

    if (titleText != nullptr)
    {
        const float textHeight = textBlockHeight (*titleText, 3);
        // The title block is centred on the header's midline; headerHeight / 2 is integer
        // division.
        titleText->setBounds (titleX, static_cast<int> (static_cast<float> (headerHeight / 2) - textHeight / 2.0f),
                              std::max (0, titleWidth), std::max (0, static_cast<int> (textHeight)));
    }

    // Body: rows from the top of what is left below the header.
    int y = headerHeight;
    int remaining = height - headerHeight;

    // Rows are stacked downward from y, and each row shrinks remaining. A child that is null takes
    // no space.
    const auto takeRow = [&] (juce::Component* child, int x, int rowHeight)
    {
        if (child == nullptr)
            return;

        // Once the dialog's height runs out, later rows get zero height instead of spilling past
        // the bottom.
        const int h = std::max (0, std::min (remaining, rowHeight));
        // The row's width leaves the same gap on the right as x leaves on the left.
        child->setBounds (x, y, std::max (0, width - 2 * x), h);
        remaining -= h;
        y += h;
    };

    // The links sit one pixel left of the body column.
    const int linkX = static_cast<int> (bodyX - 1.0f);

    // With fontSize 12 scaled by 0.57 to 6.84, this row is 19 pixels high (19.15 truncated).
    takeRow (websiteLink.get(), linkX, static_cast<int> (fontSize * 2.8f));

    // Subtracting the field's left indent puts its text, not its edge, on the body column.
    if (contactText != nullptr)
        takeRow (contactText.get(), static_cast<int> (bodyX - static_cast<float> (contactText->getLeftIndent())),
                 static_cast<int> (textBlockHeight (*contactText, 4)));

    // This row is twice as high as the website row.
    takeRow (noticeLink.get(), linkX, static_cast<int> (fontSize * 2.0f * 2.8f));

    if (trademarkText != nullptr)
        takeRow (trademarkText.get(),
                 static_cast<int> (bodyX - static_cast<float> (trademarkText->getLeftIndent())),
                 static_cast<int> (textBlockHeight (*trademarkText, 3)));
}
