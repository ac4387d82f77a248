// The engine's block-wise, vectorised run against the network run frame by frame
// with the converters' windows summed straight from the kernel table in one running
// sum: the two may differ by rounding only.

#include "engine/Engine.h"
#include "support/EngineInternals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using tesk::Param;

constexpr double hostRate = 48000;
// The last block of a run is short: 36000 frames are 70 blocks of 512 and one of 160.
constexpr int irLength = 36000; // 0.75 s

/** A converter that keeps its whole input and sums each window in input order, in double precision. */
template <typename Design> struct DirectConverter
{
    // Refers to the engine's own converter and reads only its rates, window and gain, so that
    // engine must outlive this object.
    const Design& design;
    std::vector<double> left, right;
    int64_t produced = 0;

    void push (double l, double r)
    {
        left.push_back (l);
        right.push_back (r);
    }

    // Gives the next output frame, or returns false and leaves l and r alone when the input it
    // needs has not been pushed yet. Callers repeat it until it fails, as one push can release
    // several frames or none.
    bool pop (double& l, double& r)
    {
        if (design.passThrough)
        {
            if (produced >= static_cast<int64_t> (left.size()))
                return false;
            l = left[static_cast<size_t> (produced)];
            r = right[static_cast<size_t> (produced)];
            ++produced;
            return true;
        }
        // The newest input frame this output needs, rounded down. From 48000 to 44100 Hz, output
        // 10 needs input 480000 / 44100 = 10.
        const int64_t last = (produced * design.inRate) / design.outRate;
        if (last >= static_cast<int64_t> (left.size()))
            return false;
        // The window's full width in input frames, with 3 more to make up for rounding down. It
        // reaches back from the newest frame and is cut off at frame 0.
        const auto reach = static_cast<int64_t> (2.0 * design.halfWidth * static_cast<double> (design.inRate)) + 3;
        double accL = 0, accR = 0;
        for (int64_t i = std::max<int64_t> (0, last - reach); i <= last; ++i)
        {
            const double w = design.weight (produced, i);
            accL += left[static_cast<size_t> (i)] * w;
            accR += right[static_cast<size_t> (i)] * w;
        }
        l = accL * design.gain;
        r = accR * design.gain;
        ++produced;
        return true;
    }
};

/** The wet path, nothing else: impulses on both channels (left 1 at frame 0, right -0.5 at frame 101). */
void impulseInput (std::vector<float>& l, std::vector<float>& r)
{
    // Assign sets the length and clears old contents, so the vectors may come in empty or used.
    l.assign (irLength, 0.0f);
    r.assign (irLength, 0.0f);
    l[0] = 1.0f;
    // A different time, sign and size from the left impulse, so swapped channels would show.
    r[101] = -0.5f;
}

void configure (tesk::Engine& e, int type, int quality, int bits, bool wide)
{
    // The vector path and all parameters are chosen before prepare, so two engines configured
    // alike differ only in the path they run.
    e.setWideVectors (wide);
    e.setParameter (Param::type, type);
    e.setParameter (Param::quality, quality);
    e.setParameter (Param::precision, bits);
    e.prepare (hostRate, 512);
}

/** The engine's own run, in blocks of 512. */
void engineResponse (tesk::Engine& e, std::vector<float>& l, std::vector<float>& r)
{
    impulseInput (l, r);
    for (int start = 0; start < irLength; start += 512)
    {
        float* chans[2] = { l.data() + start, r.data() + start };
        e.process (chans, chans, std::min (512, irLength - start));
    }
}

