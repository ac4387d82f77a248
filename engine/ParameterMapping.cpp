#include "engine/ParameterMapping.h"

#include "engine/Core.h"
#include "engine/MappingMath.h"
#include "engine/TuningTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The translation of the 25 parameter values into every coefficient, count,
// delay and tap of the network, driven by the room's tuning record. All values
// are computed in double; the network rounds them once into its precision.
// Runs on the audio thread: fixed local arrays only, no allocation.

namespace tesk
{

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Decay knots at which the decay correction is given, seconds. */
constexpr double rtD[8] = { 0.2, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0 };

// The voicing the tuning table does not carry, by the stage that uses it.
constexpr double diffuserFactor[NetworkLimits::stages] = { 1, 0.73, 1.37, 0.59, 1.13 };
constexpr double rightDiffuserStretch = 1.09; // the right channel's input diffusers are this much longer
constexpr double inputDiffuserCoef = 0.62;
constexpr double diffuserMinSize = 2.0; // metres: smaller rooms keep this size's diffusers
constexpr double diffuserRefSize = 30.0; // metres at which the room's diffuser length applies unscaled
constexpr double outDiffuserFactor[NetworkLimits::outDiffusers] = { 1, 0.77, 0.61, 0.47, 0.37, 0.29, 0.23, 0.17 };
constexpr double rightOutDiffuserStretch = 1.07;
constexpr double outDiffuserJitter = 0.04; // relative random spread of the output diffusers' lengths
constexpr double outDiffuserMinMs = 0.3;
constexpr double xoverLoFloorHz = 10, xoverHiFloorHz = 20;
constexpr double xoverCeilingShare = 0.45; // of the rate: highest crossover, and highest room equaliser band
constexpr double xoverMinSpread = 1.01; // the high crossover stays at least this far above the low one
constexpr double groupBJitterShare = 0.5; // of the room's comb jitter, for group B
constexpr long groupBLengthBias = 3; // samples added to every group-B length
constexpr double leftLaneOffset = 0.25, rightLaneOffset = 0.75; // where each channel's combs sit in a slot
constexpr double leftGroupBOffset = 0.5, rightGroupBOffset = 0.8; // group B's loop-length positions
constexpr double lateLevelDiffusionRef = 0.9; // diffusion at which the room's late levels apply unscaled
constexpr double spreadRef = 0.1; // spread at which the spread terms vanish
constexpr double lateLevelFloorDb = -60; // rooms with a lower late level have no group B
constexpr int tiltSamplePoints = 256; // points of the tilt's weighted-level normalisation
constexpr double tiltWeightCorner = 0.295; // of the rate: corner of the normalisation's 1/f^2 weighting
constexpr double eqBaseHz = 125; // the room equaliser's lowest band, doubling upward
constexpr double eqAlphaDivisor = 2.4; // twice the bands' Q
constexpr double modDepthMs = 0.15, modDepthRangeMs = 0.6; // the modulated all-pass's sweep
constexpr double modRateHz = 0.21, modRateRangeHz = 0.5;
constexpr double echoOnThreshold = 0.0001; // echo intensity (0 to 1) above which the echo runs
constexpr double loCutOffHz = 20.5, hiCutOffHz = 19999; // at these or beyond, a cut is off
constexpr double loCutLowestHz = 20, hiCutHighestHz = 20000;
constexpr double seedRoomStride = 1000, seedOffset = 7; // each room's random sequence starts apart
constexpr int tapsPerStage = 20; // early taps of one channel per history line, in dealing order
constexpr double combMinRatio = 1.05; // the longest group-A loop is at least this times the shortest
constexpr double rightCombJitterShare = 0.5; // of the jitter per comb, the right channel's loops are longer
constexpr double decayTrimRefSize = 40; // metres at which the decay correction's size term vanishes
constexpr double eqMinSize = 10, eqMaxSize = 55; // metres: the room equaliser's sizes beyond are these
constexpr double eqLimitDb = 12; // largest boost or cut of a room-equaliser band

constexpr double RoomTune::*eqDb10[7] = { &RoomTune::eqDb10_125,  &RoomTune::eqDb10_250,  &RoomTune::eqDb10_500,
                                          &RoomTune::eqDb10_1000, &RoomTune::eqDb10_2000, &RoomTune::eqDb10_4000,
                                          &RoomTune::eqDb10_8000 };
constexpr double RoomTune::*eqDb30[7] = { &RoomTune::eqDb30_125,  &RoomTune::eqDb30_250,  &RoomTune::eqDb30_500,
                                          &RoomTune::eqDb30_1000, &RoomTune::eqDb30_2000, &RoomTune::eqDb30_4000,
                                          &RoomTune::eqDb30_8000 };
constexpr double RoomTune::*eqDb55[7] = { &RoomTune::eqDb55_125,  &RoomTune::eqDb55_250,  &RoomTune::eqDb55_500,
                                          &RoomTune::eqDb55_1000, &RoomTune::eqDb55_2000, &RoomTune::eqDb55_4000,
                                          &RoomTune::eqDb55_8000 };

/** The last slot of each kind of line at one rate: the limit of every delay read from it. */
struct LineMasks
{
    int predelay, stage, diffuser, mod, echo, tank, comb, out;

