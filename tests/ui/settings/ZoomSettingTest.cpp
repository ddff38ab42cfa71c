#include "ui/settings/ZoomSetting.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ZoomSettingFixture : ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File settings;

    void SetUp() override
    {
        folder.getFile().createDirectory();
        settings = folder.getFile().getChildFile ("TALVO").getChildFile ("editor.settings");
    }

    void TearDown() override { folder.getFile().deleteRecursively(); }
};
} // namespace

// A choice is written at once and read by a new setting on the same file (another editor,
// another process); with no file yet the zoom is 100 %.
TEST_F (ZoomSettingFixture, AChoiceIsWrittenAndReadBack)
{
    EXPECT_EQ (ZoomSetting (settings).getPercent(), 100);

    ZoomSetting first (settings);
    for (const auto step : ZoomSetting::steps)
    {
        first.setPercent (step);
        EXPECT_EQ (first.getPercent(), step);
        EXPECT_EQ (ZoomSetting (settings).getPercent(), step);
        // Written whole: the file is a complete settings document at once.
        const auto xml = juce::parseXML (settings);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByAttribute ("name", "zoomPercent")->getIntAttribute ("val"), step);
    }

    // Another process's choice is seen the next time the setting is read.
    ZoomSetting (settings).setPercent (125);
    EXPECT_EQ (first.getPercent(), 125);
}

// Every listener (every open editor) hears of a choice at once.
TEST_F (ZoomSettingFixture, ListenersHearOfAChoice)
{
    struct Counter final : juce::ChangeListener
    {
        int calls = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    } a, b;

    ZoomSetting setting (settings);
    setting.addChangeListener (&a);
    setting.addChangeListener (&b);
    setting.setPercent (175);
    EXPECT_EQ (a.calls, 1);
    EXPECT_EQ (b.calls, 1);
    setting.removeChangeListener (&a);
    setting.removeChangeListener (&b);
}

// Values between the steps go to the nearest one; anything else, and a damaged file, leave the
// zoom at 100 %.
TEST_F (ZoomSettingFixture, OddValuesAndDamagedFilesGiveAStepOr100)
{
    const struct { int value, expected; } nearest[] = {
        { 100, 100 }, { 112, 100 }, { 113, 125 }, { 140, 150 }, { 188, 200 }, { 212, 200 },
        { 213, 100 }, { 87, 100 }, { 88, 100 }, { 0, 100 }, { -150, 100 }, { 100000, 100 },
    };
    for (const auto& c : nearest)
        EXPECT_EQ (ZoomSetting::nearestStep (c.value), c.expected) << c.value;

    settings.getParentDirectory().createDirectory();
    const std::vector<juce::String> damaged {
        "", "not xml at all", "<PROPERTIES><VALUE name=\"zoomPercent\" val=\"150\"", // cut short
        "<PROPERTIES><VALUE name=\"zoomPercent\" val=\"huge\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"zoomPercent\" val=\"1e9\"/></PROPERTIES>",
        "<OTHER><VALUE name=\"zoomPercent\" val=\"150\"/></OTHER>",
    };
    for (const auto& text : damaged)
    {
        ASSERT_TRUE (settings.replaceWithText (text));
        EXPECT_EQ (ZoomSetting (settings).getPercent(), 100) << text;
    }

    ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES><VALUE name=\"zoomPercent\" val=\"160\"/></PROPERTIES>"));
    EXPECT_EQ (ZoomSetting (settings).getPercent(), 150);
}

// Where the file cannot be written (its folder is a file), the choice holds in this process and
// nothing fails; a new setting there starts at 100 %.
TEST_F (ZoomSettingFixture, AnUnwritableFileKeepsTheChoiceInThisProcess)
{
    const auto blocker = folder.getFile().getChildFile ("TALVO");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    ZoomSetting setting (settings);
    setting.setPercent (150);
    EXPECT_FALSE (settings.existsAsFile());
    EXPECT_EQ (setting.getPercent(), 150);
    EXPECT_EQ (ZoomSetting (settings).getPercent(), 100);
}
