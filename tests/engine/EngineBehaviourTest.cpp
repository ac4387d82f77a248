/*
 * Plays impulses or silence through a complete engine and judges it by the samples that come out
 * and a few public getters. A small driver sets the parameters, prepares the engine once and feeds
 * it block by block, while two helpers reduce a result to its peak or RMS level. Engine state
 * carries over from one run to the next, so a test can excite the reverb, change a parameter and
 * then look at what is left of the tail.
 */
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using tesk::Param;

/** Stereo buffers and a block-wise driver for an engine. */
struct Rig
{
    tesk::Engine engine;
    int block = 256;

    // Quality, precision and type are set before prepare, so the engine starts with them and has
    // no change to carry out later.
    Rig (double hostRate, double quality, double precision, int type = 0)
    {
        engine.setParameter (Param::quality, quality);
        engine.setParameter (Param::precision, precision);
        engine.setParameter (Param::type, type);
        engine.prepare (hostRate, block);
    }

    /** Runs n frames; the input is a unit impulse on both channels at frame 0 when impulse is set. */
    std::vector<float> run (int n, bool impulse = false, std::vector<float>* right = nullptr)
    {
        std::vector<float> outL (static_cast<size_t> (n)), outR (static_cast<size_t> (n));
        std::vector<float> l (static_cast<size_t> (block)), r (static_cast<size_t> (block));
        for (int start = 0; start < n; start += block)
        {
            // The last block may be short: 4800 frames make 18 blocks of 256 and one of 192.
            const int len = std::min (block, n - start);
            // Processing is in place, so these buffers still hold the last output; uncleared, it
            // would be fed back in as input.
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            if (impulse && start == 0)
                l[0] = r[0] = 1.0f;
            const float* in[2] = { l.data(), r.data() };
            float* out[2] = { l.data(), r.data() };
            engine.process (in, out, len);
            std::copy_n (l.begin(), len, outL.begin() + start);
            std::copy_n (r.begin(), len, outR.begin() + start);
        }
        if (right != nullptr)
            *right = std::move (outR);
        return outL;
    }
};

// The default end is the largest size_t, which the loop cuts to the vector's size. An empty range
// gives 0. A NaN is passed over, because std::max keeps p when the comparison fails, so finiteness
// needs its own check.
double peak (const std::vector<float>& x, size_t from = 0, size_t to = ~size_t (0))
{
    double p = 0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, static_cast<double> (std::abs (x[i])));
    return p;
}

// The range is not clamped here: to must be above from and at most x.size(), as an empty range
// would divide by zero.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += static_cast<double> (x[i]) * x[i];
    return std::sqrt (s / static_cast<double> (to - from));
}
} // namespace

TEST (EngineBehaviour, SilenceInGivesExactSilenceOutInBothPrecisions)
{
    for (double precision : { 32.0, 64.0 })
    {
        Rig rig (48000, 1, precision, 3);
        rig.engine.setParameter (Param::echoInt, 60);
        rig.engine.setParameter (Param::loCut, 200);
        std::vector<float> right;
        const auto left = rig.run (48000, false, &right);
        EXPECT_EQ (peak (left), 0.0) << precision;
        EXPECT_EQ (peak (right), 0.0) << precision;
    }
}

TEST (EngineBehaviour, FloatAndDoubleCoresAgreeOnTheSameImpulse)
{
    Rig f (44100, 1, 32), d (44100, 1, 64);
    std::vector<float> fr, dr;
    const auto fl = f.run (44100, true, &fr);
    const auto dl = d.run (44100, true, &dr);
    std::vector<float> diff (fl.size());
    for (size_t i = 0; i < fl.size(); ++i)
        diff[i] = fl[i] - dl[i];
    const double signal = rms (dl, 0, dl.size());
    // The bounds below scale with this level, so it must be well above zero for them to mean
    // anything.
    ASSERT_GT (signal, 1e-4);
    RecordProperty ("relativeRmsDifference", std::to_string (rms (diff, 0, diff.size()) / signal));
    EXPECT_LT (rms (diff, 0, diff.size()), 1e-3 * signal);
    EXPECT_LT (peak (diff), 1e-3 * peak (dl));
}

TEST (EngineBehaviour, EveryRoomAndQualityGivesAFiniteResponseThatDecaysToSilence)
{
    const double hostRates[] = { 22050, 44100, 48000, 96000, 192000 };
    for (int type = 0; type < 13; ++type)
        for (int quality = 0; quality <= 2; ++quality)
        {
            // The host rate rotates with room and quality, so 39 runs pair each quality with all
            // five rates: type 3 at quality 2 gives index 5 % 5 = 0, which is 22050 Hz.
            const double host = hostRates[(type + quality) % 5];
            Rig rig (host, quality, (type % 2) ? 64 : 32, type);
            rig.engine.setParameter (Param::decay, 0.4);
            rig.engine.setParameter (Param::echoInt, type == 7 ? 50 : 0);
            const int n = static_cast<int> (host * 2.5);
            std::vector<float> right;
            const auto left = rig.run (n, true, &right);
            SCOPED_TRACE (testing::Message() << "type " << type << " quality " << quality << " host " << host);
            bool finite = true;
            for (size_t i = 0; i < left.size(); ++i)
                finite = finite && std::isfinite (left[i]) && std::isfinite (right[i]);
            ASSERT_TRUE (finite);
            const double loud = std::max (peak (left), peak (right));
            EXPECT_GT (loud, 2e-3); // an impulse at 192 kHz reaches the Eco core at about 1/9 of its height
            EXPECT_LT (loud, 4.0);
            // The response lasts 2.5 s, so the last tenth starts at 2.25 s; by then it must be 100
            // dB below the peak.
            const auto lastTenth = static_cast<size_t> (n - n / 10);
            EXPECT_LT (std::max (peak (left, lastTenth), peak (right, lastTenth)), 1e-5 * loud);
        }
}

TEST (EngineBehaviour, ParameterChangeKeepsTheTailWhilePrecisionChangeClearsIt)
{
    Rig rig (48000, 1, 32);
    // The first 100 ms fill the network; the next run, without an impulse, measures the tail
    // alone.
    rig.run (4800, true);
    const auto before = rig.run (256);
    ASSERT_GT (peak (before), 1e-3);

    rig.engine.setParameter (Param::decay, 3.0);
    rig.engine.setParameter (Param::size, 25);
    rig.engine.setParameter (Param::hiCut, 5000);
    rig.engine.setParameter (Param::type, 5);
    // The input is silent here, so whatever comes out is the old tail carried through the new
    // settings.
    const auto changed = rig.run (256);
    EXPECT_GT (peak (changed), 0.1 * peak (before));

    rig.engine.setParameter (Param::precision, 64); // re-allocates at once
    EXPECT_TRUE (rig.engine.runsSixtyFourBit());
    EXPECT_EQ (peak (rig.run (4800)), 0.0);
}

TEST (EngineBehaviour, QualityChangeClearsTheTail)
{
    Rig rig (48000, 1, 32);
    rig.run (4800, true);
    ASSERT_GT (peak (rig.run (256)), 1e-3);
    // Quality 1 runs the network at 44100 Hz and quality 2 at 96000 Hz, so the tail is dropped
    // with the old rate.
    rig.engine.setParameter (Param::quality, 2); // re-allocates at once
    EXPECT_EQ (rig.engine.networkRate(), 96000);
    EXPECT_EQ (peak (rig.run (4800)), 0.0);
}
