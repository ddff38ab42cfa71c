// The VST3 SDK's sources that the preset files need (the preset-file code, memory streams, class
// IDs), compiled the way JUCE compiles them for its own VST3 code. The SDK's code keeps its own
// warnings, so this file is built without our warning flags (CMakeLists.txt).

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
