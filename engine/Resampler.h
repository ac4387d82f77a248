#pragma once

#include "engine/ZeroedBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tesk
{

/** Streaming stereo sample-rate converter between two fixed integer rates:
    a causal windowed-sinc (Kaiser) filter read from a finely sampled table.
    Equal rates make it a pass-through. The filter is designed in double
    precision; the history is kept and each window summed in Value.

    It runs block-wise: pushBlock() appends the input frames of a block, popReady() then
    produces every output frame they complete in one loop. push() and pop() do the same a
    frame at a time. */
template <typename Value> struct Resampler
{
    typedef Value Pair __attribute__ ((vector_size (2 * sizeof (Value)))); // one frame, left and right

    int64_t inRate = 48000;
    int64_t outRate = 48000;
    bool passThrough = true;
    double halfWidth = 0;
    double gain = 1;
    int tableHalf = 0;
    int ringSize = 1; // input frames of history kept from one block to the next (at least the longest window)
    std::vector<double> kernel;
    static constexpr int maxBlock = 1024; // input frames that may be pushed between two popReady() calls

    // The history, left and right interleaved: input frame base + k at pairs[2 k] and [2 k + 1], so that
    // every window is one contiguous run of frame pairs. The frames before the first are zero.
    detail::ZeroedBuffer<Value> pairs;
    int64_t base = 0;
    int64_t written = 0;
    int64_t produced = 0;

    // The kernel positions of output frame P depend only on (P * inRate) mod outRate,
    // so the weights of every phase are looked up once, here, each written twice (once
    // per channel) in the order the sum uses them, times the gain, and padded at the
    // oldest end with zero weights to a whole number of sum steps. The rows go in the
    // order the output frames visit the phases, so that successive frames read successive
    // rows: pairTaps[row * pairStride + 2 * n + c], row = P mod phaseCount, weighs channel c
    // of input frame last - rows[row].span + 1 + n.
    std::vector<Value> pairTaps;
    struct Row
    {
        int span; // input frames the window takes, a multiple of framesPerStep
        int advance; // how far the last input frame of the next output frame lies beyond this one's
    };
    std::vector<Row> rows;
    int pairStride = 0;
    static constexpr int framesPerStep = 8; // frames each step of the sum takes, one running sum each
    int tapStride = 0; // the most input frames any output frame weighs
    int64_t phaseCount = 1; // outRate / gcd: the output frames after which the phases repeat
    int64_t lastFrame = 0; // (produced * inRate) / outRate: the newest input frame the next output frame weighs
    int64_t row = 0; // produced mod phaseCount: the next output frame's row of the tables

    /** Designs the filter for a rate pair (half width in periods of the lower rate,
        cutoff as a fraction of the lower rate, Kaiser beta) and clears the state. Allocates. */
    void prepare (long inRate, long outRate, double halfWidthPeriods = 10.0, double cutoff = 0.46,
                  double kaiserBeta = 7.5);

    /** Zeroes the history (unless nothing was pushed since it was last zeroed) and the counters;
        the filter design stays. */
    void clear();

    /** Appends n input frames (at most maxBlock since the last popReady() keeps every window whole);
        with finiteOnly a non-finite sample enters as silence. */
    template <bool finiteOnly = false, typename In> void pushBlock (const In* left, const In* right, int n)
    {
        while (n > 0)
        {
            const int m = std::min (n, maxBlock);
            makeRoom (m);
            Value* to = pairs.data() + 2 * (written - base);
            for (int i = 0; i < m; ++i)
            {
                to[2 * i] = entering<finiteOnly> (left[i]);
                to[2 * i + 1] = entering<finiteOnly> (right[i]);
            }
            written += m;
            left += m;
            right += m;
            n -= m;
        }
    }

    /** Appends one input frame. */
    void push (Value left, Value right) { pushBlock (&left, &right, 1); }

    /** True when pop would produce a frame. */
    bool ready() const { return lastFrame < written; }

    /** Produces up to maxFrames output frames, every one the pushed input completes, handing
        each to sink (index, left, right) in order; returns how many. The sum goes through
        vectors of registerBytes: 16 for the baseline's registers, 32 where the code is built
        for AVX2 (the same result). */
    template <int registerBytes = 16, typename Sink> int popReady (int maxFrames, Sink&& sink)
    {
        int count = 0;
        if (passThrough)
        {
            if (lastFrame < base) // more than the history was pushed without a pop: those frames are gone
                lastFrame = base;
            for (; count < maxFrames && lastFrame < written; ++count, ++lastFrame)
            {
                const Value* frame = pairs.data() + 2 * (lastFrame - base);
                sink (count, frame[0], frame[1]);
            }
            produced += count;
            row = 0;
            return count;
        }
        const Value* taps = pairTaps.data() + row * pairStride;
        for (; count < maxFrames && lastFrame < written; ++count)
        {
            const Row r = rows[static_cast<std::size_t> (row)];
            const int64_t first = lastFrame - r.span + 1;
            Value left, right;
            if (__builtin_expect (first >= base, 1))
                sumWindow<registerBytes> (pairs.data() + 2 * (first - base), taps, r.span, left, right);
            else
                sumClamped (first, taps, r.span, left, right);
            sink (count, left, right);
            lastFrame += r.advance;
            taps += pairStride;
            if (++row == phaseCount)
            {
                row = 0;
                taps = pairTaps.data();
            }
        }
        produced += count;
        return count;
    }

    /** Writes the next output frame and returns true, or leaves both arguments alone
        and returns false when none is ready. */
    template <int registerBytes = 16> bool pop (Value& left, Value& right)
    {
        return popReady<registerBytes> (1,
                                        [&] (int, Value l, Value r) {
                                            left = l;
                                            right = r;
                                        })
               == 1;
    }

    /** The table value at normalised filter position u, |u| < 1. */
    double kernelAt (double u) const
    {
        const double q = (u + 1.0) * tableHalf;
        const int n = static_cast<int> (q);
        return kernel[static_cast<std::size_t> (n)]
               + (q - n) * (kernel[static_cast<std::size_t> (n) + 1] - kernel[static_cast<std::size_t> (n)]);
    }

    /** Weight of input frame i for output frame p, straight from the table (without the gain). */
    double weight (int64_t p, int64_t i) const;

private:
    template <bool finiteOnly, typename In> static Value entering (In x)
    {
        if constexpr (finiteOnly)
            return std::isfinite (x) ? static_cast<Value> (x) : Value (0);
        else
            return static_cast<Value> (x);
    }

    /** Makes room for n more frames behind the newest, keeping ringSize frames of history. */
    void makeRoom (int n)
    {
        const int64_t capacity = static_cast<int64_t> (ringSize) + maxBlock;
        if (written + n - base <= capacity)
            return;
        const int64_t keepFrom = written - ringSize;
        std::memmove (pairs.data(), pairs.data() + 2 * (keepFrom - base),
                      sizeof (Value) * 2 * static_cast<std::size_t> (ringSize));
        base = keepFrom;
    }

    /** One window of span frames from frames on, weighed by taps. Eight independent sums, each over
        every eighth frame, so that the vector units are kept busy; the order differs from a single
        running sum only in rounding. */
    template <int registerBytes>
    static void sumWindow (const Value* frames, const Value* taps, int span, Value& left, Value& right)
    {
        typedef Value SumVector __attribute__ ((vector_size (registerBytes)));
        constexpr int pairsPerVector = registerBytes / static_cast<int> (2 * sizeof (Value)); // frames per vector
        static_assert (pairsPerVector == 1 || pairsPerVector == 2 || pairsPerVector == 4);
        constexpr int vectors = framesPerStep / pairsPerVector;
        SumVector acc[static_cast<std::size_t> (vectors)] = {};
        for (int n = 0; n < 2 * span; n += 2 * framesPerStep)
            for (int k = 0; k < vectors; ++k)
            {
                SumVector x, w;
                __builtin_memcpy (&x, frames + n + 2 * pairsPerVector * k, sizeof (x));
                __builtin_memcpy (&w, taps + n + 2 * pairsPerVector * k, sizeof (w));
                acc[k] += x * w;
            }
        // The eight sums added pairwise, neighbours first, whatever the vector held.
        Pair sums[framesPerStep];
        for (int k = 0; k < vectors; ++k)
            if constexpr (pairsPerVector == 1)
                sums[k] = acc[k];
            else if constexpr (pairsPerVector == 2)
                sums[k] =
                    __builtin_shufflevector (acc[k], acc[k], 0, 1) + __builtin_shufflevector (acc[k], acc[k], 2, 3);
            else
                sums[k] =
                    (__builtin_shufflevector (acc[k], acc[k], 0, 1) + __builtin_shufflevector (acc[k], acc[k], 2, 3))
                    + (__builtin_shufflevector (acc[k], acc[k], 4, 5) + __builtin_shufflevector (acc[k], acc[k], 6, 7));
        for (int count = vectors; count > 1; count /= 2)
            for (int k = 0; k < count / 2; ++k)
                sums[k] = sums[2 * k] + sums[2 * k + 1];
        left = sums[0][0];
        right = sums[0][1];
    }

    /** The window of a frame whose oldest input frames are no longer held (only when more than maxBlock
        frames were pushed without a pop): the sum over the frames still held. */
    void sumClamped (int64_t first, const Value* taps, int span, Value& left, Value& right) const;
};

} // namespace tesk
