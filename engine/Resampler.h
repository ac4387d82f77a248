#pragma once

#include "engine/ZeroedBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesk
{

/** Streaming stereo sample-rate converter between two fixed integer rates:
    a causal windowed-sinc (Kaiser) filter read from a finely sampled table.
    Equal rates make it a one-frame pass-through. The filter is designed in double
    precision; the history is kept and each window summed in Value. */
template <typename Value> struct Resampler
{
    typedef Value Pair __attribute__ ((vector_size (2 * sizeof (Value)))); // one frame, left and right

    int64_t inRate = 48000;
    int64_t outRate = 48000;
    bool passThrough = true;
    double halfWidth = 0;
    double gain = 1;
    int tableHalf = 0;
    int ringSize = 1;
    std::vector<double> kernel;
    detail::ZeroedBuffer<Value> ringL, ringR;
    int64_t written = 0;
    int64_t produced = 0;
    Value heldL = 0, heldR = 0;
    bool held = false;

    // The kernel positions of output frame P depend only on (P * inRate) mod outRate,
    // so the weights of every phase are looked up once, here, each written twice (once
    // per channel) in the order the sum uses them and padded at the oldest end with zero
    // weights to a whole number of sum steps. The rows go in the order the output frames
    // visit the phases, so that successive frames read successive rows (which the cache
    // fetches ahead): pairTaps[row * pairStride + 2 * n + c], row = P mod phaseCount, weighs
    // channel c of input frame last - phaseSpan[row] + 1 + n.
    std::vector<Value> pairTaps;
    // The history once more, left and right interleaved and written twice (at slot and at
    // slot + ringSize), so that every window is one contiguous run of frame pairs.
    detail::ZeroedBuffer<Value> pairs;
    std::vector<int> phaseSpan;
    int pairStride = 0;
    static constexpr int framesPerStep = 8; // frames each step of the sum takes, one running sum each
    int tapStride = 0; // the most input frames any output frame weighs
    int64_t phaseStep = 1;
    // (produced * inRate) / outRate, and ((produced * inRate) % outRate) / phaseStep, the phase
    // of the next output frame, kept up to date without dividing.
    int64_t lastFrame = 0;
    int64_t phase = 0;
    int64_t phaseAdvance = 0; // inRate / phaseStep
    int64_t phaseCount = 1; // outRate / phaseStep
    int64_t row = 0; // produced mod phaseCount: the next output frame's row of the tables

    /** Designs the filter for a rate pair (half width in periods of the lower rate,
        cutoff as a fraction of the lower rate, Kaiser beta) and clears the state. Allocates. */
    void prepare (long inRate, long outRate, double halfWidthPeriods = 10.0, double cutoff = 0.46,
                  double kaiserBeta = 7.5);

    /** Zeroes the history (unless nothing was pushed since it was last zeroed) and the counters;
        the filter design stays. */
    void clear();

    /** Appends one input frame. */
    void push (Value left, Value right)
    {
        if (passThrough)
        {
            heldL = left;
            heldR = right;
            held = true;
            return;
        }
        const auto slot = static_cast<std::size_t> (written & (ringSize - 1));
        ringL[slot] = left;
        ringR[slot] = right;
        // One store per copy of the pair, so that the sum's loads of it, right after, can be
        // forwarded from the store instead of waiting for it to reach the cache.
        const Pair frame = { left, right };
        Value* pair = pairs.data() + 2 * slot;
        __builtin_memcpy (pair, &frame, sizeof (frame));
        __builtin_memcpy (pair + 2 * ringSize, &frame, sizeof (frame));
        ++written;
    }

    /** True when pop would produce a frame. */
    bool ready() const
    {
        if (passThrough)
            return held;
        return lastFrame < written;
    }

    /** Writes the next output frame and returns true, or leaves both arguments alone
        and returns false when none is ready. The sum goes through vectors of registerBytes:
        16 for the baseline's registers, 32 where the code is built for AVX2 (the same result). */
    template <int registerBytes = 16> bool pop (Value& left, Value& right)
    {
        if (passThrough)
        {
            if (! held)
                return false;
            left = heldL;
            right = heldR;
            held = false;
            return true;
        }
        if (lastFrame >= written)
            return false;
        popWindow<registerBytes> (lastFrame, left, right);
        ++produced;
        if (++row == phaseCount)
            row = 0;
        phase += phaseAdvance;
        while (phase >= phaseCount)
        {
            phase -= phaseCount;
            ++lastFrame;
        }
        return true;
    }

    /** The table value at normalised filter position u, |u| < 1. */
    double kernelAt (double u) const
    {
        const double q = (u + 1.0) * tableHalf;
        const int n = static_cast<int> (q);
        return kernel[static_cast<std::size_t> (n)]
               + (q - n) * (kernel[static_cast<std::size_t> (n) + 1] - kernel[static_cast<std::size_t> (n)]);
    }

    /** Weight of input frame i for output frame p, straight from the table. */
    double weight (int64_t p, int64_t i) const;

private:
    /** Output frame `produced`, whose window ends at input frame last. Eight independent sums,
        each over every eighth frame, so that the vector units are kept busy; the order differs
        from a single running sum only in rounding. */
    template <int registerBytes> void popWindow (int64_t last, Value& left, Value& right)
    {
        const auto index = static_cast<std::size_t> (row);
        const int span = phaseSpan[index];
        const int64_t first = last - span + 1;

        // Near the start (and if a producer ever ran far ahead) part of the window
        // lies before the history: take the exact, clamped sum.
        if (first < 0 || first < written - ringSize)
        {
            popWindowDirect (firstFrame (produced), last, left, right);
            return;
        }

        const Value* taps = pairTaps.data() + index * static_cast<std::size_t> (pairStride);
        const Value* frames = pairs.data() + 2 * static_cast<std::size_t> (first & (ringSize - 1));
        typedef Value SumVector __attribute__ ((vector_size (registerBytes)));
        constexpr int pairsPerVector = registerBytes / static_cast<int> (2 * sizeof (Value)); // frames per vector
        static_assert (pairsPerVector == 1 || pairsPerVector == 2);
        constexpr int vectors = framesPerStep / pairsPerVector;
        SumVector acc[static_cast<std::size_t> (vectors)] = {};
        const auto add = [&] (int at, int k, const SumVector& x) {
            SumVector w;
            __builtin_memcpy (&w, taps + at, sizeof (w));
            acc[k] += x * w;
        };
        const auto addStored = [&] (int at, int k) {
            SumVector x;
            __builtin_memcpy (&x, frames + at, sizeof (x));
            add (at, k, x);
        };
        const int lastStep = 2 * span - 2 * framesPerStep;
        for (int n = 0; n < lastStep; n += 2 * framesPerStep)
            for (int k = 0; k < vectors; ++k)
                addStored (n + 2 * pairsPerVector * k, k);
        for (int k = 0; k + 1 < vectors; ++k)
            addStored (lastStep + 2 * pairsPerVector * k, k);
        const int newest = 2 * span - 2 * pairsPerVector; // where the vector holding frame last starts
        // The newest frames were each stored on their own just before: read one frame at a time, so
        // that each read is served straight from its store instead of waiting for both to reach the cache.
        if constexpr (pairsPerVector == 1)
            addStored (newest, vectors - 1);
        else
        {
            Pair older, newer;
            __builtin_memcpy (&older, frames + newest, sizeof (Pair));
            __builtin_memcpy (&newer, frames + newest + 2, sizeof (Pair));
            add (newest, vectors - 1, __builtin_shufflevector (older, newer, 0, 1, 2, 3));
        }
        // The eight sums added pairwise, neighbours first, whatever the vector held.
        Pair sums[framesPerStep];
        int count = vectors;
        for (int k = 0; k < vectors; ++k)
            if constexpr (pairsPerVector == 1)
                sums[k] = acc[k];
            else
                sums[k] =
                    __builtin_shufflevector (acc[k], acc[k], 0, 1) + __builtin_shufflevector (acc[k], acc[k], 2, 3);
        for (; count > 1; count /= 2)
            for (int k = 0; k < count / 2; ++k)
                sums[k] = sums[2 * k] + sums[2 * k + 1];
        left = static_cast<Value> (sums[0][0] * gain);
        right = static_cast<Value> (sums[0][1] * gain);
    }

    void popWindowDirect (int64_t first, int64_t last, Value& left, Value& right) const;
    int64_t firstFrame (int64_t p) const;
};

} // namespace tesk