    explicit LineMasks (double rate)
        : predelay (mask (rate, detail::LineSeconds::predelay)),
          stage (mask (rate, detail::LineSeconds::stage)),
          diffuser (mask (rate, detail::LineSeconds::diffuser)),
          mod (mask (rate, detail::LineSeconds::mod)),
          echo (mask (rate, detail::LineSeconds::echo)),
          tank (mask (rate, detail::LineSeconds::tank)),
          comb (mask (rate, detail::LineSeconds::comb)),
          out (mask (rate, detail::LineSeconds::out))
    {
    }

    static int mask (double rate, double seconds) { return static_cast<int> (detail::ringSize (rate, seconds) - 1); }
};

/** Everything a mapping pass derives from the parameters before it writes the settings. */
struct Inputs
{
    const TuningTable::Globals& g;
    const RoomTune& R;
    double rate;
    LineMasks lines;
    int type;
    double decay, size, diffusion, density, attack, spread, modulation, echo, echoCurve;
    double predelayMs, width, xoverLo, xoverHi, echoSizeMs, loCut, hiCut;
    double decayLow, decayMid, decayHigh;
};

/** The three band loop gains of an element of n samples. */
void setBandGains (double (&gain)[3], double n, double rate, const Inputs& in)
{
    gain[0] = gainFor (n, rate, in.decayLow);
    gain[1] = gainFor (n, rate, in.decayMid);
    gain[2] = gainFor (n, rate, in.decayHigh);
}

/** Input gain that keeps a comb's level independent of its mid-band loop gain. */
double loopCompensation (double n, double rate, const Inputs& in)
{
    const double gMid = gainFor (n, rate, in.decayMid);
    return std::sqrt (std::max (1.0 - gMid * gMid, 1e-9));
}

/** The room's random sequence, restarted from its seed on every pass. */
RoomRandom seededRandom (const Inputs& in)
{
    const double seedBase = in.type * seedRoomStride + in.R.seed + seedOffset;
    const auto base = static_cast<std::uint64_t> (static_cast<std::int64_t> (seedBase));
    RoomRandom rng;
    rng.x = base * 0x9E3779B97F4A7C15ULL + 0x1234567ULL;
    if (rng.x == 0)
        rng.x = 1;
    return rng;
}

void mapPredelay (NetworkSettings& c, const Inputs& in)
{
    c.predelaySamples = limitTo (msToSamples (in.predelayMs, in.rate), 0, in.lines.predelay - 1);
}

void mapInputDiffusers (NetworkSettings& c, const Inputs& in)
{
    const auto& R = in.R;
    c.numDiffusers = static_cast<int> (std::clamp<long> (
        std::lround (R.diffusersLo + (R.diffusersHi - R.diffusersLo) * in.density), 0, NetworkLimits::diffusers));
    const double base = std::sqrt (std::max (in.size, diffuserMinSize) / diffuserRefSize) * R.diffuserMs;
    for (int k = 0; k < NetworkLimits::stages; ++k)
    {
        const double left = base * diffuserFactor[k] * 0.001 * in.rate;
        const double right = base * diffuserFactor[k] * rightDiffuserStretch * 0.001 * in.rate;
        c.diffuserDelay[k][0] = limitTo (std::lround (left), 1, in.lines.diffuser - 1);
        c.diffuserDelay[k][1] = limitTo (std::lround (right), 1, in.lines.diffuser - 1);
    }
    c.diffuserCoef = inputDiffuserCoef;
}

void mapEarlyTaps (NetworkSettings& c, const Inputs& in)
{
    const auto& R = in.R;
    const double erLevel =
        (1.0 - in.diffusion) * dbToGain (R.erLevelDb + sizeCurve (in.size, R.erSizeDb10, R.erSizeDb30, R.erSizeDb55));
    const double w = std::clamp (in.width / 180.0, 0.0, 1.0);
    const int m = std::clamp (R.tapCount, 0, NetworkLimits::taps);
    c.numTaps = m;
    double tmax = 1e-9;
    for (int k = 0; k < m; ++k)
        tmax = std::max (tmax, R.tapTime[k]);
    const double tiltDb = R.erTiltDb * in.spread;
    const double baseMs = R.erBaseMs + R.erBasePerMetre * in.size;
    const double scaleMs = R.erScaleMs + R.erScalePerMetre * in.size;
    int counter[2] = { 0, 0 };
    for (int k = 0; k < m; ++k)
    {
        const double t = R.tapTime[k], side = R.tapSide[k];
        const bool zeroTime = t <= 0;
        auto& tap = c.taps[k];
        tap.mono = zeroTime;
        const double ms = zeroTime ? (side > 0 ? in.g.zeroTapRightMs : 0.0) : baseMs + t * scaleMs;
        tap.delay = limitTo (msToSamples (ms, in.rate), 0, in.lines.stage - 1);
        tap.channel = side >= 0 ? 1 : 0;
        const int idx = counter[tap.channel]++;
        tap.stage = zeroTime ? 0 : std::min (((c.numDiffusers + 1) * idx) / tapsPerStage, c.numDiffusers);
        const double angle = (side * w + 1.0) * pi / 4.0;
        const double level = std::pow (10.0, t / tmax * tiltDb / 20.0) * R.tapGain[k] * erLevel;
        tap.gain[0] = level * std::cos (angle);
        tap.gain[1] = level * std::sin (angle);
    }
}

void mapCrossovers (NetworkSettings& c, const Inputs& in)
{
    double fLo = in.xoverLo * in.g.xoverLoScale;
    fLo = fLo < xoverLoFloorHz ? xoverLoFloorHz : std::min (fLo, xoverCeilingShare * in.rate);
    double fHi = in.xoverHi * in.g.xoverHiScale;
    fHi = fHi < xoverHiFloorHz ? xoverHiFloorHz : std::min (fHi, xoverCeilingShare * in.rate);
    c.xoverCoef[0] = 1.0 - std::exp (-2.0 * pi * fLo / in.rate);
    c.xoverCoef[1] = 1.0 - std::exp (-2.0 * pi * std::max (xoverMinSpread * fLo, fHi) / in.rate);
}

/** The comb bank: group A (geometric loop lengths, permuted tank taps), its level, then group B. */
class CombBankMapping
{
public:
    CombBankMapping (NetworkSettings& settings, const Inputs& inputs, RoomRandom& random)
        : c (settings), in (inputs), R (inputs.R), g (inputs.g), rng (random)
    {
        rawN = std::lround (R.combsLo + (R.combsHi - R.combsLo) * in.density);
        n = static_cast<int> (std::clamp<long> (rawN, 1, NetworkLimits::groupACombs));
        base = std::max (R.combMinPerMetre * in.size + R.combMinMs, 1.0);
        const double longest = R.combMaxPerMetre * in.size + R.combMaxMs;
        ratio = std::max (longest, combMinRatio * base) / base;
        nearBase = std::max (0.0, R.nearTapMs + R.nearTapPerMetre * in.size * (1.0 - R.nearTapDensity * in.density));
        nearSpan =
            std::max (0.0, (R.nearSpanMs + R.nearSpanPerMetre * in.size) * (1.0 - R.nearSpanDensity * in.density));
        farBase = std::max (0.0, R.farTapMs + R.farTapPerMetre * in.size * (1.0 - R.farTapDensity * in.density));
        const double e = std::max (g.spreadExponent, 0.1);
        spreadSpan = (std::pow (in.spread, e) - std::pow (spreadRef, e)) * g.spreadSpanMs;
        numFar = static_cast<int> (std::lround (n * std::clamp (R.farShare, 0.0, 1.0)));
        numNear = n - numFar;
        tilt = g.attackTilt * in.attack;
        nearGain = dbToGain (R.nearLevelDb);
    }

