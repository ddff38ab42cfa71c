/*
 * Renders audio through a freshly restored Processor. ProcessorSession restores a saved state and
 * sets up one input and one output bus; runAligned drives fixed-size blocks and drops the first
 * latency samples of output; renderBuffer and render supply the pull and push steps for in-memory
 * buffers and for files. render checks the paths, picks the bit depth and writes into a hidden
 * temporary sibling guarded by PendingFile and a SIGINT/SIGTERM handler, renaming it over the
 * output only after every block has been read and written. Levels collect input and output peak
 * and RMS for describe.
 */
#include "OfflineRenderer.h"

#include "plugin/Processor.h"

#include <csignal>
#include <cstdio>

namespace
{
// Largest block handed to processBlock; also given to prepareToPlay, and runAligned never exceeds
// it.
constexpr int blockSize = 1024;

// The processor writes diagnostic lines to stderr; offline they are noise unless asked for.
struct ProcessorSession
{
    explicit ProcessorSession (const juce::MemoryBlock& state)
    {
        // Restored in the constructor, before any configure call, so the processor is prepared
        // with these settings already applied.
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    bool configure (int channels, double sampleRate)
    {
        // 1 channel gives mono, 2 stereo, any other count a discrete set of that many; input and
        // output use the same set.
        const auto set = channels == 1   ? juce::AudioChannelSet::mono()
                         : channels == 2 ? juce::AudioChannelSet::stereo()
                                         : juce::AudioChannelSet::discreteChannels (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        if (! processor.setBusesLayout (layout))
            return false;
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        return true;
    }

    Processor processor;
};

// Rounded up so a partial sample still counts: 2.0001 s at 48000 Hz is 96004.8, giving 96005.
int tailSamples (double seconds, double sampleRate) { return static_cast<int> (std::ceil (seconds * sampleRate)); }

// Feeds `totalIn` input samples (from `pull`) plus `latency + extra` zeros through the
// processor and hands every output sample after the first `latency` to `push`.
template <typename Pull, typename Push>
void runAligned (Processor& processor, int channels, juce::int64 totalIn, int latency, int extra, Pull&& pull,
                 Push&& push, const OfflineRenderer::Progress& progress)
{
    // Reused for every block; setSize with avoidReallocating only shrinks it for the last, shorter
    // block.
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    // Latency zeros follow the input so its last samples still come out of the delay, then extra
    // zeros for the tail. Example: 3000 input samples, latency 64, no tail gives 3064, run as
    // blocks of 1024, 1024 and 1016.
    const auto total = totalIn + latency + extra;
    auto toSkip = static_cast<juce::int64> (latency);

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        const auto n = static_cast<int> (std::min<juce::int64> (blockSize, total - position));
        block.setSize (channels, n, false, false, true);
        // Cleared each time so samples past the input's end are silence, not the previous block's
        // output.
        block.clear();
        // Input samples in this block: n while the input lasts, the remainder in the block where
        // it ends, 0 after.
        const auto fromInput = static_cast<int> (std::clamp<juce::int64> (totalIn - position, 0, n));
        if (fromInput > 0)
            pull (block, position, fromInput);

        processor.processBlock (block, midi);

        // The first latency output samples are the processor's delay and are dropped: with latency
        // 1500 and blocks of 1024, the first block pushes nothing and the second pushes from
        // offset 476.
        const auto skip = static_cast<int> (std::min<juce::int64> (toSkip, n));
        toSkip -= skip;
        if (n > skip)
            push (block, skip, n - skip);

        // Progress counts only input samples, so it reaches 1.0 once the input is consumed and
        // stays there through the latency and tail zeros; the max with 1 keeps an empty input from
        // dividing by zero.
        if (progress)
            progress (double (std::min (position + n, totalIn)) / double (std::max<juce::int64> (1, totalIn)));
    }
}

// Removes an unfinished output file if the render is interrupted.
char pendingTemporaryFile[4096] = {};

// Deletes the temporary file named in the fixed buffer, then restores the default action and
// re-raises the signal so the process ends as it would have without this handler.
extern "C" void removePendingFileAndExit (int signalNumber)
{
    if (pendingTemporaryFile[0] != '\0')
        std::remove (pendingTemporaryFile);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

struct PendingFile
{
    explicit PendingFile (const juce::File& f) : file (f)
    {
        // The path goes into the fixed buffer, truncated to 4096 bytes, before the handlers are
        // installed, so a signal right after installation already finds it.
        file.getFullPathName().copyToUTF8 (pendingTemporaryFile, sizeof (pendingTemporaryFile));
        std::signal (SIGINT, removePendingFileAndExit);
        std::signal (SIGTERM, removePendingFileAndExit);
    }

    ~PendingFile()
    {
        // Cleared first so a signal from here on touches nothing; an uncommitted file is deleted
        // by this destructor instead.
        pendingTemporaryFile[0] = '\0';
        if (! committed)
            file.deleteFile();
    }

    juce::File file;
    bool committed = false;
};

juce::Result chooseBits (juce::AudioFormat& format, RenderOptions::BitDepth requested, const juce::AudioFormatReader& reader,
                         int& bits)
{
    const auto possible = format.getPossibleBitDepths();
    if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)   // lossy: no sample format to choose
    {
        // The last depth the format lists, or 16 when it lists none; the requested depth is
        // ignored.
        bits = possible.isEmpty() ? 16 : possible.getLast();
        return juce::Result::ok();
    }

    int wanted = 0;
    switch (requested)
    {
        case RenderOptions::BitDepth::int16: wanted = 16; break;
        case RenderOptions::BitDepth::int24: wanted = 24; break;
        case RenderOptions::BitDepth::float32: wanted = 32; break;
        // A float reader maps to 32, otherwise its own depth is kept: a 24-bit WAV asks for 24.
        case RenderOptions::BitDepth::asInput: wanted = reader.usesFloatingPointData ? 32 : int (reader.bitsPerSample); break;
    }

    if (possible.contains (wanted))
    {
        bits = wanted;
        return juce::Result::ok();
    }
    // An explicit depth the format cannot store is an error; only asInput falls back.
    if (requested != RenderOptions::BitDepth::asInput)
        return juce::Result::fail (format.getFormatName() + " cannot store "
                                   + (wanted == 32 ? juce::String ("32-bit float") : juce::String (wanted) + "-bit")
                                   + " samples");

    // Example: asInput from an 8-bit file, when the format lacks 8, gives 24 if listed, else the
    // format's last depth.
    bits = possible.contains (24) ? 24 : possible.getLast();
    return juce::Result::ok();
}

// Writes float samples to an integer format with proper rounding, so that samples that came
// from an integer file of the same depth go back bit for bit (JUCE's float path truncates).
struct SampleWriter
{
    SampleWriter (juce::AudioFormatWriter& w, int channels) : writer (w), bits (w.getBitsPerSample())
    {
        storage.resize (size_t (channels));
        // One more pointer than channels, left null, ends the channel list that
        // AudioFormatWriter::write reads.
        pointers.resize (size_t (channels) + 1, nullptr);
    }