/** The same mapped network one tick at a time, between the direct converters. */
template <typename T>
void referenceResponse (tesk::Engine& e, tesk::detail::Core<T>& core, std::vector<float>& l, std::vector<float>& r)
{
    // The engine passed in must be freshly prepared and is never run through process: it lends its
    // converter designs, its mapped core and its wet gain. Ticking changes the core, so it serves
    // for one response.
    impulseInput (l, r);
    DirectConverter<tesk::Resampler<T>> in { tesk::EngineInternals::inputConverter<T> (e), {}, {} };
    DirectConverter<tesk::Resampler<T>> out { tesk::EngineInternals::outputConverter<T> (e), {}, {} };
    for (int i = 0; i < irLength; ++i)
    {
        in.push (l[static_cast<size_t> (i)], r[static_cast<size_t> (i)]);
        double xL = 0, xR = 0;
        // The number of ticks per host frame follows the rates: two at 96000 Hz, and at 22050 Hz
        // one for about every 2.18 frames.
        while (in.pop (xL, xR))
        {
            T yL, yR;
            core.tick (static_cast<T> (xL), static_cast<T> (xR), yL, yR);
            out.push (static_cast<double> (yL), static_cast<double> (yR));
        }
        double wL = 0, wR = 0;
        // One output per host frame is enough. Output p needs network tick m = p * network / host,
        // rounded down, and tick m needs host frame m * host / network, which is at most p and so
        // has been pushed.
        out.pop (wL, wR);
        l[static_cast<size_t> (i)] = static_cast<float> (tesk::EngineInternals::wetGain (e) * wL);
        r[static_cast<size_t> (i)] = static_cast<float> (tesk::EngineInternals::wetGain (e) * wR);
    }
}

/** Error energy over signal energy of both channels, in dB. */
double errorToSignalDb (const std::vector<float>& l, const std::vector<float>& r, const std::vector<float>& refL,
                        const std::vector<float>& refR)
{
    double error = 0, signal = 0;
    for (size_t i = 0; i < l.size(); ++i)
    {
        const double dl = static_cast<double> (l[i]) - refL[i], dr = static_cast<double> (r[i]) - refR[i];
        error += dl * dl + dr * dr;
        signal += static_cast<double> (refL[i]) * refL[i] + static_cast<double> (refR[i]) * refR[i];
    }
    // The floor keeps the logarithm finite when both runs are identical. An error energy of 1e-10
    // of the signal gives -100 dB. The reference must not be silent, as its energy is the divisor.
    return 10.0 * std::log10 (std::max (error, 1e-300) / signal);
}
} // namespace

TEST (Fidelity, EveryRoomQualityAndPrecisionStaysWithinRoundingOfTheFrameByFrameNetwork)
{
    std::vector<bool> paths { false };
    // The wide path is tested only where the CPU supports it, which doubles the 78 cases to 156.
    if (tesk::Engine::cpuHasWideVectors())
        paths.push_back (true);
    // Index 0 collects the 32-bit results and index 1 the 64-bit ones, through bits == 64. The
    // start value lies far below both bounds.
    double worst[2] = { -400, -400 };
    for (const bool wide : paths)
        for (const int bits : { 32, 64 })
            for (int quality = 0; quality <= 2; ++quality)
                for (int type = 0; type < 13; ++type)
                {
                    // New engines for each case, so no tail from the room before gets into the
                    // comparison.
                    tesk::Engine fast, reference;
                    configure (fast, type, quality, bits, wide);
                    // The reference keeps wide vectors off even when the fast engine uses them.
                    configure (reference, type, quality, bits, false);
                    std::vector<float> l, r, refL, refR;
                    engineResponse (fast, l, r);
                    if (bits == 64)
                        referenceResponse (reference, tesk::EngineInternals::network<double> (reference), refL, refR);
                    else
                        referenceResponse (reference, tesk::EngineInternals::network<float> (reference), refL, refR);
                    const double db = errorToSignalDb (l, r, refL, refR);
                    // As amplitudes, these are errors of 1e-6 and 1e-5 of the signal.
                    const double bound = bits == 64 ? -120 : -100;
                    EXPECT_LE (db, bound) << "room " << type << " quality " << quality << " " << bits << "-bit"
                                          << (wide ? " AVX2/FMA" : " portable");
                    worst[bits == 64] = std::max (worst[bits == 64], db);
                }
    RecordProperty ("worst32dB", std::to_string (worst[0]));
    RecordProperty ("worst64dB", std::to_string (worst[1]));
}