    /** Sets both groups and the counts, drawing from the room's random sequence in order. */
    void run()
    {
        c.numCombsA = n;
        mapGroupA (0);
        mapGroupA (1);
        const double level = combLevel();
        normaliseGroupA (level);
        mapGroupB (level);
    }

private:
    NetworkSettings& c;
    const Inputs& in;
    const RoomTune& R;
    const TuningTable::Globals& g;
    RoomRandom& rng;
    long rawN = 1;
    int n = 1, numFar = 0, numNear = 1;
    double base = 1, ratio = 1, nearBase = 0, nearSpan = 0, farBase = 0, spreadSpan = 0, tilt = 0, nearGain = 1;
    double raw[2][NetworkLimits::groupACombs] = {};

    void shuffle (int (&p1)[NetworkLimits::groupACombs], int (&p2)[NetworkLimits::groupACombs])
    {
        for (int i = 0; i < n; ++i)
            p1[i] = p2[i] = i;
        for (int i = n - 1; i >= 1; --i)
        {
            const auto span = static_cast<std::uint64_t> (i + 1);
            std::swap (p2[i], p2[rng.next() % span]);
            std::swap (p1[i], p1[rng.next() % span]);
        }
    }

    /** Adds 1 until no earlier comb of the channel has the same length. */
    int distinctLength (int ch, int j, int d) const
    {
        for (int k = 0; k < j; ++k)
            if (c.combs[ch][k].delay == d)
            {
                ++d;
                k = -1;
            }
        return d;
    }