    bool write (const juce::AudioBuffer<float>& block, int start, int n)
    {
        // Float formats and 32-bit depths use JUCE's own conversion; this also keeps the shifts
        // below inside int range.
        if (writer.isFloatingPoint() || bits >= 32)
            return writer.writeFromAudioSampleBuffer (block, start, n);

        // The signed range of the depth: for 16 bits scale is 32768, so 1.0 rounds to 32768 and
        // clamps to 32767, and -1.0 stays -32768.
        const double scale = double (1 << (bits - 1));
        const double lowest = -scale, highest = scale - 1.0;
        for (size_t ch = 0; ch < storage.size(); ++ch)
        {
            storage[ch].resize (size_t (n));
            const auto* x = block.getReadPointer (int (ch), start);
            for (int i = 0; i < n; ++i)
            {
                const auto q = std::clamp (std::round (double (x[i]) * scale), lowest, highest);
                // For 16 bits the factor is 65536, so 32767 becomes 32767 × 65536 and -32768
                // becomes -2^31, both within int.
                storage[ch][size_t (i)] = int (q) * (1 << (32 - bits));   // left-justified 32-bit
            }
            pointers[ch] = storage[ch].data();
        }
        return writer.write (pointers.data(), n);
    }

    juce::AudioFormatWriter& writer;
    int bits;
    std::vector<std::vector<int>> storage;
    std::vector<const int*> pointers;
};

juce::String dbfs (double linear)
{
    // Zero or less has no logarithm and prints as -inf; otherwise 20·log10 with one decimal, so
    // 0.5 prints -6.0 dBFS.
    if (linear <= 0.0)
        return "-inf dBFS";
    return juce::String (20.0 * std::log10 (linear), 1) + " dBFS";
}
}

// count grows by num for every channel, so rms() is over all samples of all channels together;
// peak is the largest absolute sample seen.
void OfflineRenderer::Levels::add (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* x = buffer.getReadPointer (ch, start);
        for (int i = 0; i < num; ++i)
        {
            peak = std::max (peak, std::abs (x[i]));
            sumOfSquares += double (x[i]) * double (x[i]);
        }
        count += num;
    }
}

