// A small JACK client that plays a short noise burst into another client's two inputs, records
// its two outputs, and says whether a reverb tail followed once the burst had stopped.
//   jack-reverb-probe CLIENT [SECONDS_TO_WAIT]
// Prints the levels it measured; exits 0 when CLIENT has exactly two audio inputs and two
// audio outputs and its outputs ring on after the burst, 1 otherwise.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int channels = 2;
constexpr double leadSeconds = 0.2; // silence before the burst: the floor
constexpr double burstSeconds = 0.1; // noise at -12 dBFS
constexpr double gapSeconds = 0.2; // after the burst, before the tail is measured
constexpr double tailSeconds = 1.0;
// Adds up to 2 s; the last 0.5 s is margin, so the tail window ends well inside the recording.
constexpr double recordSeconds = leadSeconds + burstSeconds + gapSeconds + tailSeconds + 0.5;
constexpr double tailFloorDb = -60.0; // the tail must be louder than this (dBFS, RMS of both channels)

// State shared by main() and the JACK callback. main() fills in ports, buffers and burst limits
// before activation; from then on the callback writes recorded, noiseState and position, while
// main() sets armed and polls position. main() reads the recording once the client is closed.
struct Probe
{
    jack_client_t* client = nullptr;
    jack_port_t* outs[channels] {};
    jack_port_t* ins[channels] {};
    std::vector<float> recorded[channels];
    std::size_t burstStart = 0, burstEnd = 0;
    std::atomic<bool> armed { false };
    std::atomic<std::size_t> position { 0 };
    std::uint32_t noiseState = 12345;

    float nextNoise()
    {
        noiseState = noiseState * 1664525u + 1013904223u;
        // The top 24 bits give 0 to 16777215, so the quotient lies in [0, 2) and the result in
        // [-0.25, 0.25). The -12 dBFS is therefore the peak; the RMS of such uniform noise is
        // about -16.8 dBFS.
        return 0.25f * (static_cast<float> (noiseState >> 8) / 8388608.0f - 1.0f);
    }

    void process (jack_nframes_t frames)
    {
        float* out[channels];
        const float* in[channels];
        for (int c = 0; c < channels; ++c)
        {
            out[c] = static_cast<float*> (jack_port_get_buffer (outs[c], frames));
            in[c] = static_cast<const float*> (jack_port_get_buffer (ins[c], frames));
        }
        auto at = position.load();
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            // Checked per frame: when the buffers are full, recording stops mid-block and the
            // output falls back to silence, so no write passes the end of recorded.
            const bool recording = armed.load (std::memory_order_relaxed) && at < recorded[0].size();
            // Positions count from arming, not from activation. One noise value is drawn per frame
            // and sent to both channels.
            const float sample = recording && at >= burstStart && at < burstEnd ? nextNoise() : 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                out[c][i] = sample;
                if (recording)
                    recorded[c][at] = in[c][i];
            }
            if (recording)
                ++at;
        }
        // Stored after the whole block is written, so a position main() sees covers samples
        // already in the buffers.
        position.store (at);
    }
};

int onProcess (jack_nframes_t frames, void* probe)
{
    static_cast<Probe*> (probe)->process (frames);
    return 0;
}

// Covers the half-open range [from, to), which must lie within the recording. An empty range
// divides by the channel count instead of zero, and the 1e-30 turns digital silence into -300 dB
// rather than minus infinity. A constant 0.001 in both channels has a mean square of 1e-6 and
// yields -60 dB.
double rmsDb (const Probe& probe, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (const auto& channel : probe.recorded)
        for (auto i = from; i < to; ++i)
            sum += static_cast<double> (channel[i]) * channel[i];
    const auto mean = sum / static_cast<double> (channels * std::max<std::size_t> (1, to - from));
    return 10.0 * std::log10 (mean + 1e-30);
}

int countPorts (jack_client_t* client, const std::string& owner, unsigned long flags)
{
    // The pattern is a regular expression. The anchor and the colon keep similar names out: "verb"
    // matches neither "reverb:in_1" nor "verb2:in_1".
    const auto pattern = "^" + owner + ":";
    const char** names = jack_get_ports (client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags);
    int count = 0;
    // JACK returns a null pointer rather than an empty list when nothing matches, which counts as
    // zero here.
    for (auto** name = names; name != nullptr && *name != nullptr; ++name)
        ++count;
    jack_free (static_cast<void*> (names));
    return count;
}

// Turns a zero-based channel into a one-based port name: kind "in_" and channel 1 give
// "owner:in_2".
std::string portOf (const std::string& owner, const char* kind, int channel)
{
    std::string name = owner;
    name += ':';
    name += kind;
    name += std::to_string (channel + 1);
    return name;
}

