/*
 * Tests the info dialog's content: its fixed 314 by 314 size, and the bounds, kinds and stacking
 * order of its six children. It also covers the trademark line chosen by the plugin wrapper type,
 * the styling of the read-only text fields, the two-size title, the links and clickable logo, and
 * the background behind see-through fields. The fixture owns a styles store and a look-and-feel
 * with the stylesheet applied, and makeContent attaches that look-and-feel to each new content.
 * child() fetches a child by stacking index and type, and inkRuns reduces a rendered picture to
 * vertical runs of bright rows so text lines can be measured.
 */
#include "ui/panels/InfoDialogContent.h"

#include "ui/UiTestSupport.h"
#include "ui/components/ExtendedImageComponent.h"
#include "ui/styles/StylesStore.h"
#include "ui/styles/Stylesheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Children in the order they are created, which is also their stacking order.
enum Child
{
    // The values are child indices, so the enum both names the children and fixes their order;
    // numChildren counts them.
    title = 0,
    websiteLink,
    noticeLink,
    contact,
    trademark,
    logo,
    numChildren
};

struct InfoDialogContentFixture : ::testing::Test
{
    StylesStore styles;
    // Each content is a local of a test body and is destroyed before the fixture, so this
    // look-and-feel is still alive while any component uses it.
    juce::LookAndFeel_V4 lookAndFeel;

    // The stylesheet is applied once here, so every content gets the colours and fonts that the
    // text-colour and background checks expect.
    InfoDialogContentFixture() { Stylesheet::applyTo (lookAndFeel); }

    // The default wrapper type, wrapperType_Undefined, gives an empty trademark line.
    std::unique_ptr<InfoDialogContent> makeContent (Wrapper wrapper = juce::AudioProcessor::wrapperType_Undefined)
    {
        auto content = std::make_unique<InfoDialogContent> (styles, wrapper);
        content->setLookAndFeel (&lookAndFeel);
        return content;
    }

    template <typename Type>
    static Type& child (InfoDialogContent& content, Child index)
    {
        // dynamic_cast yields null both for a missing child and for a child of another type;
        // either case throws with the index.
        auto* c = dynamic_cast<Type*> (content.getChildComponent (index));
        if (c == nullptr)
            throw std::runtime_error ("unexpected child at index " + std::to_string (index));
        return *c;
    }

    // Rows of the picture that hold bright pixels, merged into runs: [first row, last row].
    static std::vector<juce::Range<int>> inkRuns (const juce::Image& picture)
    {
        std::vector<juce::Range<int>> runs;

        // Ranges are half-open, so row y extends the last run only when that run ends at y. For
        // example, bright rows 3, 4, 5 and 9 give the ranges 3..6 and 9..10.
        for (int y = 0; y < picture.getHeight(); ++y)
        {
            bool ink = false;
            // A row stops being scanned at its first pixel brighter than 0.5, since one such pixel
            // is enough to mark it.
            for (int x = 0; x < picture.getWidth() && ! ink; ++x)
                ink = picture.getPixelAt (x, y).getPerceivedBrightness() > 0.5f;

            if (! ink)
                continue;

            if (! runs.empty() && runs.back().getEnd() == y)
                runs.back().setEnd (y + 1);
            else
                runs.emplace_back (y, y + 1);
        }

        return runs;
    }
};
} // namespace

TEST_F (InfoDialogContentFixture, ContentAndChildrenHaveTheirLaidOutBounds)
{
    auto content = makeContent();
    // The content sizes itself to 314 by 314 at construction, before any parent lays it out.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 314, 314));
    ASSERT_EQ (content->getNumChildComponents(), numChildren);

    struct Expected
    {
        Child index;
        juce::Rectangle<int> bounds;
    };

    // Bounds are x, y, width, height. The middle rows stack without gaps: website link 124 + 19 =
    // 143 is where contact starts, 143 + 60 = 203 is the notice link, and 203 + 38 = 241 is the
    // trademark row.
    const Expected expected[] = {
        { title, { 99, 36, 199, 51 } },        { websiteLink, { 56, 124, 202, 19 } },
        { noticeLink, { 56, 203, 202, 38 } },  { contact, { 53, 143, 208, 60 } },
        { trademark, { 53, 241, 208, 47 } },   { logo, { 32, 32, 51, 60 } },
    };

    for (const auto& e : expected)
    {
        const auto* c = content->getChildComponent (e.index);
        EXPECT_EQ (c->getBounds(), e.bounds) << "child " << e.index;
        EXPECT_TRUE (c->isVisible()) << "child " << e.index;
    }

    // Each kind of child sits at its place in the stacking order.
    EXPECT_NO_THROW (child<juce::TextEditor> (*content, title));
    EXPECT_NO_THROW (child<juce::HyperlinkButton> (*content, websiteLink));
    EXPECT_NO_THROW (child<juce::HyperlinkButton> (*content, noticeLink));
    EXPECT_NO_THROW (child<juce::TextEditor> (*content, contact));
    EXPECT_NO_THROW (child<juce::TextEditor> (*content, trademark));
    EXPECT_NO_THROW (child<ExtendedImageComponent> (*content, logo));
}