namespace
{
// The audio formats, deleted when JUCE shuts down: a plain static manager would outlive JUCE's
// leak counters, which then report its formats as leaked.
struct KnownFormats final : private juce::DeletedAtShutdown
{
    KnownFormats() { manager.registerBasicFormats(); }
    // Clears the singleton pointer so a getInstance after the shutdown deletion builds a new
    // instance rather than returning the deleted one.
    ~KnownFormats() override { clearSingletonInstance(); }

    juce::AudioFormatManager manager;

    JUCE_DECLARE_SINGLETON_INLINE (KnownFormats, false)
};
}

juce::AudioFormatManager& OfflineRenderer::formats()
{
    return KnownFormats::getInstance()->manager;
}

// Returns the latency compensated. Pushing starts at output index 0 with the first post-latency
// sample, and runAligned pushes exactly input length plus tail samples, which is the size set
// here.
int OfflineRenderer::renderBuffer (const juce::MemoryBlock& state, const juce::AudioBuffer<float>& input,
                                   double sampleRate, bool appendTail, juce::AudioBuffer<float>& output)
{
    ProcessorSession session (state);
    const auto channels = input.getNumChannels();
    session.configure (channels, sampleRate);
    auto& processor = session.processor;
    const auto latency = processor.getLatencySamples();
    const auto extra = appendTail ? tailSamples (processor.getTailLengthSeconds(), sampleRate) : 0;

    output.setSize (channels, input.getNumSamples() + extra);
    int written = 0;
    runAligned (
        processor, channels, input.getNumSamples(), latency, extra,
        [&] (juce::AudioBuffer<float>& block, juce::int64 position, int n)
        {
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, input, ch, int (position), n);
        },
        [&] (const juce::AudioBuffer<float>& block, int start, int n)
        {
            for (int ch = 0; ch < channels; ++ch)
                output.copyFrom (ch, written, block, ch, start, n);
            written += n;
        },
        {});
    return latency;
}

