#pragma once

#include <cmath>

namespace tesk
{

/** Decides when the reverb may stop running: once its input has stayed below the audible floor
    and its wet output has too, for longer than the network can hold sound without letting any
    of it out, it falls asleep; the first input sample above the floor wakes it. Both thresholds
    are the same floor, and waking needs input above it while falling asleep needs seconds below
    it, so input that hovers near the floor cannot make it flap from block to block. */
struct SilenceGate
{
    /** -120 dBFS: input and wet output at or below it count as silence. */
    static constexpr float floor = 1.0e-6f;

    bool asleep = false;
    long long quietFrames = 0; // host frames of silent input and output in a row
    long long holdFrames = 1; // quiet frames needed before falling asleep

    /** Sets the hold for a host rate: the longest a sound can travel through the network unheard. */
    void prepare (double hostRate, double longestSilentPathSeconds)
    {
        holdFrames = static_cast<long long> (std::ceil (hostRate * longestSilentPathSeconds)) + 1;
        wake();
    }

    /** Back to running, the quiet count started afresh. */
    void wake()
    {
        asleep = false;
        quietFrames = 0;
    }

    /** Index of the first frame of either channel above the floor, or n when there is none. */
    static int firstAudible (const float* const* in, int n)
    {
        for (int i = 0; i < n; ++i)
            if (std::abs (in[0][i]) > floor || std::abs (in[1][i]) > floor)
                return i;
        return n;
    }

    /** Counts a processed run of n frames, given whether its input was silent and its wet output's peak. */
    void observe (int n, bool inputSilent, double wetPeak)
    {
        if (! inputSilent || wetPeak > floor)
        {
            quietFrames = 0;
            return;
        }
        quietFrames += n;
        asleep = quietFrames >= holdFrames;
    }
};

} // namespace tesk
