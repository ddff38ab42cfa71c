#include "ui/panels/MainPanel.h"

#include "BinaryData.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int framesPerStrip = 100;
constexpr bool stripFramesStackedVertically = false;

juce::Image embeddedImage (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }
} // namespace

MainPanel::MainPanel (const StylesStore& stylesToUse, AppState& appStateToUse, std::function<void()> onInfoClicked)
    : StyledComponent (stylesToUse),
      appState (appStateToUse),
      scale (styles.getNumber (StylesStore::uiScale))
{
    // Children are added back to front: the meters lie under the background and show through
    // its transparent windows; the controls lie above it.
    inputMeter = std::make_unique<LevelMeterViewer> (styles, *appState.inputMonitor);
    addAndMakeVisible (*inputMeter);
    outputMeter = std::make_unique<LevelMeterViewer> (styles, *appState.outputMonitor);
    addAndMakeVisible (*outputMeter);

    background = std::make_unique<ExtendedImageComponent>();
    background->setImage (embeddedImage (BinaryData::backgroundImage, BinaryData::backgroundImageSize),
                          juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (*background);

    infoButton = std::make_unique<InfoButton> (styles, std::move (onInfoClicked));
    addAndMakeVisible (*infoButton);

    const auto makeKnob = [this] (const char* parameterId, const char* strip, int stripSize)
    {
        auto knob = std::make_unique<StripImageRotary> (appState, styles, parameterId, embeddedImage (strip, stripSize),
                                                        framesPerStrip, stripFramesStackedVertically);
        addAndMakeVisible (*knob);
        return knob;
    };

    bell2kHzKnob = makeKnob ("bell2kHzGain", BinaryData::bell2kHzKnobStrip, BinaryData::bell2kHzKnobStripSize);
    hiShelfKnob = makeKnob ("hiShelfGain", BinaryData::hiShelfKnobStrip, BinaryData::hiShelfKnobStripSize);
    lowShelfKnob = makeKnob ("lowShelfGain", BinaryData::lowShelfKnobStrip, BinaryData::lowShelfKnobStripSize);
    bell500HzKnob = makeKnob ("bell500HzGain", BinaryData::bell500HzKnobStrip, BinaryData::bell500HzKnobStripSize);
    colorAmountKnob = makeKnob ("colorAmount", BinaryData::colorAmountKnobStrip,
                                BinaryData::colorAmountKnobStripSize);
    outputGainKnob = makeKnob ("outputGain", BinaryData::outputGainKnobStrip, BinaryData::outputGainKnobStripSize);
    tiltKnob = makeKnob ("tiltGain", BinaryData::tiltKnobStrip, BinaryData::tiltKnobStripSize);

    analogSwitch = std::make_unique<ImageSwitch> (
        appState, styles, "analogEnabled",
        embeddedImage (BinaryData::analogSwitchOnImage, BinaryData::analogSwitchOnImageSize),
        embeddedImage (BinaryData::analogSwitchOffImage, BinaryData::analogSwitchOffImageSize));
    addAndMakeVisible (*analogSwitch);
}

MainPanel::~MainPanel() = default;

void MainPanel::paint (juce::Graphics& g)
{
    g.fillAll (styles.getColour (StylesStore::windowBackground));
}

void MainPanel::resized()
{
    // Each design value becomes pixels on its own.
    const auto place = [this] (juce::Component* child, float x, float y, float w, float h)
    {
        if (child != nullptr)
            child->setBounds (StylesStore::scaled (x, scale), StylesStore::scaled (y, scale),
                              StylesStore::scaled (w, scale), StylesStore::scaled (h, scale));
    };

    if (background != nullptr)
        background->setBounds (0, 0, getWidth(), getHeight());

    if (infoButton != nullptr)
    {
        const auto& picture = infoButton->getNormalImage();
        const float buttonScale = infoButton->getScale();
        const int w = picture.isValid() ? StylesStore::scaled (static_cast<float> (picture.getWidth()), buttonScale) : 0;
        const int h = picture.isValid() ? StylesStore::scaled (static_cast<float> (picture.getHeight()), buttonScale) : 0;
        infoButton->setBounds (StylesStore::scaled (496.0f, scale), StylesStore::scaled (16.0f, scale), w, h);
    }

    place (bell2kHzKnob.get(), 107.0f, 337.0f, 140.0f, 140.0f);
    place (hiShelfKnob.get(), 27.0f, 136.0f, 140.0f, 140.0f);
    place (lowShelfKnob.get(), 107.0f, 747.0f, 140.0f, 140.0f);
    place (bell500HzKnob.get(), 27.0f, 556.0f, 140.0f, 140.0f);
    place (colorAmountKnob.get(), 291.0f, 264.0f, 140.0f, 140.0f);
    place (outputGainKnob.get(), 324.0f, 748.0f, 140.0f, 140.0f);
    place (tiltKnob.get(), 325.0f, 478.0f, 140.0f, 140.0f);
    place (analogSwitch.get(), 292.0f, 176.0f, 120.0f, 50.0f);
    place (inputMeter.get(), 33.0f, 300.0f, 41.0f, 222.0f);
    place (outputMeter.get(), 460.0f, 90.0f, 41.0f, 222.0f);
}
