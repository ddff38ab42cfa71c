#include "plugin/StateSerializer.h"

#include "plugin/AppState.h"

void StateSerializer::save (AppState& appState, juce::MemoryBlock& destData)
{
    auto internalState = std::make_unique<juce::XmlElement> ("InternalState");

    const auto tree = appState.parameters.copyState();
    auto paramsXml = tree.createXml();

    juce::XmlElement root ("State");
    if (paramsXml != nullptr)
        root.addChildElement (paramsXml.release());
    root.addChildElement (internalState.release());

    juce::AudioProcessor::copyXmlToBinary (root, destData);
}

void StateSerializer::restore (AppState& appState, const void* data, int sizeInBytes)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
    {
        juce::Logger::outputDebugString ("Failed to decode XML from state data");
        return;
    }

    const auto typeName = appState.parameters.state.getType().toString();
    const juce::XmlElement* paramsXml = nullptr;
    for (auto* child : xml->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (typeName))
        {
            paramsXml = child;
            break;
        }
    }

    if (paramsXml == nullptr)
    {
        juce::Logger::outputDebugString ("Failed to find app params XML element: " + typeName);
        return;
    }

    auto newState = juce::ValueTree::fromXml (*paramsXml);

    // A parameter that the stored tree does not mention keeps its present value: give it a
    // child holding that value, so the tree's own binding does not fall back to the default.
    for (auto* parameter : appState.parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || newState.getChildWithProperty ("id", ranged->getParameterID()).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", ranged->getParameterID(), nullptr);
        child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        newState.appendChild (child, nullptr);
    }

    appState.parameters.replaceState (newState);
}
