#include "engine/Engine.h"

#include "engine/MappingMath.h"
#include "engine/TuningTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The translation of the 25 parameter values into every coefficient, count,
// delay and tap of the active core, driven by the room's tuning record. All
// values are computed in double and rounded once when stored into a float core.
// Runs on the audio thread: fixed local arrays only, no allocation.

namespace tesk
{

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Decay knots at which the decay correction is given, seconds. */
constexpr double rtD[8] = { 0.2, 0.3, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0 };

constexpr double diffuserFactor[5] = { 1, 0.73, 1.37, 0.59, 1.13 };
constexpr double outDiffuserFactor[8] = { 1, 0.77, 0.61, 0.47, 0.37, 0.29, 0.23, 0.17 };

constexpr double RoomTune::*eqDb10[7] = { &RoomTune::eqDb10_125, &RoomTune::eqDb10_250, &RoomTune::eqDb10_500,
                                          &RoomTune::eqDb10_1000, &RoomTune::eqDb10_2000, &RoomTune::eqDb10_4000,
                                          &RoomTune::eqDb10_8000 };
constexpr double RoomTune::*eqDb30[7] = { &RoomTune::eqDb30_125, &RoomTune::eqDb30_250, &RoomTune::eqDb30_500,
                                          &RoomTune::eqDb30_1000, &RoomTune::eqDb30_2000, &RoomTune::eqDb30_4000,
                                          &RoomTune::eqDb30_8000 };
constexpr double RoomTune::*eqDb55[7] = { &RoomTune::eqDb55_125, &RoomTune::eqDb55_250, &RoomTune::eqDb55_500,
                                          &RoomTune::eqDb55_1000, &RoomTune::eqDb55_2000, &RoomTune::eqDb55_4000,
                                          &RoomTune::eqDb55_8000 };

/** Everything a mapping pass derives from the parameters before it touches the core. */
struct Inputs
{
    const TuningTable::Globals& g;
    const RoomTune& R;
    int type;
    double decay, size, diffusion, density, attack, spread, modulation, echo, echoCurve;
    double predelayMs, width, xoverLo, xoverHi, echoSizeMs, loCut, hiCut;
    double decayLow, decayMid, decayHigh;
};

/** The three band loop gains of an element of n samples. */
template <typename T>
void setBandGains (T (&gain)[3], double n, double rate, const Inputs& in)
{
    gain[0] = static_cast<T> (gainFor (n, rate, in.decayLow));
    gain[1] = static_cast<T> (gainFor (n, rate, in.decayMid));
    gain[2] = static_cast<T> (gainFor (n, rate, in.decayHigh));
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
    const double seedBase = in.type * 1000.0 + in.R.seed + 7.0;
    const auto base = static_cast<std::uint64_t> (static_cast<std::int64_t> (seedBase));
    RoomRandom rng;
    rng.x = base * 0x9E3779B97F4A7C15ULL + 0x1234567ULL;
    if (rng.x == 0)
        rng.x = 1;
    return rng;
}

template <typename T>
void mapPredelay (detail::Core<T>& c, const Inputs& in)
{
    c.predelaySamples = limitTo (msToSamples (in.predelayMs, c.rate), 0, c.predelayLine[0].mask - 1);
}

template <typename T>
void mapInputDiffusers (detail::Core<T>& c, const Inputs& in)
{
    const auto& R = in.R;
    c.numDiffusers = std::clamp<long> (std::lround (R.diffusersLo + (R.diffusersHi - R.diffusersLo) * in.density), 0, 4);
    const double base = std::sqrt (std::max (in.size, 2.0) / 30.0) * R.diffuserMs;
    for (int k = 0; k < 5; ++k)
    {
        const double left = base * diffuserFactor[k] * 0.001 * c.rate;
        const double right = base * diffuserFactor[k] * 1.09 * 0.001 * c.rate;
        c.diffuserDelay[k][0] = limitTo (std::lround (left), 1, c.diffuserLine[k][0].mask - 1);
        c.diffuserDelay[k][1] = limitTo (std::lround (right), 1, c.diffuserLine[k][1].mask - 1);
    }
}

template <typename T>
void mapEarlyTaps (detail::Core<T>& c, const Inputs& in)
{
    const auto& R = in.R;
    const double erLevel = (1.0 - in.diffusion) * dbToGain (R.erLevelDb + sizeCurve (in.size, R.erSizeDb10, R.erSizeDb30, R.erSizeDb55));
    const double w = std::clamp (in.width / 180.0, 0.0, 1.0);
    const int m = std::clamp (R.tapCount, 0, 42);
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
        tap.delay = limitTo (msToSamples (ms, c.rate), 0, c.stageLine[0][0].mask - 1);
        tap.channel = side >= 0 ? 1 : 0;
        const int idx = counter[tap.channel]++;
        tap.stage = zeroTime ? 0 : std::min (((c.numDiffusers + 1) * idx) / 20, c.numDiffusers);
        const double angle = (side * w + 1.0) * pi / 4.0;
        const double level = std::pow (10.0, t / tmax * tiltDb / 20.0) * R.tapGain[k] * erLevel;
        tap.gain[0] = static_cast<T> (level * std::cos (angle));
        tap.gain[1] = static_cast<T> (level * std::sin (angle));
    }
}

