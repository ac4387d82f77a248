/*
 * Measures how fast a stereo impulse response dies away in each octave band. analyzeDecay takes
 * one onset from the unfiltered channels, then filters the whole response per band into energy,
 * drops what precedes the onset, integrates the rest backwards into a dB curve and fits a line to
 * two stretches of it. Left and right must have the same length, since loops sized by one channel
 * index the other.
 */
#include "tools/render/DecayAnalysis.h"

#include <algorithm>
#include <cmath>

namespace render
{

namespace
{
constexpr double pi = 3.14159265358979323846;

/** A direct-form-I biquad in double precision. */
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static Biquad lowPass (double rate, double hz, double q) { return design (rate, hz, q, false); }
    static Biquad highPass (double rate, double hz, double q) { return design (rate, hz, q, true); }

    /** Filters x in place, front to back. */
    void run (std::vector<double>& x) const
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : x)
        {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }

private:
    // Both kinds share their poles and differ only in the numerator; dividing by a0 here lets run
    // do without that coefficient. hz must lie below rate / 2, or sin (w) turns negative and the
    // filter becomes unstable.
    static Biquad design (double rate, double hz, double q, bool high)
    {
        const double w = 2 * pi * hz / rate;
        const double cosW = std::cos (w);
        const double alpha = std::sin (w) / (2 * q);
        const double a0 = 1 + alpha;
        Biquad f;
        const double edge = high ? (1 + cosW) / 2 : (1 - cosW) / 2;
        f.b0 = edge / a0;
        f.b1 = (high ? -2 * edge : 2 * edge) / a0;
        f.b2 = edge / a0;
        f.a1 = -2 * cosW / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    }
};

/** The two sections of a 4th-order Butterworth filter. */
constexpr double butterworthQ[2] = { 0.54119610014619698, 1.3065629648763766 };

/** Octave band-pass of x, forwards then backwards (zero phase). */
void bandPass (std::vector<double>& x, double rate, double centreHz)
{
    // A section's gain at its corner equals its q, so a pair gives 0.541 * 1.307 = 0.707, or -3
    // dB, and the two passes together -6 dB.
    std::vector<Biquad> sections;
    for (double q : butterworthQ)
    {
        sections.push_back (Biquad::highPass (rate, centreHz / std::sqrt (2.0), q));
        sections.push_back (Biquad::lowPass (rate, centreHz * std::sqrt (2.0), q));
    }
    for (const auto& s : sections)
        s.run (x);
    std::reverse (x.begin(), x.end());
    for (const auto& s : sections)
        s.run (x);
    std::reverse (x.begin(), x.end());
}

// Returns the curve's size when the level is never reached, which decayTime then refuses as an end
// too late.
std::size_t firstAtOrBelow (const std::vector<double>& curve, double db)
{
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (curve[i] <= db)
            return i;
    return curve.size();
}
} // namespace

const std::vector<double>& octaveBandCentres()
{
    static const std::vector<double> centres { 125, 250, 500, 1000, 2000, 4000, 8000 };
    return centres;
}

std::vector<double> bandEnergy (const std::vector<float>& left, const std::vector<float>& right, double rate,
                                double centreHz)
{
    std::vector<double> energy (left.size(), 0.0);
    for (const auto* channel : { &left, &right })
    {
        std::vector<double> x (channel->begin(), channel->end());
        bandPass (x, rate, centreHz);
        for (std::size_t i = 0; i < x.size(); ++i)
            energy[i] += x[i] * x[i];
    }
    return energy;
}

std::vector<double> decayCurveDb (const std::vector<double>& energy)
{
    std::vector<double> curve (energy.size(), -400.0);
    double sum = 0;
    // Summing from the back makes each entry the energy still to come: { 6, 3, 1 } becomes { 10,
    // 4, 1 }, or 0, -4 and -10 dB. The decrement sits in the condition so that the unsigned index
    // stops after 0.
    for (std::size_t i = energy.size(); i-- > 0;)
    {
        sum += energy[i];
        curve[i] = sum;
    }
    const double total = energy.empty() ? 0.0 : curve[0];
    if (total <= 0)
        return std::vector<double> (energy.size(), -400.0);
    for (auto& v : curve)
        v = v > 0 ? 10 * std::log10 (v / total) : -400.0;
    return curve;
}

std::optional<double> decayTime (const std::vector<double>& curveDb, double rate, double fromDb, double toDb)
{
    const std::size_t begin = firstAtOrBelow (curveDb, fromDb);
    const std::size_t end = firstAtOrBelow (curveDb, toDb);
    // The backward integral of any finite response falls to -inf at its end;
    // a fall reached only in the last tenth is that cut-off, not the decay.
    if (end >= curveDb.size() * 9 / 10 || end <= begin + 1)
        return std::nullopt;

    // Least-squares line through the curve from begin to end.
    const double n = static_cast<double> (end - begin + 1);
    double st = 0, sy = 0, stt = 0, sty = 0;
    for (std::size_t i = begin; i <= end; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        st += t;
        sy += curveDb[i];
        stt += t * t;
        sty += t * curveDb[i];
    }
    // In dB per second: -30 gives a decay time of 2 s. The divisor is above zero because at least
    // three different times went in. The negated test below also refuses a slope that is not a
    // number.
    const double slope = (n * sty - st * sy) / (n * stt - st * st);
    if (! (slope < 0))
        return std::nullopt;
    return -60.0 / slope;
}

// Energy is amplitude squared, so the factor 0.01 means a tenth of the peak amplitude. Silent or
// empty input gives 0.
std::size_t onsetFrame (const std::vector<float>& left, const std::vector<float>& right)
{
    double peak = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
        peak = std::max (peak, static_cast<double> (left[i]) * left[i] + static_cast<double> (right[i]) * right[i]);
    for (std::size_t i = 0; i < left.size(); ++i)
        if (static_cast<double> (left[i]) * left[i] + static_cast<double> (right[i]) * right[i] >= peak * 0.01)
            return i;
    return 0;
}

std::vector<BandDecay> analyzeDecay (const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    const auto onset = static_cast<std::ptrdiff_t> (onsetFrame (left, right));
    std::vector<BandDecay> result;
    for (double centre : octaveBandCentres())
    {
        BandDecay band;
        band.centreHz = centre;
        // At a rate of 22050 the limit is 9922 Hz: the 8 kHz band, with its edge at 11314 Hz,
        // stays without values, while 4 kHz is measured. Its entry is still added, so the result
        // keeps one entry per centre.
        if (centre * std::sqrt (2.0) < 0.45 * rate && ! left.empty())
        {
            auto energy = bandEnergy (left, right, rate, centre);
            // Cut only after filtering, so the filter sees the real start of the response rather
            // than an edge made by the cut.
            energy.erase (energy.begin(), energy.begin() + onset);
            const auto curve = decayCurveDb (energy);
            band.edt = decayTime (curve, rate, 0.0, -10.0);
            band.t30 = decayTime (curve, rate, -5.0, -35.0);
        }
        result.push_back (band);
    }
    return result;
}

} // namespace render
