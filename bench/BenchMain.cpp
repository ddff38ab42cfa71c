#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
#if TALVO_REFERENCE_BUILD
    // The reference build's filters run the plain loop's arithmetic, as in its render.
    setenv ("TALVO_INSTRUCTION_SET", "baseline", 1);
#endif
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