template <typename T>
void mapCrossovers (detail::Core<T>& c, const Inputs& in)
{
    double fLo = in.xoverLo * in.g.xoverLoScale;
    fLo = fLo < 10 ? 10 : std::min (fLo, 0.45 * c.rate);
    double fHi = in.xoverHi * in.g.xoverHiScale;
    fHi = fHi < 20 ? 20 : std::min (fHi, 0.45 * c.rate);
    c.xoverCoef[0] = static_cast<T> (1.0 - std::exp (-2.0 * pi * fLo / c.rate));
    c.xoverCoef[1] = static_cast<T> (1.0 - std::exp (-2.0 * pi * std::max (1.01 * fLo, fHi) / c.rate));
}

/** The comb bank: group A (geometric loop lengths, permuted tank taps), its level, then group B. */
template <typename T>
class CombBankMapping
{
public:
    CombBankMapping (detail::Core<T>& core, const Inputs& inputs, RoomRandom& random)
        : c (core), in (inputs), R (inputs.R), g (inputs.g), rng (random)
    {
        rawN = std::lround (R.combsLo + (R.combsHi - R.combsLo) * in.density);
        n = static_cast<int> (std::clamp<long> (rawN, 1, 16));
        base = std::max (R.combMinPerMetre * in.size + R.combMinMs, 1.0);
        const double longest = R.combMaxPerMetre * in.size + R.combMaxMs;
        ratio = std::max (longest, 1.05 * base) / base;
        nearBase = std::max (0.0, R.nearTapMs + R.nearTapPerMetre * in.size * (1.0 - R.nearTapDensity * in.density));
        nearSpan = std::max (0.0, (R.nearSpanMs + R.nearSpanPerMetre * in.size) * (1.0 - R.nearSpanDensity * in.density));
        farBase = std::max (0.0, R.farTapMs + R.farTapPerMetre * in.size * (1.0 - R.farTapDensity * in.density));
        const double e = std::max (g.spreadExponent, 0.1);
        spreadSpan = (std::pow (in.spread, e) - std::pow (0.1, e)) * g.spreadSpanMs;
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
    detail::Core<T>& c;
    const Inputs& in;
    const RoomTune& R;
    const TuningTable::Globals& g;
    RoomRandom& rng;
    long rawN = 1;
    int n = 1, numFar = 0, numNear = 1;
    double base = 1, ratio = 1, nearBase = 0, nearSpan = 0, farBase = 0, spreadSpan = 0, tilt = 0, nearGain = 1;
    double raw[2][16] = {};

    void shuffle (int (&p1)[16], int (&p2)[16])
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
            return nearBase + nearSpan * std::pow ((slot + off) / std::max (numNear, 1), std::max (R.nearSpanExponent, 0.05));
        return farBase + R.farSpanPerMetre * in.size * (slot - numNear + off) / std::max (numFar, 1);
    }

    void mapGroupA (int ch)
    {
        int p1[16], p2[16];
        shuffle (p1, p2);
        const double off = ch == 0 ? 0.25 : 0.75;
        const double chFactor = ch == 0 ? 1.0 : 1.0 + 0.5 * R.combJitter / n;
        for (int j = 0; j < n; ++j)
        {
            auto& comb = c.combs[ch][j];
            const double u = rawN < 2 ? 0.5 : static_cast<double> (j) / (n - 1);
            const long d = std::lround (std::pow (ratio, u) * base * (1.0 + 2.0 * R.combJitter * (rng.uniform() - 0.5))
                                        * chFactor * 0.001 * c.rate);
            comb.delay = distinctLength (ch, j, limitTo (d, 2, comb.line.mask - 1));
            const double v = (p1[j] + off) / n;
            const long tap = std::lround (std::max (0.0, spreadSpan * v + tapMs (p2[j], off)) * 0.001 * c.rate);
            comb.tap = limitTo (tap, 0, c.tankLine[ch].mask - 1);
            raw[ch][j] = (p2[j] < numNear && numFar > 0 ? nearGain : 1.0) * std::exp (2.0 * tilt * (v - 0.5));
            setBandGains (comb.gain, comb.delay, c.rate, in);
        }
    }

