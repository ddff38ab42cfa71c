#include "ui/panels/MainPanel.h"

#include "BinaryData.h"
#include "ui/panels/EditorLayout.h"
#include "ui/panels/EmbeddedPictures.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int framesPerStrip = 100;
constexpr bool stripFramesStackedVertically = false;

juce::Image embeddedImage (const char* data, int size) { return EmbeddedPictures::get (data, size); }
} // namespace

MainPanel::MainPanel (const StylesStore& stylesToUse, AppState& appStateToUse, std::function<void()> onInfoClicked)
    : StyledComponent (stylesToUse),
      appState (appStateToUse),
      scale (styles.getNumber (StylesStore::uiScale))
{
    // A click on the face (the background, a meter) would otherwise hand the keyboard to the
    // first child that wants it and take it from the host's window: the host keeps its keys.
    setMouseClickGrabsKeyboardFocus (false);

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

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& knob = EditorLayout::knobs[i];
        int stripSize = 0;
        const auto* strip = BinaryData::getNamedResource (knob.resourceName, stripSize);
        jassert (strip != nullptr);
        knobs[i] = std::make_unique<StripImageRotary> (appState, styles, knob.parameter.getParamID(),
                                                       embeddedImage (strip, stripSize), framesPerStrip,
                                                       stripFramesStackedVertically);
        addAndMakeVisible (*knobs[i]);
    }

    analogSwitch = std::make_unique<ImageSwitch> (
        appState, styles, EditorLayout::analogSwitchParameter.getParamID(),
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
    const auto place = [this] (juce::Component* child, juce::Rectangle<int> box)
    {
        const auto scaled = [this] (int value) { return StylesStore::scaled (static_cast<float> (value), scale); };
        if (child != nullptr)
            child->setBounds (scaled (box.getX()), scaled (box.getY()), scaled (box.getWidth()), scaled (box.getHeight()));
    };

    if (background != nullptr)
        background->setBounds (0, 0, getWidth(), getHeight());

    if (infoButton != nullptr)
    {
        const auto& picture = infoButton->getNormalImage();
        const float buttonScale = infoButton->getScale();
        const int w = picture.isValid() ? StylesStore::scaled (static_cast<float> (picture.getWidth()), buttonScale) : 0;
        const int h = picture.isValid() ? StylesStore::scaled (static_cast<float> (picture.getHeight()), buttonScale) : 0;
        infoButton->setBounds (StylesStore::scaled (static_cast<float> (EditorLayout::infoButton.x), scale),
                               StylesStore::scaled (static_cast<float> (EditorLayout::infoButton.y), scale), w, h);
    }

    for (size_t i = 0; i < knobs.size(); ++i)
        place (knobs[i].get(), EditorLayout::knobs[i].box);
    place (analogSwitch.get(), EditorLayout::analogSwitch);
    place (inputMeter.get(), EditorLayout::inputMeter);
    place (outputMeter.get(), EditorLayout::outputMeter);
}