juce::Result OfflineRenderer::render (const juce::MemoryBlock& state, const Job& job, Summary& summary,
                                      const Progress& progress)
{
    // Reset first so any early failure still leaves the paths set and all levels at zero.
    summary = {};
    summary.input = job.input;
    summary.output = job.output;

    if (! job.input.existsAsFile())
        return juce::Result::fail ("cannot read '" + job.input.getFullPathName() + "': no such file");

    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (job.input));
    if (reader == nullptr)
        return juce::Result::fail ("cannot read '" + job.input.getFullPathName()
                                   + "': not a readable WAV, AIFF, FLAC or Ogg Vorbis file");

    // Compares resolved link targets, so a symlink to the input is refused as well as the same
    // path given twice.
    if (job.output.getLinkedTarget() == job.input.getLinkedTarget())
        return juce::Result::fail ("refusing to overwrite the input '" + job.input.getFullPathName() + "'");
    // An existing output is only checked here; it is replaced at the end, once the temporary file
    // is complete.
    if (job.output.exists() && ! job.force)
        return juce::Result::fail ("'" + job.output.getFullPathName() + "' exists (use --force to replace it)");
    if (job.output.isDirectory())
        return juce::Result::fail ("'" + job.output.getFullPathName() + "' is a folder");

    auto* format = formats().findFormatForFileExtension (job.output.getFileExtension());
    if (format == nullptr)
        return juce::Result::fail ("cannot write '" + job.output.getFullPathName()
                                   + "': use a .wav, .aif, .aiff, .flac or .ogg name");

    const auto channels = static_cast<int> (reader->numChannels);
    const auto sampleRate = reader->sampleRate;
    // Rejected before summary.seconds divides by the sample rate.
    if (channels < 1 || sampleRate <= 0.0)
        return juce::Result::fail ("cannot read '" + job.input.getFullPathName() + "': no audio in it");

    int bits = 0;
    if (auto chosen = chooseBits (*format, job.bits, *reader, bits); chosen.failed())
        return juce::Result::fail ("cannot write '" + job.output.getFullPathName() + "': " + chosen.getErrorMessage());

    if (! job.output.getParentDirectory().createDirectory())
        return juce::Result::fail ("cannot create the folder of '" + job.output.getFullPathName() + "'");

    // A hidden sibling in the output's folder, so the final move is a rename within one folder;
    // the random hex part keeps renders of the same output from sharing a temporary name.
    PendingFile temporary (job.output.getSiblingFile ("." + job.output.getFileName() + ".talvo-render-"
                                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                                      + ".tmp"));
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.file);
        if (! stream->openedOk())
            return juce::Result::fail ("cannot write '" + job.output.getFullPathName() + "': "
                                       + stream->getStatus().getErrorMessage());
        // Compressed formats take the quality option three from the end of their list, clamped at
        // 0; with ten options that is index 7.
        const auto quality = format->isCompressed() ? std::max (0, format->getQualityOptions().size() - 3) : 0;
        writer.reset (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), bits, {},
                                               quality));
        if (writer == nullptr)
            return juce::Result::fail ("cannot write '" + job.output.getFullPathName() + "' as " + format->getFormatName()
                                       + " with " + juce::String (channels) + " channels at " + juce::String (bits)
                                       + " bits");
        // The writer now owns the stream, so the unique_ptr lets go; if createWriterFor failed,
        // the return above still deletes the stream.
        stream.release();
    }

    ProcessorSession session (state);
    session.configure (channels, sampleRate);
    auto& processor = session.processor;

    summary.sampleRate = sampleRate;
    summary.channels = channels;
    summary.bitsPerSample = bits;
    summary.seconds = double (reader->lengthInSamples) / sampleRate;
    summary.latency = processor.getLatencySamples();
    // Only a flag for the summary; the render itself runs the same way at any rate.
    summary.passedThrough = sampleRate < 44100.0;

    const auto extra = job.appendTail ? tailSamples (processor.getTailLengthSeconds(), sampleRate) : 0;
    bool readOk = true, writeOk = true;
    SampleWriter sampleWriter (*writer, channels);

    runAligned (
        processor, channels, reader->lengthInSamples, summary.latency, extra,
        [&] (juce::AudioBuffer<float>& block, juce::int64 position, int n)
        {
            // Failures are remembered but the run continues; the && keeps an earlier failure from
            // being overwritten by a later success.
            readOk = reader->read (&block, 0, n, position, true, true) && readOk;
            summary.in.add (block, 0, n);
        },
        [&] (const juce::AudioBuffer<float>& block, int start, int n)
        {
            // Measured on the aligned float samples before SampleWriter rounds them.
            summary.out.add (block, start, n);
            writeOk = sampleWriter.write (block, start, n) && writeOk;
        },
        progress);

    writer.reset();   // flushes and closes the file

    // Checked only after the writer is destroyed, so the temporary file is closed before
    // PendingFile's destructor deletes it on failure.
    if (! readOk)
        return juce::Result::fail ("reading '" + job.input.getFullPathName() + "' failed part way");
    if (! writeOk)
        return juce::Result::fail ("writing '" + job.output.getFullPathName() + "' failed (disk full?)");

    // A failure here or in the move returns with committed still false, so PendingFile deletes the
    // temporary file.
    if (job.output.exists() && ! job.output.deleteFile())
        return juce::Result::fail ("cannot replace '" + job.output.getFullPathName() + "'");
    if (! temporary.file.moveFileTo (job.output))
        return juce::Result::fail ("cannot move the finished file into place at '" + job.output.getFullPathName() + "'");
    // Set only after the move, so the destructor deletes nothing at the old temporary path.
    temporary.committed = true;
    return juce::Result::ok();
}

// The second line reads, for example, "  3.00 s, 48000 Hz, 2 channels, 24-bit, latency
// compensated: 64 samples".
juce::String OfflineRenderer::describe (const Summary& s)
{
    juce::String text;
    text << s.input.getFileName() << " -> " << s.output.getFullPathName() << "\n"
         << "  " << juce::String (s.seconds, 2) << " s, " << juce::String (s.sampleRate, 0) << " Hz, " << s.channels
         << (s.channels == 1 ? " channel" : " channels") << ", " << (s.bitsPerSample == 32 ? juce::String ("32-bit float")
                                                                                            : juce::String (s.bitsPerSample) + "-bit")
         << ", latency compensated: " << s.latency << " samples\n"
         << "  input  peak " << dbfs (s.in.peak) << ", RMS " << dbfs (s.in.rms()) << "\n"
         << "  output peak " << dbfs (s.out.peak) << ", RMS " << dbfs (s.out.rms());
    return text;
}