    /** Linear level G of the bank from the level model in dB. */
    double combLevel() const
    {
        const double z = lookupDecay (lookupDecay (in.decay, g.levelDecayKnots, g.levelDecayMap), g.levelDecayMap, g.levelDecayDb);
        const double a = in.attack;
        const double db = z + R.combLevelDb + sizeCurve (in.size, R.combSizeDb10, R.combSizeDb30, R.combSizeDb55)
                          + (in.density - 0.5) * R.combDensityDb + g.spreadLevelDb * (in.spread - 0.1)
                          + g.attackBumpDb * 4.0 * a * (1.0 - a) + g.attackSkewDb * a * (2.0 * a - 1.0)
                          + in.echoCurve * g.echoLevelDb;
        return dbToGain (db);
    }

    double diffusionScale() const { return (1.0 + g.diffusionLevel * in.diffusion) / (1.0 + 0.9 * g.diffusionLevel); }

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
                comb.inGain = static_cast<T> (loopCompensation (comb.delay, c.rate, in) * raw[ch][j] * k);
            }
    }

    double lateLevelDb() const
    {
        double db = R.lateLevelDb + R.lateDiffusionDb * (in.diffusion - 0.9) + g.lateSpreadDb * (in.spread - 0.1)
                    + g.lateAttackDb * in.attack;
        if (g.lateShortDecay > 0 && in.decay < g.lateShortDecay)
            db -= g.lateShortDecayDb * std::log2 (g.lateShortDecay / in.decay);
        return db;
    }

    void mapGroupB (double level)
    {
        const double lateDb = lateLevelDb();
        c.numCombsB = R.lateLevelDb > -60 ? 6 : 0;
        if (c.numCombsB == 0)
            return;
        const double lateBase = std::max (0.0, g.lateTapMs + g.lateTapPerMetre * in.size);
        const double lateSpan = std::max (0.0, g.lateSpanMs + g.lateSpreadSpanMs * (in.spread - 0.1));
        const double scale = diffusionScale() * level * dbToGain (lateDb) / std::sqrt (12.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < 6; ++j)
            {
                auto& comb = c.combs[ch][detail::Core<T>::groupBStart + j];
                const double u = (j + (ch == 0 ? 0.5 : 0.8)) / 6.0;
                const long d = std::lround (std::pow (ratio, u) * base * (1.0 + 0.5 * R.combJitter * (rng.uniform() - 0.5))
                                            * 0.001 * c.rate);
                comb.delay = d < -1 ? 2 : static_cast<int> (std::min<long> (d + 3, comb.line.mask - 1));
                const double pos = (j + (ch == 0 ? 0.25 : 0.75)) / 6.0;
                comb.tap = limitTo (std::lround ((pos * lateSpan + lateBase) * 0.001 * c.rate), 0, c.tankLine[ch].mask - 1);
                setBandGains (comb.gain, comb.delay, c.rate, in);
                comb.inGain = static_cast<T> (loopCompensation (comb.delay, c.rate, in) * scale);
            }
    }
};

template <typename T>
void mapOutputDiffusers (detail::Core<T>& c, const Inputs& in, RoomRandom& rng)
{
    const auto& R = in.R;
    c.numOutDiffusers = std::clamp<long> (std::lround (R.outDiffusersLo + (R.outDiffusersHi - R.outDiffusersLo) * in.density), 0, 8);
    const double base = std::max (R.outDiffuserPerMetre * in.size + R.outDiffuserMs, 0.3);
    for (int ch = 0; ch < 2; ++ch)
    {
        const double chFactor = ch == 0 ? 1.0 : 1.07;
        for (int k = 0; k < 8; ++k)
        {
            const double d = chFactor * base * outDiffuserFactor[k] * (1.0 + 0.04 * (rng.uniform() - 0.5)) * 0.001 * c.rate;
            c.outDelay[ch][k] = limitTo (std::lround (d), 2, c.outLine[ch][k].mask - 5);
        }
    }
    c.outCoef = static_cast<T> (R.outDiffuserCoef);
}

