#pragma once

// The lo-cut and hi-cut at the end of the network, per channel: a first-order and a
// second-order high-pass, then two first-order low-passes. Each cascade is cross-faded
// in and out by its own mix amount, and its frequency glides to a new setting in steps
// taken every 32 frames.

#include "engine/OutputFilters.h"
#include "engine/Sections.h"

#include <algorithm>
#include <cmath>

namespace tesk::detail
{

/** Both channels' cut filters with their glide and cross-fade state, kept in double. */
template <typename T> struct CutFilters
{
    OnePole<T> loCutHp1[2];
    Biquad<T> loCutHp2[2];
    OnePole<T> hiCutLp1[2];
    OnePole<T> hiCutLp2[2];
    double loCutLogTarget = 0, hiCutLogTarget = 0; // ln of the set frequencies
    double loCutLog = 0, hiCutLog = 0; // ln of the frequencies designed for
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

    /** Both channels over m frames in place, as m frames of glideStep(), process() of each channel
        and crossFade() would: split where a glide step falls, and within each stretch the
        cross-fade amounts worked out first (they do not depend on the signal), then the cascades
        over all its frames, both channels side by side. */
    void processBlock (T* left, T* right, int m, double rate)
    {
        for (int t = 0; t < m;)
        {
            glideStep (rate);
            const int quiet = std::min (m - t - 1, 31 - glideTick); // frames before the next glide step
            glideTick += quiet;
            const int run = 1 + quiet;
            double loMix[32], hiMix[32];
            for (int u = 0; u < run; ++u)
            {
                loMix[u] = loCutMix;
                hiMix[u] = hiCutMix;
                crossFade();
            }
            processPairs (left + t, right + t, loMix, hiMix, run);
            t += run;
        }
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
    /** Both channels' lo-cut and hi-cut over n frames in place, side by side, with each frame's
        cross-fade amounts. */
    void processPairs (T* left, T* right, const double* loMix, const double* hiMix, int n)
    {
        PairOnePole<T> hp1, lp1, lp2;
        PairSection<T> hp2;
        hp1.load (loCutHp1[0], loCutHp1[1]);
        hp2.load (loCutHp2[0], loCutHp2[1]);
        lp1.load (hiCutLp1[0], hiCutLp1[1]);
        lp2.load (hiCutLp2[0], hiCutLp2[1]);
        for (int u = 0; u < n; ++u)
        {
            Pair<T> x = { left[u], right[u] };
            if (loMix[u] > 0)
            {
                const Pair<T> y = hp2.process (hp1.process (x));
                x = x + static_cast<T> (loMix[u]) * (y - x);
            }
            if (hiMix[u] > 0)
            {
                const Pair<T> y = lp2.process (lp1.process (x));
                x = x + static_cast<T> (hiMix[u]) * (y - x);
            }
            left[u] = x[0];
            right[u] = x[1];
        }
        hp1.store (loCutHp1[0], loCutHp1[1]);
        hp2.store (loCutHp2[0], loCutHp2[1]);
        lp1.store (hiCutLp1[0], hiCutLp1[1]);
        lp2.store (hiCutLp2[0], hiCutLp2[1]);
    }

    static void store (OnePole<T>& s, const OnePoleCoefficients& c)
    {
        s.b0 = static_cast<T> (c.b0);
        s.b1 = static_cast<T> (c.b1);
        s.a1 = static_cast<T> (c.a1);
    }
};

} // namespace tesk::detail