    double tapMs (int slot, double off) const
    {
        if (slot < numNear)
            return nearBase
                   + nearSpan * std::pow ((slot + off) / std::max (numNear, 1), std::max (R.nearSpanExponent, 0.05));
        return farBase + R.farSpanPerMetre * in.size * (slot - numNear + off) / std::max (numFar, 1);
    }

    void mapGroupA (int ch)
    {
        int p1[NetworkLimits::groupACombs], p2[NetworkLimits::groupACombs];
        shuffle (p1, p2);
        const double off = ch == 0 ? leftLaneOffset : rightLaneOffset;
        const double chFactor = ch == 0 ? 1.0 : 1.0 + rightCombJitterShare * R.combJitter / n;
        for (int j = 0; j < n; ++j)
        {
            auto& comb = c.combs[ch][j];
            const double u = rawN < 2 ? 0.5 : static_cast<double> (j) / (n - 1);
            const long d = std::lround (std::pow (ratio, u) * base * (1.0 + 2.0 * R.combJitter * (rng.uniform() - 0.5))
                                        * chFactor * 0.001 * in.rate);
            comb.delay = distinctLength (ch, j, limitTo (d, 2, in.lines.comb - 1));
            const double v = (p1[j] + off) / n;
            const long tap = std::lround (std::max (0.0, spreadSpan * v + tapMs (p2[j], off)) * 0.001 * in.rate);
            comb.tap = limitTo (tap, 0, in.lines.tank - 1);
            raw[ch][j] = (p2[j] < numNear && numFar > 0 ? nearGain : 1.0) * std::exp (2.0 * tilt * (v - 0.5));
            setBandGains (comb.gain, comb.delay, in.rate, in);
        }
    }

