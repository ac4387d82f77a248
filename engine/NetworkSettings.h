#pragma once

// What the parameter mapping produces: every count, delay, gain and coefficient
// the reverb network runs with, as one plain value. The network takes it over
// whole (rounding each gain and coefficient once into its precision), so a
// snapshot of it is the network's voicing at that moment, and two snapshots
// compare, copy and print like any value.

#include <iosfwd>

namespace tesk
{

/** Limits of the network's fixed element counts. */
struct NetworkLimits
{
    static constexpr int stages = 5; // history lines of the early branch: the input, then each diffuser's output
    static constexpr int diffusers = 4;
    static constexpr int taps = 42;
    static constexpr int combsPerChannel = 22;
    static constexpr int groupBStart = 16; // record index of the first comb of group B
    static constexpr int groupACombs = 16;
    static constexpr int groupBCombs = 6;
    static constexpr int outDiffusers = 8;
    static constexpr int eqSections = 7;
};

/** One early reflection: reads a history line of the early branch into both early sums. */
struct TapSettings
{
    int stage = 0;
    int channel = 0;
    int delay = 0;
    bool mono = false; // reads the average of both channels' input line
    double gain[2] = { 0, 0 };

    bool operator== (const TapSettings& o) const;
    bool operator!= (const TapSettings& o) const { return ! (*this == o); }
};

/** One comb of the bank: fed from a tank-line tap, damped in three bands. */
struct CombSettings
{
    int delay = 2;
    int tap = 0;
    double inGain = 0;
    double gain[3] = { 0, 0, 0 }; // loop gains of the low, mid and high band

    bool operator== (const CombSettings& o) const;
    bool operator!= (const CombSettings& o) const { return ! (*this == o); }
};

/** A second-order section's coefficients (a0 normalised to 1). */
struct SectionSettings
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    bool operator== (const SectionSettings& o) const;
    bool operator!= (const SectionSettings& o) const { return ! (*this == o); }
};

/** The decay times the mapping derived from the parameters, seconds, and the crossovers it used. */
struct DecaySettings
{
    double effective = 2; // the decay parameter corrected for room, size and echo
    double low = 2, mid = 2, high = 2; // per band
    double xoverLoHz = 800, xoverHiHz = 4000;

    /** The longest of the three band decay times. */
    double longest() const;

    bool operator== (const DecaySettings& o) const;
    bool operator!= (const DecaySettings& o) const { return ! (*this == o); }
};

/** Everything the network runs with, from the predelay to the cut filters, in the order of its stages. */
struct NetworkSettings
{
    int type = 0; // room type the mapping was given (beyond the last room: the last, seeded differently)
    DecaySettings decay;

    int predelaySamples = 0;
    int numDiffusers = 0;
    int diffuserDelay[NetworkLimits::stages][2] = {};
    double diffuserCoef = 0.62;

    int numTaps = 0;
    TapSettings taps[NetworkLimits::taps];

    double xoverCoef[2] = { 0, 0 }; // band-split coefficients of the comb and echo damping

    int numCombsA = 1; // records 0 to numCombsA - 1
    int numCombsB = 0; // records groupBStart on
    CombSettings combs[2][NetworkLimits::combsPerChannel];

    int numOutDiffusers = 0;
    int outDelay[2][NetworkLimits::outDiffusers] = {};
    double outCoef = 0.6;
    double outModDepth = 0; // samples of sweep of the first output diffuser
    double outModRate = 0; // cycles per sample

    bool tiltOn = false;
    double tiltCoef[3] = { 1, 0, 0 }; // y = c0 x + c1 x1 + c2 y1

    bool roomEqOn = false;
    SectionSettings roomEq[NetworkLimits::eqSections]; // both channels alike

    double modCentre = 2; // samples
    double modCoef = 0;
    double modDepth = 0; // samples
    double modRate = 0; // cycles per sample

    bool echoOn = false;
    int echoDelay = 2;
    double echoFeedback = 0;
    double echoMix = 0;
    double echoGain[3] = { 0, 0, 0 };

    double widthMain = 1, widthCross = 0;
    double earlyMain = 1, earlyCross = 0;

    // The cut filters glide to these: ln of the frequencies and the cross-fade amounts (0 off, 1 on).
    double loCutLog = 0, hiCutLog = 0;
    double loCutMix = 0, hiCutMix = 0;

    bool operator== (const NetworkSettings& o) const;
    bool operator!= (const NetworkSettings& o) const { return ! (*this == o); }
};

/** Every field, one `name value` line each, with full precision (what a test prints on a mismatch). */
std::ostream& operator<< (std::ostream& out, const NetworkSettings& s);

} // namespace tesk
