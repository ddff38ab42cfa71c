#include "ui/panels/MainPanel.h"

#include "ui/panels/EditorLayout.h"
#include "ui/panels/EmbeddedPictures.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int framesPerStrip = 100;
constexpr bool stripFramesStackedVertically = false;

bool isOne (float scale) { return std::abs (scale - 1.0f) < 1.0e-4f; }

// Whether two screen scales are served by the same pictures.
bool samePictures (float a, float b)
{
    return isOne (a) == isOne (b) && EmbeddedPictures::setFor (a) == EmbeddedPictures::setFor (b);
}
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

    // The pictures come with the components' sizes (applyPictures).
    background = std::make_unique<ExtendedImageComponent>();
    addAndMakeVisible (*background);

    infoButton = std::make_unique<InfoButton> (styles, std::move (onInfoClicked));
    addAndMakeVisible (*infoButton);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& knob = EditorLayout::knobs[i];
        knobs[i] = std::make_unique<StripImageRotary> (appState, styles, knob.parameter.getParamID(), juce::Image(),
                                                       framesPerStrip, stripFramesStackedVertically);
        addAndMakeVisible (*knobs[i]);
    }

    analogSwitch = std::make_unique<ImageSwitch> (appState, styles, EditorLayout::analogSwitchParameter.getParamID(),
                                                  juce::Image(), juce::Image());
    addAndMakeVisible (*analogSwitch);
}

MainPanel::~MainPanel() { cancelPendingUpdate(); }

void MainPanel::paint (juce::Graphics& g)
{
    g.fillAll (styles.getColour (StylesStore::windowBackground));

    // Drawn at a scale it was not told about: the pictures for it follow, once.
    const auto painted = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! samePictures (painted, screenScale))
    {
        paintedScale = painted;
        triggerAsyncUpdate();
    }
}

void MainPanel::handleAsyncUpdate()
{
    setScreenScale (paintedScale);
    repaint();
}

void MainPanel::setScreenScale (float screenPixelsPerFacePixel)
{
    if (! std::isfinite (screenPixelsPerFacePixel) || screenPixelsPerFacePixel <= 0.0f)
        return;

    const bool change = ! samePictures (screenPixelsPerFacePixel, screenScale);
    screenScale = screenPixelsPerFacePixel;
    if (change)
        applyPictures();
}

void MainPanel::applyPictures()
{
    using EmbeddedPictures::Set;
    const auto set = EmbeddedPictures::setFor (screenScale);
    const bool pixelOnPixel = isOne (screenScale);

    // A component not yet sized gets its picture with its size.
    if (background != nullptr && ! background->getBounds().isEmpty())
        background->setImage (pixelOnPixel ? EmbeddedPictures::preparedForSize ("backgroundImage", 1, background->getWidth(),
                                                                                background->getHeight())
                                           : EmbeddedPictures::get ("backgroundImage", set),
                              juce::RectanglePlacement::stretchToFit);

    for (size_t i = 0; i < knobs.size(); ++i)
        if (knobs[i] != nullptr && ! knobs[i]->getBounds().isEmpty())
        {
            const auto* name = EditorLayout::knobs[i].resourceName;
            knobs[i]->setStripImage (pixelOnPixel ? EmbeddedPictures::preparedForSize (name, framesPerStrip, knobs[i]->getWidth(),
                                                                                       knobs[i]->getHeight())
                                                  : EmbeddedPictures::get (name, set));
        }

    if (analogSwitch != nullptr)
        analogSwitch->setImages (EmbeddedPictures::get ("analogSwitchOnImage", set),
                                 EmbeddedPictures::get ("analogSwitchOffImage", set));
    if (infoButton != nullptr)
        infoButton->usePictures (set);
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

    applyPictures();
}
