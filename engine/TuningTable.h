#pragma once

// The read-only voicing table of the reverb: global constants shared by all
// room types and one record per room type, indexed by the "type" value.

namespace tesk
{

/** Tuning record of one room type. */
struct RoomTune
{
    double erBaseMs;
    double erScalePerMetre;
    double erScaleMs;
    double erBasePerMetre;
    double erLevelDb;
    double erTiltDb;
    double erSizeDb10;
    double erSizeDb30;
    double erSizeDb55;
    double diffusersLo;
    double diffusersHi;
    double diffuserMs;
    double nearTapMs;
    double nearTapPerMetre;
    double nearTapDensity;
    double nearSpanMs;
    double nearSpanPerMetre;
    double nearSpanExponent;
    double nearSpanDensity;
    double combMinMs;
    double combMinPerMetre;
    double combMaxMs;
    double combMaxPerMetre;
    double combJitter;
    double combsLo;
    double combsHi;
    double outDiffusersLo;
    double outDiffusersHi;
    double outDiffuserMs;
    double outDiffuserPerMetre;
    double outDiffuserCoef;
    double farTapMs;
    double farTapPerMetre;
    double farTapDensity;
    double farShare;
    double farSpanPerMetre;
    double nearLevelDb;
    double lateLevelDb;
    double lateDiffusionDb;
    double combLevelDb;
    double combSizeDb10;
    double combSizeDb30;
    double combSizeDb55;
    double combDensityDb;
    double seed;
    double decayTrimScale;
    double eqDb10_125;
    double eqDb10_250;
    double eqDb10_500;
    double eqDb10_1000;
    double eqDb10_2000;
    double eqDb10_4000;
    double eqDb10_8000;
    double eqDb30_125;
    double eqDb30_250;
    double eqDb30_500;
    double eqDb30_1000;
    double eqDb30_2000;
    double eqDb30_4000;
    double eqDb30_8000;
    double eqDb55_125;
    double eqDb55_250;
    double eqDb55_500;
    double eqDb55_1000;
    double eqDb55_2000;
    double eqDb55_4000;
    double eqDb55_8000;

    int tapCount;
    /** Early-reflection pattern: dimensionless time, signed gain, side (-1 left, +1 right). */
    double tapTime[42];
    double tapGain[42];
    double tapSide[42];
};

/** The whole tuning table. */
struct TuningTable
{
    /** Constants shared by all room types, one double per slot. */
    struct Globals
    {
        double levelDecayKnots[8];
        double levelDecayMap[8];
        double levelDecayDb[8];
        double spreadSpanMs;
        double spreadExponent;
        double spreadLevelDb;
        double attackTilt;
        double attackSkewDb;
        double attackBumpDb;
        double widthExponent;
        double narrowTrimDb;
        double unreadSlot32; // holds its place in the 80-slot layout; no stage reads it
        double echoFeedbackScale;
        double echoMixScale;
        double echoLevelDb;
        double outModDepthMs;
        double outModDepthRangeMs;
        double outModRateHz;
        double outModRateRangeHz;
        double modCentreMs;
        double modAllpassCoef;
        double wetTrimEco;
        double wetTrimUltra;
        double xoverLoScale;
        double xoverHiScale;
        double midRatioExponent;
        double unreadSlot47; // holds its place in the 80-slot layout; no stage reads it
        double diffusionLevel;
        double zeroTapRightMs;
        double lateTapMs;
        double lateTapPerMetre;
        double lateSpanMs;
        double lateSpreadDb;
        double lateSpreadSpanMs;
        double lateAttackDb;
        double wetTrim;
        double decayTrimBase[8];
        double decayTrimSize[8];
        double lateShortDecay;
        double lateShortDecayDb;
        double echoDecayCut;
        double echoCurve;
        double tiltZero;
        double tiltPole;
        double tiltNormExponent;
    } globals;

    RoomTune rooms[13];
};

static_assert (sizeof (TuningTable::Globals) == 80 * sizeof (double), "globals are 80 slots");

/** Fills t with the shipped values (zero first, then globals, rooms and tap patterns). */
void fillDefaultTuning (TuningTable& t);

/** The one read-only tuning table, built on first use (thread-safe). */
const TuningTable& tune();

} // namespace tesk
