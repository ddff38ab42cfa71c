#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Captures what is written to std::cerr (where JUCE's diagnostic output goes on Linux) while
// it is alive.
class StderrCapture
{
public:
    StderrCapture() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~StderrCapture() { std::cerr.rdbuf (previous); }

    StderrCapture (const StderrCapture&) = delete;
    StderrCapture& operator= (const StderrCapture&) = delete;

    std::string text() const { return captured.str(); }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::istringstream in (captured.str());
        for (std::string line; std::getline (in, line);)
            result.push_back (line);
        return result;
    }

private:
    std::ostringstream captured;
    std::streambuf* previous;
};
