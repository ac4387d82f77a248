/*
 * Turns the logarithms of the two cut frequencies into coefficients for four filter sections.
 * designCutFilters undoes the logarithms, reads corners and Q from the calibration tables, limits
 * each corner to the sample rate and passes it to a design function. The limit has to come before
 * the design, because the tangent in the first-order designs grows without bound as the corner
 * nears half the rate. Nothing is stored between calls.
 */
#include "engine/OutputFilters.h"

#include <algorithm>
#include <cmath>

namespace tesk::detail
{

namespace
{
constexpr double pi = 3.14159265358979323846;
}

const double CutFilterMap::HiCutTable::F[size] = { 1000,  2000,  3000,  4500,  6000,  8000,
                                                   10000, 12000, 14000, 16000, 18000, 19500 };
// R1 and R2 are factors on the set frequency: 1000 Hz gives corners of 491 Hz and 1982 Hz.
const double CutFilterMap::HiCutTable::R1[size] = { 0.491,  0.5015, 0.4993, 0.4978, 0.4995, 0.5151,
                                                    0.5435, 0.5876, 0.6419, 0.7194, 0.768,  0.8595 };
const double CutFilterMap::HiCutTable::R2[size] = { 1.982, 1.8455, 1.8537, 1.8636, 1.8733, 1.781,
                                                    1.635, 1.471,  1.27,   1.13,   1.08,   1.108 };

// Knots must be positive and rising, since lookup takes their logarithms and divides by the
// differences.
const double CutFilterMap::LoCutTable::F[size] = { 30, 50, 80, 100, 150, 200, 300, 500, 1000, 2000, 5000, 10000 };
const double CutFilterMap::LoCutTable::R[size] = { 2.715, 2.486, 2.546, 2.502, 2.346, 2.312,
                                                   2.254, 2.413, 2.356, 2.27,  2.003, 1.588 };
// Unlike R, these are corners in Hz and are not multiplied by the set frequency.
const double CutFilterMap::LoCutTable::F2[size] = { 35.5, 45.4, 66.1, 76.2, 86.1, 91.1, 91, 91, 91, 91, 91, 91 };
const double CutFilterMap::LoCutTable::Q2[size] = { 1.065, 0.895, 0.928, 0.97, 0.888, 0.811,
                                                    0.8,   0.8,   0.8,   0.8,  0.8,   0.8 };

double CutFilterMap::lookup (double x, const double (&knots)[size], const double (&values)[size])
{
    // Returning here also keeps zero and negative x away from the logarithm.
    if (x <= knots[0])
        return values[0];
    if (x >= knots[size - 1])
        return values[size - 1];
    int i = 0;
    // Stopping at size - 2 keeps knots[i + 1] inside the table. An x equal to a knot ends in the
    // segment below it, where f is 1 and gives that knot's value.
    while (i < size - 2 && ! (x <= knots[i + 1]))
        ++i;
    // For x = 1414.2 between knots 1000 and 2000 f is about 0.5, so R1 gives about 0.496, midway
    // between 0.491 and 0.5015.
    const double f =
        (std::log (x) - std::log (knots[i])) / std::max (std::log (knots[i + 1]) - std::log (knots[i]), 1e-12);
    return values[i] + (values[i + 1] - values[i]) * f;
}

void CutFilterMap::hiCut (double f, double& f1, double& f2)
{
    f1 = f * lookup (f, HiCutTable::F, HiCutTable::R1);
    f2 = f * lookup (f, HiCutTable::F, HiCutTable::R2);
}

void CutFilterMap::loCut (double f, double& f1, double& f2, double& q2)
{
    // A set 100 Hz gives 250.2 Hz for the first-order section, and 76.2 Hz with Q 0.97 for the
    // second-order one.
    f1 = f * lookup (f, LoCutTable::F, LoCutTable::R);
    f2 = lookup (f, LoCutTable::F, LoCutTable::F2);
    q2 = lookup (f, LoCutTable::F, LoCutTable::Q2);
}

// At a rate of 32000 the upper limit is 15680 Hz, so a hi-cut corner of 21606 Hz is lowered to
// that.
double limitFirstOrderCorner (double fc, double rate) { return fc < 2.0 ? 2.0 : std::min (fc, 0.49 * rate); }

double limitSecondOrderCorner (double fc, double rate) { return fc < 5.0 ? 5.0 : std::min (fc, 0.49 * rate); }

OnePoleCoefficients designHighPass1 (double fc, double rate)
{
    const double K = std::tan (pi * fc / rate);
    // b0 and b1 cancel, so a constant input gives zero output once settled.
    return { 1.0 / (1.0 + K), -1.0 / (1.0 + K), (K - 1.0) / (K + 1.0) };
}

OnePoleCoefficients designLowPass1 (double fc, double rate)
{
    const double K = std::tan (pi * fc / rate);
    // The gain at 0 Hz is (b0 + b1) / (1 + a1) = 1 for any K above zero, so the section needs no
    // level correction.
    return { K / (1.0 + K), K / (1.0 + K), (K - 1.0) / (K + 1.0) };
}

BiquadCoefficients designHighPass2 (double fc, double q, double rate)
{
    const double w0 = 2.0 * pi * fc / rate;
    const double cw = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    BiquadCoefficients c;
    // Each coefficient is divided by a0, as BiquadCoefficients has no field for it. b0 + b1 + b2
    // is zero, which blocks a constant input.
    c.b0 = (1.0 + cw) / 2.0 / a0;
    c.b1 = -(1.0 + cw) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0 * cw / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}

CutFilterDesign designCutFilters (double loCutLog, double hiCutLog, double rate)
{
    double lp1 = 0, lp2 = 0;
    CutFilterMap::hiCut (std::exp (hiCutLog), lp1, lp2);
    double hp1 = 0, hp2 = 0, q = 0;
    CutFilterMap::loCut (std::exp (loCutLog), hp1, hp2, q);

    CutFilterDesign d;
    d.loCutHp1 = designHighPass1 (limitFirstOrderCorner (hp1, rate), rate);
    d.hiCutLp1 = designLowPass1 (limitFirstOrderCorner (lp1, rate), rate);
    d.hiCutLp2 = designLowPass1 (limitFirstOrderCorner (lp2, rate), rate);
    d.loCutHp2 = designHighPass2 (limitSecondOrderCorner (hp2, rate), q, rate);
    return d;
}

} // namespace tesk::detail
