/*
 * Designs a windowed-sinc low-pass for a pair of sample rates and turns it into per-phase weight
 * rows that the header's popReady() sums against the input history. prepare() first fills a fine
 * kernel table, then measures its gain, then reads both to build the rows, and ends by resetting
 * the stream state. That order matters, since the later steps look the kernel up through
 * kernelAt().
 */
#include "engine/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tesk
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Sums the power series of the modified Bessel function: term k is the one before it times (t /
// 2k) squared, so no factorial is ever formed.
double besselI0 (double t)
{
    double sum = 0, term = 1;
    for (int k = 0; k < 40; ++k)
    {
        if (k > 0)
        {
            const double f = t / (2.0 * k);
            term *= f * f;
        }
        sum += term;
    }
    return sum;
}

int64_t nextPowerOfTwo (int64_t n)
{
    int64_t size = 1;
    while (size < n)
        size <<= 1;
    return size;
}
} // namespace

template <typename Value>
void Resampler<Value>::prepare (long in, long out, double halfWidthPeriods, double cutoff, double kaiserBeta)
{
    inRate = in;
    outRate = out;
    passThrough = (inRate == outRate);
    const double m = static_cast<double> (std::min (inRate, outRate));

    // In seconds: 10 periods at a lower rate of 44100 give about 0.227 ms. The filter spans twice
    // this and delays the signal by it.
    halfWidth = halfWidthPeriods / m;
    tableHalf = 4096;
    // Positions -1 to 1 need 2 * tableHalf + 1 entries; the spare one keeps kernelAt()'s read of
    // entry n + 1 inside the table even when u + 1 rounds up to 2.
    kernel.assign (static_cast<std::size_t> (2 * tableHalf + 2), 0.0);

    const double c = 2.0 * cutoff * m;
    const double s = c / static_cast<double> (inRate);
    const double windowNorm = besselI0 (kaiserBeta);
    for (int i = 0; i < 2 * tableHalf + 2; ++i)
    {
        const double g = (i - tableHalf) / static_cast<double> (tableHalf);
        const double x = halfWidth * g * c;
        const double sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double window =
            std::abs (g) > 1.0 ? 0.0 : besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - g * g, 0.0))) / windowNorm;
        kernel[static_cast<std::size_t> (i)] = sinc * s * window;
    }

    // The 8 covers padding a window to whole sum steps. For 48000 to 44100 the window is 21.8
    // frames, so 21 + 8 = 29 becomes 32, and the longest span is 24.
    ringSize =
        static_cast<int> (nextPowerOfTwo (static_cast<int64_t> (2.0 * halfWidth * static_cast<double> (inRate)) + 8));
    pairs.allocate (static_cast<std::size_t> (2 * (ringSize + maxBlock)));
    written = 0; // the fresh history is zero: clear() need not write it

    // Sums the weights at 64 offsets within one input period; their mean sets the gain, so a
    // constant input keeps its level on average.
    const auto h = static_cast<int64_t> (halfWidth * static_cast<double> (inRate));
    double sum = 0;
    for (int p = 0; p < 64; ++p)
        for (int64_t j = -h - 2; j <= h + 2; ++j)
        {
            const double u =
                (static_cast<double> (j) / static_cast<double> (inRate) + (p / 64.0) / static_cast<double> (inRate))
                / halfWidth;
            if (std::abs (u) < 1.0)
                sum += kernelAt (u);
        }
    gain = 64.0 / sum;

    // Per-phase weights: output frame P with r = (P * inRate) mod outRate gives
    // input frame last - k the age (r + k * outRate) / (inRate * outRate).
    pairTaps.clear();
    rows.clear();
    tapStride = 0;
    pairStride = 0;
    const int64_t phaseStep = std::gcd (inRate, outRate);
    const int64_t phaseAdvance = inRate / phaseStep;
    phaseCount = outRate / phaseStep;
    if (! passThrough)
    {
        const int64_t phases = phaseCount;
        const double reciprocal = 1.0 / static_cast<double> (inRate * outRate);
        tapStride = static_cast<int> (2.0 * halfWidth * static_cast<double> (inRate)) + 3;
        const int paddedStride = (tapStride + framesPerStep - 1) / framesPerStep * framesPerStep;
        pairStride = 2 * paddedStride;
        pairTaps.assign (static_cast<std::size_t> (phases * pairStride), Value (0));
        rows.assign (static_cast<std::size_t> (phases), Row { 0, 0 });
        for (int64_t ph = 0; ph < phases; ++ph) // row ph: the phase output frame ph has
        {
            // For 48000 to 44100 the step is 300, the advance 160 and the count 147, so row 1 has
            // r = 13 * 300 = 3900, which is 48000 mod 44100.
            const int64_t r = (ph * phaseAdvance) % phaseCount * phaseStep;
            int count = 0;
            while (count < tapStride && static_cast<double> (r + count * outRate) * reciprocal < 2.0 * halfWidth)
                ++count;
            const int span = (count + framesPerStep - 1) / framesPerStep * framesPerStep;
            // Whole input frames crossed between two outputs: in that example 1 for row 0, but 13
            // - 11 = 2 for row 11.
            const auto advance = ((ph + 1) * phaseAdvance) / phaseCount - (ph * phaseAdvance) / phaseCount;
            rows[static_cast<std::size_t> (ph)] = Row { span, static_cast<int> (advance) };
            Value* taps = pairTaps.data() + ph * pairStride;
            for (int k = 0; k < count; ++k)
            {
                const double d = static_cast<double> (r + k * outRate) * reciprocal;
                const double u = (d - halfWidth) / halfWidth;
                const double w = std::abs (u) >= 1.0 ? 0.0 : kernelAt (u);
                const int n = span - 1 - k; // oldest first
                taps[2 * n] = taps[2 * n + 1] = static_cast<Value> (w * gain);
            }
        }
    }

    clear();
}

template <typename Value> void Resampler<Value>::clear()
{
    if (written > 0)
        std::fill (pairs.begin(), pairs.begin() + 2 * ringSize, Value (0)); // the rest is written before it is read
    // Places input frame 0 just after ringSize zero frames, so the first windows reach back into
    // silence.
    base = -ringSize;
    written = 0;
    produced = 0;
    lastFrame = 0;
    row = 0;
}

template <typename Value> double Resampler<Value>::weight (int64_t p, int64_t i) const
{
    // The age of input i at output p, in seconds; an input newer than the output has a negative
    // age and weighs nothing.
    const double d = static_cast<double> (p * inRate - i * outRate) * (1.0 / static_cast<double> (inRate * outRate));
    const double u = (d - halfWidth) / halfWidth;
    return std::abs (u) >= 1.0 ? 0.0 : kernelAt (u);
}

template <typename Value>
void Resampler<Value>::sumClamped (int64_t first, const Value* taps, int span, Value& left, Value& right) const
{
    Value accL = 0, accR = 0;
    // Skips the frames older than base; if the whole window is gone, the loop does not run and the
    // output is zero.
    for (int n = static_cast<int> (base - first); n < span; ++n)
    {
        const Value* frame = pairs.data() + 2 * (first + n - base);
        accL += frame[0] * taps[2 * n];
        accR += frame[1] * taps[2 * n + 1];
    }
    left = accL;
    right = accR;
}

template struct Resampler<float>;
template struct Resampler<double>;

} // namespace tesk
