/*
 * Gives tests of the talvo-render program a private temporary folder, created in SetUp and deleted
 * in TearDown, and helpers that work inside it. The helpers write and read WAV files, make test
 * audio, save processor states and run the program. Files written by writeWav or by the program
 * land in the folder, where readAudio and filesInFolder inspect them.
 */
#pragma once

#include "plugin/Processor.h"
#include "support/ReferenceMath.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

// A temporary folder, WAV files written and read in it, states made by a processor, and
// talvo-render run as a separate program (the one CMake built: TALVO_RENDER).
struct RenderFixture : ::testing::Test
{
    // Only supplies a fresh path; SetUp turns that path into a directory.
    juce::TemporaryFile folderHandle;
    juce::File folder;

    void SetUp() override
    {
        folder = folderHandle.getFile();
        folder.createDirectory();
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, int bits = 32)
    {
        const auto file = folder.getChildFile (name);
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        EXPECT_NE (writer, nullptr);
        // Once the writer exists it owns the stream and deletes it, so the unique_ptr must let go
        // of it.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    // Returns an empty buffer when the file cannot be read, and leaves `*rate` untouched then.
    static juce::AudioBuffer<float> readAudio (const juce::File& file, double* rate = nullptr)
    {
        juce::AudioFormatManager manager;
        manager.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
        juce::AudioBuffer<float> audio;
        if (reader == nullptr)
            return audio;
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        if (rate != nullptr)
            *rate = reader->sampleRate;
        return audio;
    }

    // Makes a 0.4 sine at 220 Hz, offset by `ch` radians per channel, plus a 0.1 sine at 5 kHz and
    // noise of ±0.025, so the peak stays under 0.53. The fixed seed makes it repeatable, and the
    // shared generator gives each channel different noise.
    static juce::AudioBuffer<float> music (int channels, int samples, double rate)
    {
        juce::AudioBuffer<float> b (channels, samples);
        juce::Random rng (5);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                b.setSample (ch, i, float (0.4 * std::sin (2 * ref::pi * 220.0 * i / rate + ch)
                                           + 0.1 * std::sin (2 * ref::pi * 5000.0 * i / rate) + 0.05 * (rng.nextFloat() - 0.5)));
        return b;
    }

    // Takes plain values, converts them to the 0..1 range and saves the state. The capture keeps
    // the processor's diagnostics out of the test's output.
    static juce::MemoryBlock stateWith (std::initializer_list<std::pair<const juce::ParameterID&, float>> settings)
    {
        StderrCapture quiet;
        Processor p;
        for (const auto& [id, value] : settings)
        {
            auto* parameter = p.getAppState().parameters.getParameter (id.getParamID());
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return state;
    }

    struct Run
    {
        int exitCode;
        juce::String output;
    };

    // Returns exit code -1 with empty output when the program cannot start. Otherwise it waits up
    // to 60 s for the program to finish.
    Run cli (juce::StringArray args)
    {
        args.insert (0, TALVO_RENDER);
        juce::ChildProcess child;
        if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return { -1, {} };
        auto text = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        // A Debug build of JUCE announces its version first; that line is not talvo-render's.
        if (text.startsWith ("JUCE v"))
            text = text.fromFirstOccurrenceOf ("\n", false, false);
        return { int (child.getExitCode()), text };
    }

    // The first search skips hidden entries, and the second adds the files whose names begin with
    // a dot. Together they list every entry once, sorted ignoring case.
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            names.add (f.getFileName());
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*"))
            names.add (f.getFileName());
        names.sort (true);
        return names;
    }
};
