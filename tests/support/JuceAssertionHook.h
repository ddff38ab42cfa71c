/* Included before everything else in the Debug test build (TALVO_FAIL_ON_JUCE_ASSERTION): a
   failed JUCE assertion, in our code, in JUCE's or in a plug-in that a test loads, prints where
   it failed and ends the program, so the test that hit it fails. JUCE itself only logs it.
   Plain C, as JUCE's C sources get it too. */
#ifndef TALVO_JUCE_ASSERTION_HOOK_H
#define TALVO_JUCE_ASSERTION_HOOK_H

#include <stdio.h>
#include <stdlib.h>

static inline void talvoJuceAssertionFailed (const char* file, int line)
{
    fprintf (stderr, "JUCE Assertion failure in %s:%d\n", file, line);
    fflush (stderr);
    abort();
}

#define JUCE_LOG_CURRENT_ASSERTION talvoJuceAssertionFailed (__FILE__, __LINE__);

#endif