    /** Linear level G of the bank from the level model in dB. */
    double combLevel() const
    {
        const double z =
            lookupDecay (lookupDecay (in.decay, g.levelDecayKnots, g.levelDecayMap), g.levelDecayMap, g.levelDecayDb);
        const double a = in.attack;
        const double db = z + R.combLevelDb + sizeCurve (in.size, R.combSizeDb10, R.combSizeDb30, R.combSizeDb55)
                          + (in.density - 0.5) * R.combDensityDb + g.spreadLevelDb * (in.spread - spreadRef)
                          + g.attackBumpDb * 4.0 * a * (1.0 - a) + g.attackSkewDb * a * (2.0 * a - 1.0)
                          + in.echoCurve * g.echoLevelDb;
        return dbToGain (db);
    }

    double diffusionScale() const
    {
        return (1.0 + g.diffusionLevel * in.diffusion) / (1.0 + lateLevelDiffusionRef * g.diffusionLevel);
    }

    void normaliseGroupA (double level)
    {
        double sumSq = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < n; ++j)
                sumSq += raw[ch][j] * raw[ch][j];
        const double k = diffusionScale() * level / std::sqrt (std::max (sumSq, 1e-9));
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < n; ++j)
            {
                auto& comb = c.combs[ch][j];
                comb.inGain = loopCompensation (comb.delay, in.rate, in) * raw[ch][j] * k;
            }
    }

    double lateLevelDb() const
    {
        double db = R.lateLevelDb + R.lateDiffusionDb * (in.diffusion - lateLevelDiffusionRef)
                    + g.lateSpreadDb * (in.spread - spreadRef) + g.lateAttackDb * in.attack;
        if (g.lateShortDecay > 0 && in.decay < g.lateShortDecay)
            db -= g.lateShortDecayDb * std::log2 (g.lateShortDecay / in.decay);
        return db;
    }

    void mapGroupB (double level)
    {
        const double lateDb = lateLevelDb();
        c.numCombsB = R.lateLevelDb > lateLevelFloorDb ? NetworkLimits::groupBCombs : 0;
        if (c.numCombsB == 0)
            return;
        const double lateBase = std::max (0.0, g.lateTapMs + g.lateTapPerMetre * in.size);
        const double lateSpan = std::max (0.0, g.lateSpanMs + g.lateSpreadSpanMs * (in.spread - spreadRef));
        constexpr double slots = NetworkLimits::groupBCombs;
        const double scale = diffusionScale() * level * dbToGain (lateDb) / std::sqrt (2 * slots);
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < NetworkLimits::groupBCombs; ++j)
            {
                auto& comb = c.combs[ch][NetworkLimits::groupBStart + j];
                const double u = (j + (ch == 0 ? leftGroupBOffset : rightGroupBOffset)) / slots;
                const long d =
                    std::lround (std::pow (ratio, u) * base
                                 * (1.0 + groupBJitterShare * R.combJitter * (rng.uniform() - 0.5)) * 0.001 * in.rate);
                comb.delay = d < -1 ? 2 : static_cast<int> (std::min<long> (d + groupBLengthBias, in.lines.comb - 1));
                const double pos = (j + (ch == 0 ? leftLaneOffset : rightLaneOffset)) / slots;
                comb.tap = limitTo (std::lround ((pos * lateSpan + lateBase) * 0.001 * in.rate), 0, in.lines.tank - 1);
                setBandGains (comb.gain, comb.delay, in.rate, in);
                comb.inGain = loopCompensation (comb.delay, in.rate, in) * scale;
            }
    }
};

void mapOutputDiffusers (NetworkSettings& c, const Inputs& in, RoomRandom& rng)
{
    const auto& R = in.R;
    c.numOutDiffusers = static_cast<int> (
        std::clamp<long> (std::lround (R.outDiffusersLo + (R.outDiffusersHi - R.outDiffusersLo) * in.density), 0,
                          NetworkLimits::outDiffusers));
    const double base = std::max (R.outDiffuserPerMetre * in.size + R.outDiffuserMs, outDiffuserMinMs);
    for (int ch = 0; ch < 2; ++ch)
    {
        const double chFactor = ch == 0 ? 1.0 : rightOutDiffuserStretch;
        for (int k = 0; k < NetworkLimits::outDiffusers; ++k)
        {
            const double d = chFactor * base * outDiffuserFactor[k] * (1.0 + outDiffuserJitter * (rng.uniform() - 0.5))
                             * 0.001 * in.rate;
            c.outDelay[ch][k] = limitTo (std::lround (d), 2, in.lines.out - 5);
        }
    }
    c.outCoef = R.outDiffuserCoef;
}