template <typename T>
void mapTilt (detail::Core<T>& c, const Inputs& in)
{
    const auto& g = in.g;
    const double z = std::clamp (g.tiltZero, -0.9, 0.9);
    const double q = std::clamp (g.tiltPole, -0.9, 0.9);
    c.tiltOn = std::abs (g.tiltZero) > 1e-9 || std::abs (g.tiltPole) > 1e-9;
    double s1 = 0, s2 = 0;
    for (int k = 0; k < 256; ++k)
    {
        const double omega = (k + 0.5) * pi / 256.0;
        const double cs = std::cos (omega);
        const double f = omega / (2.0 * pi) / 0.295;
        const double weight = 1.0 / (1.0 + f * f);
        const double h = (1.0 - 2.0 * z * cs + z * z) / (1.0 - 2.0 * q * cs + q * q);
        s1 += weight;
        s2 += weight * h;
    }
    const double dc = (1.0 - q) / (1.0 - z);
    const double e = std::clamp (g.tiltNormExponent, 0.0, 1.0);
    const double c0 = dc * std::pow (std::sqrt (s1 / s2) / dc, e);
    c.tiltCoef[0] = static_cast<T> (c0);
    c.tiltCoef[1] = static_cast<T> (-z * c0);
    c.tiltCoef[2] = static_cast<T> (q);
}

template <typename T>
void mapRoomEq (detail::Core<T>& c, const Inputs& in)
{
    const auto& R = in.R;
    const double sizeEq = std::clamp (in.size, 10.0, 55.0);
    bool on = false;
    for (int k = 0; k < 7; ++k)
    {
        const double db = std::clamp (sizeCurve (sizeEq, R.*eqDb10[k], R.*eqDb30[k], R.*eqDb55[k]), -12.0, 12.0);
        on = on || std::abs (db) > 0.001;
        const double f0 = std::min (125.0 * std::pow (2.0, k), 0.45 * c.rate);
        const double A = std::pow (10.0, db / 40.0);
        const double w0 = 2.0 * pi * f0 / c.rate;
        const double alpha = std::sin (w0) / 2.4;
        const double a0 = 1.0 + alpha / A;
        const double b1 = -2.0 * std::cos (w0) / a0;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& s = c.roomEq[ch][k];
            s.b0 = static_cast<T> ((1.0 + alpha * A) / a0);
            s.b1 = static_cast<T> (b1);
            s.b2 = static_cast<T> ((1.0 - alpha * A) / a0);
            s.a1 = static_cast<T> (b1);
            s.a2 = static_cast<T> ((1.0 - alpha / A) / a0);
        }
    }
    c.roomEqOn = on;
}

/** Both LFO-driven stages; the output depth is bounded by the left stage-0 delay (set earlier). */
template <typename T>
void mapModulation (detail::Core<T>& c, const Inputs& in)
{
    const auto& g = in.g;
    const double ms = 0.001 * c.rate;
    c.outModDepth = static_cast<T> (std::min (c.outDelay[0][0] - 2.0, (g.outModDepthMs + g.outModDepthRangeMs * in.modulation) * ms));
    c.outModRate = (g.outModRateHz + g.outModRateRangeHz * in.modulation) / c.rate;
    const double centre = std::max (g.modCentreMs * ms, 2.0);
    c.modCentre = static_cast<T> (centre);
    c.modCoef = static_cast<T> (g.modAllpassCoef);
    c.modDepth = static_cast<T> (std::min ((0.15 + 0.6 * in.modulation) * ms, centre - 1.0));
    c.modRate = (0.21 + 0.5 * in.modulation) / c.rate;
}

template <typename T>
void mapEcho (detail::Core<T>& c, const Inputs& in)
{
    c.echoOn = in.echo > 0.0001;
    c.echoDelay = limitTo (msToSamples (in.echoSizeMs, c.rate), 2, c.echoLine[0].mask - 1);
    setBandGains (c.echoGain, c.echoDelay, c.rate, in);
    c.echoFeedback = static_cast<T> (in.echo * in.g.echoFeedbackScale);
    c.echoMix = static_cast<T> (in.echo * in.g.echoMixScale);
}

