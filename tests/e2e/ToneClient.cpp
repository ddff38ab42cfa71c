// A JACK client that plays a steady tone into another client's audio inputs and measures what
// comes back from its audio outputs, for tests that hear a plug-in running in a JACK host.
//
//   talvo_e2e_tone CLIENT
//
// Plays a 1 kHz sine at -20 dBFS on two ports connected to CLIENT's audio inputs, and reads two
// ports connected to its audio outputs. Commands on standard input, one a line:
//   level SECONDS   prints "level L R": the RMS level of each channel, in dBFS, over the next
//                   SECONDS of audio (whole periods of the server)
//   quit
// Prints "ready" once connected. Everything shared with the audio thread goes through one
// sequence counter (odd while the audio thread writes), so a reading is never half updated.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace
{
constexpr double toneHz = 1000.0;
constexpr double toneAmplitude = 0.1; // -20 dBFS

jack_client_t* client = nullptr;
jack_port_t* outPorts[2] = {};
jack_port_t* inPorts[2] = {};
double phase = 0.0, phaseStep = 0.0;

std::atomic<unsigned long> sequence { 0 };
double sumOfSquares[2] = {};
unsigned long long framesMeasured = 0;

int process (jack_nframes_t frames, void*)
{
    auto* left = static_cast<float*> (jack_port_get_buffer (outPorts[0], frames));
    auto* right = static_cast<float*> (jack_port_get_buffer (outPorts[1], frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        left[i] = right[i] = static_cast<float> (toneAmplitude * std::sin (phase));
        phase += phaseStep;
        if (phase > 2.0 * M_PI)
            phase -= 2.0 * M_PI;
    }

    sequence.fetch_add (1, std::memory_order_acq_rel);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (inPorts[ch], frames));
        double sum = 0.0;
        for (jack_nframes_t i = 0; i < frames; ++i)
            sum += static_cast<double> (in[i]) * in[i];
        sumOfSquares[ch] += sum;
    }
    framesMeasured += frames;
    sequence.fetch_add (1, std::memory_order_acq_rel);
    return 0;
}

struct Totals
{
    double sum[2];
    unsigned long long frames;
};

Totals readTotals()
{
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        Totals t { { sumOfSquares[0], sumOfSquares[1] }, framesMeasured };
        std::atomic_thread_fence (std::memory_order_acquire);
        if (sequence.load (std::memory_order_acquire) == before)
            return t;
    }
}

bool connectTo (const char* target, unsigned long flags, bool ours_are_sources)
{
    const std::string pattern = std::string ("^") + target + ":";
    const char** ports = jack_get_ports (client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags);
    if (ports == nullptr)
        return false;
    int connected = 0;
    for (int i = 0; ports[i] != nullptr && connected < 2; ++i, ++connected)
    {
        const auto* ours = jack_port_name (ours_are_sources ? outPorts[connected] : inPorts[connected]);
        const int result = ours_are_sources ? jack_connect (client, ours, ports[i]) : jack_connect (client, ports[i], ours);
        if (result != 0 && result != EEXIST)
            connected = -100;
    }
    jack_free (ports);
    return connected == 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s CLIENT\n", argv[0]);
        return 2;
    }

    jack_status_t status {};
    client = jack_client_open ("talvo-e2e-tone", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 1;
    }
    phaseStep = 2.0 * M_PI * toneHz / jack_get_sample_rate (client);
    for (int ch = 0; ch < 2; ++ch)
    {
        outPorts[ch] = jack_port_register (client, ("out_" + std::to_string (ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsOutput, 0);
        inPorts[ch] = jack_port_register (client, ("in_" + std::to_string (ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsInput, 0);
    }
    jack_set_process_callback (client, process, nullptr);
    if (jack_activate (client) != 0)
        return 1;

    if (! connectTo (argv[1], JackPortIsInput, true) || ! connectTo (argv[1], JackPortIsOutput, false))
    {
        std::fprintf (stderr, "could not connect to two audio inputs and two outputs of %s\n", argv[1]);
        return 1;
    }
    std::cout << "ready" << std::endl;

    for (std::string line; std::getline (std::cin, line);)
    {
        if (line == "quit")
            break;
        double seconds = 0.0;
        if (std::sscanf (line.c_str(), "level %lf", &seconds) != 1 || seconds <= 0.0)
        {
            std::cout << "error unknown command" << std::endl;
            continue;
        }
        const auto wanted = static_cast<unsigned long long> (seconds * jack_get_sample_rate (client));
        const auto start = readTotals();
        Totals end {};
        do
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            end = readTotals();
        } while (end.frames - start.frames < wanted);

        const auto frames = static_cast<double> (end.frames - start.frames);
        std::cout << "level";
        for (int ch = 0; ch < 2; ++ch)
        {
            const double rms = std::sqrt ((end.sum[ch] - start.sum[ch]) / frames);
            std::cout << " " << (rms > 0.0 ? 20.0 * std::log10 (rms) : -999.0);
        }
        std::cout << std::endl;
    }

    jack_client_close (client);
    return 0;
}
