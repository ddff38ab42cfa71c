#pragma once

// What a host hears from the plug-in while a control is used: change gestures and parameter
// changes, in order, as the plug-in wrappers pass them on.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace uitest
{
class GestureRecorder final : public juce::AudioProcessorListener
{
public:
    explicit GestureRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~GestureRecorder() override { processor.removeListener (this); }

    // One word per event for the parameter with this index: "begin", "set" or "end", joined by
    // spaces, e.g. "begin set end".
    std::string eventsFor (int parameterIndex) const
    {
        std::string joined;
        for (const auto& e : events)
            if (e.index == parameterIndex)
                joined += (joined.empty() ? "" : " ") + e.kind;
        return joined;
    }

    // Every event, whichever parameter it concerns.
    size_t size() const noexcept { return events.size(); }
    void clear() { events.clear(); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("set", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end", index); }

private:
    struct Event
    {
        std::string kind;
        int index;
    };

    void add (const char* kind, int index) { events.push_back ({ kind, index }); }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};
} // namespace uitest