template <typename T>
void mapWidth (detail::Core<T>& c, const Inputs& in)
{
    const double w = std::clamp (in.width / 180.0, 0.0, 1.0);
    const double angle = std::pow (1.0 - w, std::max (in.g.widthExponent, 0.1)) * pi / 4.0;
    const double gw = dbToGain (std::max (0.0, 1.0 - 2.0 * w) * in.g.narrowTrimDb);
    c.widthMain = static_cast<T> (gw * std::cos (angle));
    c.widthCross = static_cast<T> (gw * std::sin (angle));
    c.earlyMain = static_cast<T> (std::cos (angle));
    c.earlyCross = static_cast<T> (std::sin (angle));
}

template <typename T>
void mapCutTargets (detail::Core<T>& c, const Inputs& in, bool snap)
{
    const bool loOn = in.loCut > 20.5;
    const bool hiOn = in.hiCut < 19999;
    c.cut.loCutMixTarget = loOn ? 1.0 : 0.0;
    c.cut.hiCutMixTarget = hiOn ? 1.0 : 0.0;
    c.cut.loCutLogTarget = loOn ? std::log (std::max (in.loCut, 20.0)) : std::log (20.0);
    c.cut.hiCutLogTarget = hiOn ? std::log (std::min (in.hiCut, 20000.0)) : std::log (20000.0);
    if (! snap)
        return;
    c.cut.snapToTargets (c.rate);
}

/** Every element of the network, from the predelay to the cut filters, in the order of its stages; the
    random sequence serves the comb bank, then the output diffusers. */
template <typename T>
void mapCore (detail::Core<T>& c, const Inputs& in, bool snap)
{
    c.endRun(); // the records, not a run's lanes, are what the mapping writes
    mapPredelay (c, in);
    mapInputDiffusers (c, in);
    RoomRandom rng = seededRandom (in);
    mapEarlyTaps (c, in);
    mapCrossovers (c, in);
    CombBankMapping<T> (c, in, rng).run();
    mapOutputDiffusers (c, in, rng);
    mapTilt (c, in);
    mapRoomEq (c, in);
    mapModulation (c, in);
    mapEcho (c, in);
    mapWidth (c, in);
    mapCutTargets (c, in, snap);
}
} // namespace

void Engine::applyParams (bool snap)
{
    const auto& table = tune();
    const auto& g = table.globals;
    const double* p = params;

    mappedType = static_cast<int> (p[Param::type]);
    const RoomTune& R = table.rooms[std::clamp (mappedType, 0, numRoomTypes - 1)];

    const double decay = p[Param::decay];
    const double size = p[Param::size];
    const double echo = p[Param::echoInt] / 100.0;
    const double sizeNorm = (size - 40.0) / 40.0;
    const double a = lookupDecay (decay, rtD, g.decayTrimBase);
    const double b = lookupDecay (decay, rtD, g.decayTrimSize);
    const double d1 = decay * std::exp ((1.0 + R.decayTrimScale) * (a + b * sizeNorm));
    const double echoCurve = 1.0 - std::exp (-echo / std::max (g.echoCurve, 0.001));
    effectiveDecay = d1 * (1.0 - echoCurve * g.echoDecayCut);
    const double ratioMid = p[Param::ratioMid];
    const double m = std::pow (ratioMid, g.midRatioExponent);
    decayMid = effectiveDecay * m;
    decayLow = p[Param::ratioLo] * effectiveDecay * m / std::max (ratioMid, 0.1);
    decayHigh = p[Param::ratioHi] * effectiveDecay * m / std::max (ratioMid, 0.1);

    mappedXoverLo = p[Param::xoverLo];
    mappedXoverHi = p[Param::xoverHi];

    const Inputs in { g, R, mappedType,
                      decay, size, p[Param::diffusion] / 100.0, p[Param::density] / 100.0, p[Param::attack] / 100.0,
                      p[Param::spread] / 100.0, p[Param::modulation] / 100.0, echo, echoCurve,
                      p[Param::predelay], p[Param::width], mappedXoverLo, mappedXoverHi, p[Param::echoSize],
                      p[Param::loCut], p[Param::hiCut],
                      decayLow, decayMid, decayHigh };

    if (useDouble)
    {
        if (coreD != nullptr)
            mapCore (*coreD, in, snap);
    }
    else if (coreF != nullptr)
    {
        mapCore (*coreF, in, snap);
    }
    wetGoal = wetTarget();
    publishTail();
}

} // namespace tesk