TEST_F (InfoDialogContentFixture, TrademarkLineFollowsThePluginFormat)
{
    struct Case
    {
        Wrapper wrapper;
        const char* text;
    };

    // Only VST3 and AudioUnit carry a notice; standalone, LV2, AUv3 and undefined all give empty
    // text.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, "VST is a registered trademark of Steinberg Media Technologies GmbH" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "Audio Unit is a registered trademark of Apple Inc." },
        { juce::AudioProcessor::wrapperType_Standalone, "" },
        { juce::AudioProcessor::wrapperType_LV2, "" },
        { juce::AudioProcessor::wrapperType_AudioUnitv3, "" },
        { juce::AudioProcessor::wrapperType_Undefined, "" },
    };

    for (const auto& c : cases)
    {
        auto content = makeContent (c.wrapper);
        auto& field = child<juce::TextEditor> (*content, trademark);
        EXPECT_EQ (field.getText(), juce::String (c.text)) << "wrapper " << c.wrapper;
        // An empty notice still takes its row.
        EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (53, 241, 208, 47)) << "wrapper " << c.wrapper;
    }
}

TEST_F (InfoDialogContentFixture, TextFieldsReadAsPlainText)
{
    auto content = makeContent (juce::AudioProcessor::wrapperType_VST3);

    // A zero border puts each field's text exactly at the bounds checked in the layout test.
    for (auto index : { title, contact, trademark })
    {
        auto& field = child<juce::TextEditor> (*content, index);
        EXPECT_TRUE (field.isReadOnly()) << index;
        EXPECT_TRUE (field.isMultiLine()) << index;
        EXPECT_FALSE (field.isCaretVisible()) << index;
        EXPECT_EQ (field.getJustificationType(), juce::Justification (juce::Justification::topLeft)) << index;
        EXPECT_FLOAT_EQ (field.getLineSpacing(), 1.2f) << index;
        EXPECT_EQ (field.getBorder(), juce::BorderSize<int> (0)) << index;
        EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), juce::Colour (0xffffffff)) << index;
    }

    // Contact and trademark use 12, smaller than either title size.
    EXPECT_FLOAT_EQ (child<juce::TextEditor> (*content, contact).getFont().getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (child<juce::TextEditor> (*content, trademark).getFont().getHeight(), 12.0f);

    EXPECT_EQ (child<juce::TextEditor> (*content, contact).getText(),
               "support@talvo-audio.invalid\n\nAll rights reserved.\nCopyright (c) 2026 Talvo Audio");
}

// "TALVO" on the first line in the larger bold size, "V1.2.0" below it in the smaller one.
TEST_F (InfoDialogContentFixture, TitleShowsNameOverVersionInTwoSizes)
{
    auto content = makeContent();
    auto& field = child<juce::TextEditor> (*content, title);

    EXPECT_EQ (field.getText(), "TALVO\nV1.2.0");
    // getFont reports 13.2, the version line's size; the name line's larger size is checked from
    // the rendered ink below.
    EXPECT_FLOAT_EQ (field.getFont().getHeight(), 13.2f);
    EXPECT_TRUE (field.getFont().isBold());

    const auto runs = inkRuns (uitest::render (field));
    // Exactly two runs means blank rows separate the two lines, so the lines do not touch.
    ASSERT_EQ (runs.size(), 2u);

    // Capital letters and digits stand about equally tall in one size, so the ink heights
    // of the two lines compare as the sizes do: 18 against 13.2.
    const auto ratio = static_cast<float> (runs[0].getLength()) / static_cast<float> (runs[1].getLength());
    // 18 / 13.2 is about 1.36; the bounds 1.15 and 1.6 allow for antialiasing and the rounding of
    // glyph rows.
    EXPECT_GT (ratio, 1.15f);
    EXPECT_LT (ratio, 1.6f);
    // The first run ends before the second starts, so the name lies above the version.
    EXPECT_LT (runs[0].getEnd(), runs[1].getStart());
}

TEST_F (InfoDialogContentFixture, LinksAndLogoLeadToTheMakersPages)
{
    auto content = makeContent();
    auto& website = child<juce::HyperlinkButton> (*content, websiteLink);
    auto& notice = child<juce::HyperlinkButton> (*content, noticeLink);
    auto& picture = child<ExtendedImageComponent> (*content, logo);

    // The website link shows the site's host name; the placeholder domain resolves nowhere.
    EXPECT_EQ (website.getURL().toString (false), "http://" + website.getButtonText());
    EXPECT_TRUE (website.getButtonText().endsWith (".invalid"));
    EXPECT_EQ (notice.getButtonText(), "Documentation");
    // The documentation URL lies under the website's URL, so both links lead to the same site.
    EXPECT_TRUE (notice.getURL().toString (false).startsWith (website.getURL().toString (false) + "/"));

    for (auto* link : { &website, &notice })
        EXPECT_EQ (link->findColour (juce::HyperlinkButton::textColourId), juce::Colour (0xffffffff));

    // Clicking the logo opens the same site as the website link.
    std::vector<juce::URL> opened;
    // openLink is replaced so the test records the URL instead of opening it.
    picture.openLink = [&opened] (const juce::URL& url) { opened.push_back (url); };
    const auto centre = picture.getLocalBounds().getCentre().toFloat();
    // A press followed by a release at the centre counts as one click, so exactly one URL must be
    // recorded.
    picture.mouseDown (uitest::mouseEventAt (picture, centre));
    picture.mouseUp (uitest::mouseEventAt (picture, centre));
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened.front(), website.getURL());

    EXPECT_TRUE (picture.getImage().isValid());
    EXPECT_EQ (picture.getImagePlacement(), juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit));
}

TEST_F (InfoDialogContentFixture, PaintsTheWidgetBackgroundBehindSeeThroughFields)
{
    auto content = makeContent();
    const auto picture = uitest::render (*content);

    // Outside every child, and inside the trademark row, which is empty here.
    EXPECT_EQ (picture.getPixelAt (5, 300), juce::Colour (0xff000000));
    EXPECT_EQ (picture.getPixelAt (150, 270), juce::Colour (0xff000000));
}