void mapTilt (NetworkSettings& c, const Inputs& in)
{
    const auto& g = in.g;
    const double z = std::clamp (g.tiltZero, -0.9, 0.9);
    const double q = std::clamp (g.tiltPole, -0.9, 0.9);
    c.tiltOn = std::abs (g.tiltZero) > 1e-9 || std::abs (g.tiltPole) > 1e-9;
    double s1 = 0, s2 = 0;
    for (int k = 0; k < tiltSamplePoints; ++k)
    {
        const double omega = (k + 0.5) * pi / tiltSamplePoints;
        const double cs = std::cos (omega);
        const double f = omega / (2.0 * pi) / tiltWeightCorner;
        const double weight = 1.0 / (1.0 + f * f);
        const double h = (1.0 - 2.0 * z * cs + z * z) / (1.0 - 2.0 * q * cs + q * q);
        s1 += weight;
        s2 += weight * h;
    }
    const double dc = (1.0 - q) / (1.0 - z);
    const double e = std::clamp (g.tiltNormExponent, 0.0, 1.0);
    const double c0 = dc * std::pow (std::sqrt (s1 / s2) / dc, e);
    c.tiltCoef[0] = c0;
    c.tiltCoef[1] = -z * c0;
    c.tiltCoef[2] = q;
}

void mapRoomEq (NetworkSettings& c, const Inputs& in)
{
    const auto& R = in.R;
    const double sizeEq = std::clamp (in.size, eqMinSize, eqMaxSize);
    bool on = false;
    for (int k = 0; k < NetworkLimits::eqSections; ++k)
    {
        const double db =
            std::clamp (sizeCurve (sizeEq, R.*eqDb10[k], R.*eqDb30[k], R.*eqDb55[k]), -eqLimitDb, eqLimitDb);
        on = on || std::abs (db) > 0.001;
        const double f0 = std::min (eqBaseHz * std::pow (2.0, k), xoverCeilingShare * in.rate);
        const double A = std::pow (10.0, db / 40.0);
        const double w0 = 2.0 * pi * f0 / in.rate;
        const double alpha = std::sin (w0) / eqAlphaDivisor;
        const double a0 = 1.0 + alpha / A;
        const double b1 = -2.0 * std::cos (w0) / a0;
        auto& s = c.roomEq[k];
        s.b0 = (1.0 + alpha * A) / a0;
        s.b1 = b1;
        s.b2 = (1.0 - alpha * A) / a0;
        s.a1 = b1;
        s.a2 = (1.0 - alpha / A) / a0;
    }
    c.roomEqOn = on;
}

/** Both LFO-driven stages; the output depth is bounded by the left stage-0 delay (set earlier). */
void mapModulation (NetworkSettings& c, const Inputs& in)
{
    const auto& g = in.g;
    const double ms = 0.001 * in.rate;
    c.outModDepth = std::min (c.outDelay[0][0] - 2.0, (g.outModDepthMs + g.outModDepthRangeMs * in.modulation) * ms);
    c.outModRate = (g.outModRateHz + g.outModRateRangeHz * in.modulation) / in.rate;
    const double centre = std::max (g.modCentreMs * ms, 2.0);
    c.modCentre = centre;
    c.modCoef = g.modAllpassCoef;
    c.modDepth = std::min ((modDepthMs + modDepthRangeMs * in.modulation) * ms, centre - 1.0);
    c.modRate = (modRateHz + modRateRangeHz * in.modulation) / in.rate;
}

void mapEcho (NetworkSettings& c, const Inputs& in)
{
    c.echoOn = in.echo > echoOnThreshold;
    c.echoDelay = limitTo (msToSamples (in.echoSizeMs, in.rate), 2, in.lines.echo - 1);
    setBandGains (c.echoGain, c.echoDelay, in.rate, in);
    c.echoFeedback = in.echo * in.g.echoFeedbackScale;
    c.echoMix = in.echo * in.g.echoMixScale;
}

