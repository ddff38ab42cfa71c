#pragma once

// Helpers shared by the editor tests: a minimal processor for the parameter tree, a message
// pump, synthetic mouse events and component rendering.

#include "support/HostProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace uitest
{
// The smallest processor the parameter tree can attach to.
using TestProcessor = HostProcessor;

// Runs the message loop in short slices until the condition holds or the time is up.
// Returns whether the condition held.
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

// Delivers whatever is already waiting in the message queue.
inline void pumpPendingMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// A mouse event on `component` at `position` (in the component's own coordinates).
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                      int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                             numberOfClicks, false);
}

// Mouse events handed to a window as the window system hands them over: the toolkit then
// finds the component under the pointer, counts clicks and moves the keyboard focus as it does
// for a real mouse. Positions are in the window's coordinates; times in milliseconds, which
// decide what counts as a double-click. Keyboard modifiers are those held down while the
// pointer moves.
struct WindowMouse
{
    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();

    void send (juce::Point<float> position, juce::ModifierKeys buttons, juce::ModifierKeys keys, int millisecondsLater)
    {
        time += millisecondsLater;
        const auto previousKeys = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons().withFlags (buttons.getRawFlags());
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time);
        juce::ModifierKeys::currentModifiers = previousKeys;
    }

    void click (juce::Point<float> position, juce::ModifierKeys keys = {}, int millisecondsLater = 1000,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send (position, {}, keys, millisecondsLater);
        send (position, buttons, keys, 20);
        send (position, {}, keys, 40);
    }

    void rightClick (juce::Point<float> position)
    {
        click (position, {}, 1000, juce::ModifierKeys::rightButtonModifier);
    }
};

// What the component and its children draw, on a transparent image of the component's size.
inline juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Equal within a few levels per channel: scaled images come out with edge pixels that are not
// quite fully covered.
inline bool nearlyEqual (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// An opaque image filled with one colour.
inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (colour);
    return image;
}

// How many pixels of an area differ between two pictures that both cover it.
inline int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace uitest