bool waitForPorts (jack_client_t* client, const std::string& owner, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < until)
    {
        // Channel index 1 is the second port of each direction, so this waits for in_2 and out_2;
        // main() checks the exact counts afterwards.
        if (jack_port_by_name (client, portOf (owner, "in_", 1).c_str()) != nullptr
            && jack_port_by_name (client, portOf (owner, "out_", 1).c_str()) != nullptr)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return false;
}

jack_client_t* openClient (double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    do
    {
        jack_status_t status {};
        // JackNoStartServer makes the call fail when no server runs, so the loop waits for one
        // instead of launching it. The do-while makes at least one attempt even with a wait of
        // zero.
        if (auto* client = jack_client_open ("tesk_probe", JackNoStartServer, &status))
            return client;
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    } while (std::chrono::steady_clock::now() < until);
    return nullptr;
}

bool connectAll (Probe& probe, const std::string& owner)
{
    // jack_connect takes the source first, so the probe's outputs feed the client's inputs and the
    // client's outputs feed the probe's inputs.
    for (int c = 0; c < channels; ++c)
        if (jack_connect (probe.client, jack_port_name (probe.outs[c]), portOf (owner, "in_", c).c_str()) != 0
            || jack_connect (probe.client, portOf (owner, "out_", c).c_str(), jack_port_name (probe.ins[c])) != 0)
            return false;
    return true;
}

int fail (const char* why)
{
    std::fprintf (stderr, "jack-reverb-probe: %s\n", why);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return fail ("usage: jack-reverb-probe CLIENT [SECONDS_TO_WAIT]");
    const std::string owner = argv[1];
    // Applies separately to the server and to the client's ports, so the two waits together can
    // last twice this long.
    const double wait = argc > 2 ? std::atof (argv[2]) : 30.0;

    Probe probe;
    probe.client = openClient (wait);
    if (probe.client == nullptr)
        return fail ("no JACK server answered");
    for (int c = 0; c < channels; ++c)
    {
        const auto index = std::to_string (c + 1);
        probe.outs[c] =
            jack_port_register (probe.client, ("out_" + index).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.ins[c] =
            jack_port_register (probe.client, ("in_" + index).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    const double rate = jack_get_sample_rate (probe.client);
    // Sized before activation so that the callback never has to allocate.
    for (auto& channel : probe.recorded)
        channel.assign (static_cast<std::size_t> (recordSeconds * rate), 0.0f);
    probe.burstStart = static_cast<std::size_t> (leadSeconds * rate);
    probe.burstEnd = probe.burstStart + static_cast<std::size_t> (burstSeconds * rate);
    jack_set_process_callback (probe.client, onProcess, &probe);
    // JACK wants the callback set before activation, and ports can be connected only on an active
    // client.
    if (jack_activate (probe.client) != 0)
        return fail ("could not activate the probe");

    if (! waitForPorts (probe.client, owner, wait))
        return fail ("the client's ports did not appear");
    const int inputs = countPorts (probe.client, owner, JackPortIsInput);
    const int outputs = countPorts (probe.client, owner, JackPortIsOutput);
    std::printf ("%s: %d audio inputs, %d audio outputs\n", owner.c_str(), inputs, outputs);
    if (inputs != channels || outputs != channels)
        return fail ("the client does not have two inputs and two outputs");
    if (! connectAll (probe, owner))
        return fail ("could not connect to the client's ports");

    // While armed is false the callback sends silence and position stays at 0, so this pause is
    // not part of the recording.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    probe.armed = true;
    // Recording takes about 2 s; the extra 10 s bound the wait if the server stops calling the
    // callback.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (recordSeconds + 10.0);
    while (probe.position.load() < probe.recorded[0].size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    // The callback must have stopped before the recorded samples are read below.
    jack_deactivate (probe.client);
    jack_client_close (probe.client);
    if (probe.position.load() < probe.recorded[0].size())
        return fail ("the JACK server stopped running the probe");

    // At 48000 Hz the burst covers samples 9600 to 14400 and the tail window 24000 to 72000, out
    // of 96000 recorded.
    const auto tailStart = probe.burstEnd + static_cast<std::size_t> (gapSeconds * rate);
    const auto tailEnd = tailStart + static_cast<std::size_t> (tailSeconds * rate);
    const auto floor = rmsDb (probe, 0, probe.burstStart);
    const auto burst = rmsDb (probe, probe.burstStart, probe.burstEnd);
    const auto tail = rmsDb (probe, tailStart, tailEnd);
    std::printf ("before the burst %.1f dBFS, during it %.1f dBFS, %.1f to %.1f s after it %.1f dBFS\n", floor, burst,
                 gapSeconds, gapSeconds + tailSeconds, tail);
    // The tail must pass both limits. With a floor of -80 dBFS, a tail of -55 clears -60 but is
    // only 25 dB above the floor, so it fails as background noise. The burst level is printed but
    // not judged.
    if (tail < tailFloorDb || tail < floor + 30.0)
        return fail ("no reverb tail after the burst");
    return 0;
}
