#pragma once

// Design of the lo-cut and hi-cut at the end of the core. The set frequency is
// not used as a corner directly: CutFilterMap calibrates the corners (and the Q)
// of each cascade so that the cascade as a whole cuts where the user asked.

namespace tesk::detail
{

/** Calibration map from a set cut frequency to the corners of the sections. */
struct CutFilterMap
{
    static constexpr int size = 12;

    struct HiCutTable
    {
        static const double F[size];
        static const double R1[size];
        static const double R2[size];
    };

    struct LoCutTable
    {
        static const double F[size];
        static const double R[size];
        static const double F2[size];
        static const double Q2[size];
    };

    /** Corners of the two hi-cut low-pass sections for set frequency f (Hz). */
    static void hiCut (double f, double& f1, double& f2);

    /** Corner of the first-order lo-cut section, corner and Q of the second-order one, for set frequency f (Hz). */
    static void loCut (double f, double& f1, double& f2, double& q2);

    /** Interpolates values over knots in ln x, constant beyond both ends. */
    static double lookup (double x, const double (&knots)[size], const double (&values)[size]);
};

/** Coefficients of a first-order section (y = b0 x + b1 x1 - a1 y1). */
struct OnePoleCoefficients
{
    double b0 = 1, b1 = 0, a1 = 0;
};

/** Coefficients of a second-order section. */
struct BiquadCoefficients
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/** The four cut sections, designed in double. */
struct CutFilterDesign
{
    OnePoleCoefficients loCutHp1;
    BiquadCoefficients loCutHp2;
    OnePoleCoefficients hiCutLp1;
    OnePoleCoefficients hiCutLp2;
};

/** First-order corner as used: 2 Hz below 2 Hz, else at most 0.49 rate. */
double limitFirstOrderCorner (double fc, double rate);

/** Second-order corner as used: 5 Hz below 5 Hz, else at most 0.49 rate. */
double limitSecondOrderCorner (double fc, double rate);

/** Bilinear first-order high-pass at corner fc. */
OnePoleCoefficients designHighPass1 (double fc, double rate);

/** Bilinear first-order low-pass at corner fc. */
OnePoleCoefficients designLowPass1 (double fc, double rate);

/** Audio-EQ-cookbook second-order high-pass. */
BiquadCoefficients designHighPass2 (double fc, double q, double rate);

/** All four cut sections for the log-frequencies ln(lo cut) and ln(hi cut). */
CutFilterDesign designCutFilters (double loCutLog, double hiCutLog, double rate);

} // namespace tesk::detail
