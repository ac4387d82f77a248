#pragma once

// The lo-cut and hi-cut at the end of the network, per channel: a first-order and a
// second-order high-pass, then two first-order low-passes. Each cascade is cross-faded
// in and out by its own mix amount, and its frequency glides to a new setting in steps
// taken every 32 frames.

#include "engine/OutputFilters.h"
#include "engine/Sections.h"

#include <cmath>

namespace tesk::detail
{

/** Both channels' cut filters with their glide and cross-fade state, kept in double. */
template <typename T>
struct CutFilters
{
    OnePole<T> loCutHp1[2];
    Biquad<T> loCutHp2[2];
    OnePole<T> hiCutLp1[2];
    OnePole<T> hiCutLp2[2];
    double loCutLogTarget = 0, hiCutLogTarget = 0; // ln of the set frequencies
    double loCutLog = 0, hiCutLog = 0;             // ln of the frequencies designed for
    double loCutMixTarget = 0, hiCutMixTarget = 0;
    double loCutMix = 0, hiCutMix = 0;
    double mixSmoothCoef = 0.01;
    int glideTick = 0; // frames since the last glide step

    /** Designs the sections of both channels for the current log-frequencies at `rate`. */
    void design (double rate)
    {
        const CutFilterDesign d = designCutFilters (loCutLog, hiCutLog, rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            store (loCutHp1[ch], d.loCutHp1);
            store (hiCutLp1[ch], d.hiCutLp1);
            store (hiCutLp2[ch], d.hiCutLp2);
            auto& s = loCutHp2[ch];
            s.b0 = static_cast<T> (d.loCutHp2.b0);
            s.b1 = static_cast<T> (d.loCutHp2.b1);
            s.b2 = static_cast<T> (d.loCutHp2.b2);
            s.a1 = static_cast<T> (d.loCutHp2.a1);
            s.a2 = static_cast<T> (d.loCutHp2.a2);
        }
    }

    /** Zeroes the memories of both channels. */
    void clear()
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            loCutHp2[ch].clear();
            loCutHp1[ch].clear();
            hiCutLp1[ch].clear();
            hiCutLp2[ch].clear();
        }
    }

    /** Jumps the frequencies and cross-fades to their targets and designs the sections for them. */
    void snapToTargets (double rate)
    {
        loCutLog = loCutLogTarget;
        hiCutLog = hiCutLogTarget;
        loCutMix = loCutMixTarget;
        hiCutMix = hiCutMixTarget;
        design (rate);
    }

    /** Every 32nd frame: glide the log-frequencies, redesign if moved, clear idle filters. */
    void glideStep (double rate)
    {
        const int t = glideTick;
        glideTick = t + 1;
        if (t <= 30)
            return;
        glideTick = 0;
        const bool loMoved = glide (loCutLog, loCutLogTarget);
        const bool hiMoved = glide (hiCutLog, hiCutLogTarget);
        if (loMoved || hiMoved)
            design (rate);
        if (loCutMix <= 0)
            for (int ch = 0; ch < 2; ++ch)
            {
                loCutHp1[ch].clear();
                loCutHp2[ch].clear();
            }
        if (hiCutMix <= 0)
            for (int ch = 0; ch < 2; ++ch)
            {
                hiCutLp1[ch].clear();
                hiCutLp2[ch].clear();
            }
    }

    /** Lo-cut then hi-cut of one channel, each cross-faded by its mix amount. */
    T process (T b, int ch)
    {
        if (loCutMix > 0)
        {
            const T y = loCutHp2[ch].process (loCutHp1[ch].process (b));
            b = b + static_cast<T> (loCutMix) * (y - b);
        }
        if (hiCutMix > 0)
        {
            const T y = hiCutLp2[ch].process (hiCutLp1[ch].process (b));
            b = b + static_cast<T> (hiCutMix) * (y - b);
        }
        return b;
    }

    /** Moves the cross-fades toward their targets, snapping within 0.00001. */
    void crossFade()
    {
        fade (loCutMix, loCutMixTarget);
        fade (hiCutMix, hiCutMixTarget);
    }

    /** A quarter of the remaining log distance, snapping once within 0.0001; true if it moved. */
    static bool glide (double& value, double target)
    {
        if (std::abs (value - target) > 0.0001)
        {
            value += 0.25 * (target - value);
            return true;
        }
        if (value != target)
        {
            value = target;
            return true;
        }
        return false;
    }

    /** One step of a cross-fade lag. */
    void fade (double& mix, double target) const
    {
        if (mix == target)
            return;
        mix += (target - mix) * mixSmoothCoef;
        if (std::abs (mix - target) < 0.00001)
            mix = target;
    }

private:
    static void store (OnePole<T>& s, const OnePoleCoefficients& c)
    {
        s.b0 = static_cast<T> (c.b0);
        s.b1 = static_cast<T> (c.b1);
        s.a1 = static_cast<T> (c.a1);
    }
};

} // namespace tesk::detail