void mapWidth (NetworkSettings& c, const Inputs& in)
{
    const double w = std::clamp (in.width / 180.0, 0.0, 1.0);
    const double angle = std::pow (1.0 - w, std::max (in.g.widthExponent, 0.1)) * pi / 4.0;
    const double gw = dbToGain (std::max (0.0, 1.0 - 2.0 * w) * in.g.narrowTrimDb);
    c.widthMain = gw * std::cos (angle);
    c.widthCross = gw * std::sin (angle);
    c.earlyMain = std::cos (angle);
    c.earlyCross = std::sin (angle);
}

void mapCutTargets (NetworkSettings& c, const Inputs& in)
{
    const bool loOn = in.loCut > loCutOffHz;
    const bool hiOn = in.hiCut < hiCutOffHz;
    c.loCutMix = loOn ? 1.0 : 0.0;
    c.hiCutMix = hiOn ? 1.0 : 0.0;
    c.loCutLog = loOn ? std::log (std::max (in.loCut, loCutLowestHz)) : std::log (loCutLowestHz);
    c.hiCutLog = hiOn ? std::log (std::min (in.hiCut, hiCutHighestHz)) : std::log (hiCutHighestHz);
}

/** Every element of the network, from the predelay to the cut filters, in the order of its stages; the
    random sequence serves the comb bank, then the output diffusers. */
void mapNetwork (NetworkSettings& c, const Inputs& in)
{
    mapPredelay (c, in);
    mapInputDiffusers (c, in);
    RoomRandom rng = seededRandom (in);
    mapEarlyTaps (c, in);
    mapCrossovers (c, in);
    CombBankMapping (c, in, rng).run();
    mapOutputDiffusers (c, in, rng);
    mapTilt (c, in);
    mapRoomEq (c, in);
    mapModulation (c, in);
    mapEcho (c, in);
    mapWidth (c, in);
    mapCutTargets (c, in);
}
} // namespace

NetworkSettings mapParameters (const double (&p)[numParams], double rate)
{
    const auto& table = tune();
    const auto& g = table.globals;
    NetworkSettings s;
    s.type = static_cast<int> (p[Param::type]);
    const RoomTune& R = table.rooms[std::clamp (s.type, 0, numRoomTypes - 1)];

    const double decay = p[Param::decay];
    const double size = p[Param::size];
    const double echo = p[Param::echoInt] / 100.0;
    const double sizeNorm = (size - decayTrimRefSize) / decayTrimRefSize;
    const double a = lookupDecay (decay, rtD, g.decayTrimBase);
    const double b = lookupDecay (decay, rtD, g.decayTrimSize);
    const double d1 = decay * std::exp ((1.0 + R.decayTrimScale) * (a + b * sizeNorm));
    const double echoCurve = 1.0 - std::exp (-echo / std::max (g.echoCurve, 0.001));
    auto& d = s.decay;
    d.effective = d1 * (1.0 - echoCurve * g.echoDecayCut);
    const double ratioMid = p[Param::ratioMid];
    const double m = std::pow (ratioMid, g.midRatioExponent);
    d.mid = d.effective * m;
    d.low = p[Param::ratioLo] * d.effective * m / std::max (ratioMid, 0.1);
    d.high = p[Param::ratioHi] * d.effective * m / std::max (ratioMid, 0.1);
    d.xoverLoHz = p[Param::xoverLo];
    d.xoverHiHz = p[Param::xoverHi];

    const Inputs in { g,
                      R,
                      rate,
                      LineMasks (rate),
                      s.type,
                      decay,
                      size,
                      p[Param::diffusion] / 100.0,
                      p[Param::density] / 100.0,
                      p[Param::attack] / 100.0,
                      p[Param::spread] / 100.0,
                      p[Param::modulation] / 100.0,
                      echo,
                      echoCurve,
                      p[Param::predelay],
                      p[Param::width],
                      d.xoverLoHz,
                      d.xoverHiHz,
                      p[Param::echoSize],
                      p[Param::loCut],
                      p[Param::hiCut],
                      d.low,
                      d.mid,
                      d.high };
    mapNetwork (s, in);
    return s;
}

} // namespace tesk
