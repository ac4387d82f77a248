#pragma once

#include <cmath>

/** A fourth-order Butterworth high-pass at 6 kHz as two biquads, run over one channel: the band in
    which a click or a tick of the reverb shows above a low note's tail. */
struct HighBand
{
    struct Biquad
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        double run (double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    Biquad stages[2];

    explicit HighBand (double rate)
    {
        const double pi = 3.14159265358979323846;
        const double w = 2 * pi * 6000 / rate;
        const double qs[2] = { 0.54119610, 1.30656296 };
        for (int k = 0; k < 2; ++k)
        {
            const double alpha = std::sin (w) / (2 * qs[k]), c = std::cos (w), a0 = 1 + alpha;
            auto& s = stages[k];
            s.b0 = (1 + c) / 2 / a0;
            s.b1 = -(1 + c) / a0;
            s.b2 = (1 + c) / 2 / a0;
            s.a1 = -2 * c / a0;
            s.a2 = (1 - alpha) / a0;
        }
    }
    double run (double x) { return stages[1].run (stages[0].run (x)); }
};
