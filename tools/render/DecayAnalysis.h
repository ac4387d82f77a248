#pragma once

#include <optional>
#include <vector>

namespace render
{

/** Centre frequencies of the analysed octave bands, 125 Hz to 8 kHz. */
const std::vector<double>& octaveBandCentres();

/** Decay times of one band of an impulse response, in seconds. */
struct BandDecay
{
    double centreHz = 0;
    std::optional<double> edt; ///< early decay time: 0 to -10 dB of the decay curve, times 6
    std::optional<double> t30; ///< -5 to -35 dB of the decay curve, times 2
};

/** Energy of a stereo impulse response per sample, (l^2 + r^2), band-filtered
    by a zero-phase octave band-pass around centreHz (8th-order Butterworth
    edges at centre / sqrt 2 and centre * sqrt 2, run forwards and backwards). */
std::vector<double> bandEnergy (const std::vector<float>& left, const std::vector<float>& right, double rate,
                                double centreHz);

/** Schroeder backward integral of energy, in dB relative to its start (0 dB at index 0). */
std::vector<double> decayCurveDb (const std::vector<double>& energy);

/** -60 dB over the least-squares slope of curve between its first fall to fromDb
    and its first fall to toDb; nothing when the curve does not fall or gets to
    toDb only in its last tenth (the response was cut before it decayed). */
std::optional<double> decayTime (const std::vector<double>& curveDb, double rate, double fromDb, double toDb);

/** First frame whose energy reaches 1/100 (-20 dB) of the largest: the arrival of the response. */
std::size_t onsetFrame (const std::vector<float>& left, const std::vector<float>& right);

/** EDT and T30 of every octave band of a stereo impulse response, measured from its onset.
    Bands whose upper edge is not below 0.45 times the rate get no values. */
std::vector<BandDecay> analyzeDecay (const std::vector<float>& left, const std::vector<float>& right, double rate);

} // namespace render
