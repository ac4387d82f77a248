#include "engine/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tesk
{

namespace
{
constexpr double pi = 3.14159265358979323846;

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

    halfWidth = halfWidthPeriods / m;
    tableHalf = 4096;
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

    ringSize =
        static_cast<int> (nextPowerOfTwo (static_cast<int64_t> (2.0 * halfWidth * static_cast<double> (inRate)) + 8));
    ringL.allocate (static_cast<std::size_t> (ringSize));
    ringR.allocate (static_cast<std::size_t> (ringSize));
    pairs.allocate (static_cast<std::size_t> (4 * ringSize));
    written = 0; // the fresh history is zero: clear() need not write it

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
    phaseSpan.clear();
    tapStride = 0;
    pairStride = 0;
    phaseStep = std::gcd (inRate, outRate);
    phaseAdvance = inRate / phaseStep;
    phaseCount = outRate / phaseStep;
    if (! passThrough)
    {
        const int64_t phases = phaseCount;
        const double reciprocal = 1.0 / static_cast<double> (inRate * outRate);
        tapStride = static_cast<int> (2.0 * halfWidth * static_cast<double> (inRate)) + 3;
        const int paddedStride = (tapStride + framesPerStep - 1) / framesPerStep * framesPerStep;
        pairStride = 2 * paddedStride;
        pairTaps.assign (static_cast<std::size_t> (phases * pairStride), Value (0));
        phaseSpan.assign (static_cast<std::size_t> (phases), 0);
        for (int64_t ph = 0; ph < phases; ++ph) // row ph: the phase output frame ph has
        {
            const int64_t r = (ph * phaseAdvance) % phaseCount * phaseStep;
            int count = 0;
            while (count < tapStride && static_cast<double> (r + count * outRate) * reciprocal < 2.0 * halfWidth)
                ++count;
            const int span = (count + framesPerStep - 1) / framesPerStep * framesPerStep;
            phaseSpan[static_cast<std::size_t> (ph)] = span;
            Value* taps = pairTaps.data() + ph * pairStride;
            for (int k = 0; k < count; ++k)
            {
                const double d = static_cast<double> (r + k * outRate) * reciprocal;
                const double u = (d - halfWidth) / halfWidth;
                const double w = std::abs (u) >= 1.0 ? 0.0 : kernelAt (u);
                const int n = span - 1 - k; // oldest first
                taps[2 * n] = taps[2 * n + 1] = static_cast<Value> (w);
            }
        }
    }

    clear();
}

template <typename Value> void Resampler<Value>::clear()
{
    if (written > 0)
    {
        ringL.fill();
        ringR.fill();
        pairs.fill();
    }
    written = 0;
    produced = 0;
    lastFrame = 0;
    phase = 0;
    row = 0;
    heldL = heldR = 0;
    held = false;
}

template <typename Value> int64_t Resampler<Value>::firstFrame (int64_t p) const
{
    auto first = static_cast<int64_t> (std::ceil (
        (static_cast<double> (p) / static_cast<double> (outRate) - 2.0 * halfWidth) * static_cast<double> (inRate)));
    first = std::max (first, written - ringSize);
    return std::max<int64_t> (first, 0);
}

template <typename Value> double Resampler<Value>::weight (int64_t p, int64_t i) const
{
    const double d = static_cast<double> (p * inRate - i * outRate) * (1.0 / static_cast<double> (inRate * outRate));
    const double u = (d - halfWidth) / halfWidth;
    return std::abs (u) >= 1.0 ? 0.0 : kernelAt (u);
}

template <typename Value>
void Resampler<Value>::popWindowDirect (int64_t first, int64_t last, Value& left, Value& right) const
{
    double accL = 0, accR = 0;
    for (int64_t i = first; i <= last; ++i)
    {
        const double k = weight (produced, i);
        const auto slot = static_cast<std::size_t> (i & (ringSize - 1));
        accL += ringL[slot] * k;
        accR += ringR[slot] * k;
    }
    left = static_cast<Value> (accL * gain);
    right = static_cast<Value> (accR * gain);
}

template struct Resampler<float>;
template struct Resampler<double>;

} // namespace tesk
